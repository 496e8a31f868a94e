#pragma once

#include "ZTNumberList.h"

// Gives a concrete option class its storage key and clone(); Derived names
// itself through a static className().
template <typename Derived>
class ZTNumberListOf : public ZTNumberList {
public:
    ZTNumberListOf() = default;
    explicit ZTNumberListOf(const char *text) : ZTNumberList(text) {}
    ZTNumberListOf(const ZTNumberListOf &other) = default;

    const char *storageClassName() const override { return Derived::className(); }
    ZTNumberList *clone() const override { return new Derived(static_cast<const Derived &>(*this)); }
};

#pragma once

#include "ZTObject.h"
#include "ZTPlayerRequestType.h"

#include <cstdint>

// One command for the player's worker: a type and an argument (the target
// time in microseconds for Seek, otherwise 0). Immutable once made.
class ZTPlayerRequest : public ZTObject {
public:
    explicit ZTPlayerRequest(ZTPlayerRequestType type, int64_t argument = 0) : m_type(type), m_argument(argument) {}

    ZTPlayerRequestType type() const { return m_type; }
    int64_t argument() const { return m_argument; }

private:
    ZTPlayerRequest(const ZTPlayerRequest &) = delete;
    ZTPlayerRequest &operator=(const ZTPlayerRequest &) = delete;

    // Set in the constructor, never changed: the caller and the worker share
    // the request by reference.
    const ZTPlayerRequestType m_type;
    const int64_t m_argument;
};

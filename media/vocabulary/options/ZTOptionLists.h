#pragma once

#include "ZTRef.h"
#include "ZTStorage.h"

#include <utility>
#include <vector>

// Helpers for the owned option lists of descriptions: each list holds one
// reference per entry.
class ZTOptionLists {
public:
    template <typename Option>
    static void appendCopies(std::vector<ZTRef<Option>> &target, const std::vector<ZTRef<Option>> &source)
    {
        for (const ZTRef<Option> &option : source)
            target.push_back(ZTRef<Option>::adopt(new Option(*option)));
    }

    // The entry at index, or null when the list is empty or index is outside
    // it (a stored index must never read past a list from a file).
    template <typename Option>
    static const Option *selected(const std::vector<ZTRef<Option>> &list, int index)
    {
        if (index < 0 || index >= static_cast<int>(list.size()))
            return nullptr;
        return list[index].get();
    }

    // Reads options stored as Option_0, Option_1, ... until one is missing.
    template <typename Option>
    static void read(ZTStorage *storage, std::vector<ZTRef<Option>> &list)
    {
        for (int index = 0;; ++index) {
            ZTRef<Option> option = ZTRef<Option>::adopt(new Option);
            if (!option->readFromStorage(storage, index))
                return;
            list.push_back(std::move(option));
        }
    }

    template <typename Option>
    static void write(ZTStorage *storage, const std::vector<ZTRef<Option>> &list)
    {
        for (size_t index = 0; index < list.size(); ++index)
            list[index]->writeToStorage(storage, static_cast<int>(index));
    }
};

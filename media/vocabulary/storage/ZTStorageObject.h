#pragma once

#include "ZTInterface.h"

class ZTStorage;

// An object that reads and writes itself as one entry of a storage container.
// The entry is named "<class name>_<index>", index being the object's position
// among its siblings of the same class (0 for the top object of a file).
class ZTStorageObject : public ZTInterface {
public:
    ~ZTStorageObject() override = default;

    // Enters its entry, reads its members and children, leaves. Answers false,
    // changing nothing, when the current entry has no child of that name.
    virtual bool readFromStorage(ZTStorage *storage, int index) = 0;
    virtual void writeToStorage(ZTStorage *storage, int index) = 0;
};

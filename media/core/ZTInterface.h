#pragma once

// Root of the framework's pure interfaces. It carries no reference count: an
// object implementing an interface gets its lifetime from its other base.
class ZTInterface {
public:
    virtual ~ZTInterface() = default;
};

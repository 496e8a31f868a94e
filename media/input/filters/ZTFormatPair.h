#pragma once

#include "ZTRef.h"

// The source and target formats of a conversion graph: owned copies of two
// descriptions (either may be null), compared by description equality to
// decide whether the graph can be reused.
template <typename Description>
class ZTFormatPair {
public:
    ZTFormatPair(const Description *source, const Description *target)
        : m_target(copyOf(target)), m_source(copyOf(source))
    {
    }
    ZTFormatPair(const ZTFormatPair &) = delete;
    ZTFormatPair &operator=(const ZTFormatPair &) = delete;

    Description *source() const { return m_source.get(); }
    Description *target() const { return m_target.get(); }
    bool isComplete() const { return m_source && m_target; }

    bool matches(const Description *source, const Description *target) const
    {
        return source && target && isComplete() && m_source->isEqual(*source) && m_target->isEqual(*target);
    }

private:
    static ZTRef<Description> copyOf(const Description *description)
    {
        return ZTRef<Description>::adopt(description ? new Description(*description) : nullptr);
    }

    // Set in the constructor, never changed; the copies are its own.
    ZTRef<Description> m_target;
    ZTRef<Description> m_source;
};

#pragma once

#include "ZTObject.h"

#include <cstdint>

// One filter of a filter chain; each kind renders its own FFmpeg filter text.
class ZTFilterParameter : public ZTObject {
public:
    static constexpr int NameSize = 128;
    static constexpr int DescriptionSize = 512;

    enum Kind : int32_t {
        Scale = 0,
        AFormat = 1,
        Subtitle = 2,
        Rotate = 3,
        Pad = 4,
        FlipH = 5,
        FlipV = 6,
        Deinterlace = 7,
        Upright = 8,
    };

    ~ZTFilterParameter() override;

    virtual const char *name() const;
    // Renders the filter text into the description buffer and returns it.
    // A text that does not fit comes back empty, never cut short: a cut
    // argument could name another file or drop an option unnoticed.
    virtual const char *description() = 0;
    virtual int32_t kind() const;

protected:
    ZTFilterParameter(const char *name, int32_t kind);
    // printf into the description buffer, with the all-or-nothing rule above.
    const char *render(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    ZTFilterParameter(const ZTFilterParameter &) = delete;
    ZTFilterParameter &operator=(const ZTFilterParameter &) = delete;

    // Name and kind: set in the constructor, never changed. The description
    // is rewritten by description(): used on one thread at a time, that of
    // the graphs holding the parameter.
    char m_name[NameSize];
    char m_description[DescriptionSize];
    int32_t m_kind;
};

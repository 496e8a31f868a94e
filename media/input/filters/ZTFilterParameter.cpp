/*
 * Holds a filter's name and kind, and renders filter text with an all-or-nothing printf.
 */
#include "ZTFilterParameter.h"

#include <cstdarg>
#include <cstdio>

ZTFilterParameter::ZTFilterParameter(const char *name, int32_t kind) : m_name(), m_description(), m_kind(kind)
{
    // Names longer than 127 characters are cut to fit.
    snprintf(m_name, sizeof m_name, "%s", name);
}

ZTFilterParameter::~ZTFilterParameter() = default;

const char *ZTFilterParameter::name() const
{
    return m_name;
}

int32_t ZTFilterParameter::kind() const
{
    return m_kind;
}

const char *ZTFilterParameter::render(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(m_description, sizeof m_description, format, arguments);
    va_end(arguments);
    // vsnprintf reports the full length. A 600-character text gives 600, which is at least 512, so
    // the buffer is emptied.
    if (length < 0 || length >= static_cast<int>(sizeof m_description))
        m_description[0] = '\0';
    return m_description;
}

/*
 * Builds new row runs from an existing one by slicing, by lookup on the first number or on the
 * text, by substitution and by concatenation. Each operation returns a fresh copy and leaves this
 * run unchanged, and a failed lookup throws std::out_of_range naming the missing count, value or
 * text.
 */
#include "ZTOptionRows.h"

#include <cstring>
#include <stdexcept>
#include <string>

ZTOptionRows ZTOptionRows::first(int n) const
{
    // n may equal count(), giving a full copy; n of 0 gives an empty run.
    if (n < 0 || n > count())
        throw std::out_of_range("option rows: first " + std::to_string(n) + " of " + std::to_string(count()));
    ZTOptionRows result;
    result.m_rows.assign(m_rows.begin(), m_rows.begin() + n);
    return result;
}

ZTOptionRows ZTOptionRows::through(int64_t value) const
{
    for (int index = 0; index < count(); ++index) {
        // Example: first numbers 640, 1280, 1920 and value 1280 match at index 1, so the first 2
        // rows are returned.
        if (m_rows[index].first == value)
            return first(index + 1);
    }
    throw std::out_of_range("option rows: no row with the value " + std::to_string(value));
}

ZTOptionRows ZTOptionRows::pick(std::initializer_list<const char *> texts) const
{
    ZTOptionRows result;
    for (const char *text : texts) {
        const ZTOptionRow *row = findText(text);
        if (!row)
            throw std::out_of_range(std::string("option rows: no row \"") + text + "\"");
        result.m_rows.push_back(*row);
    }
    return result;
}

ZTOptionRows ZTOptionRows::replacing(const ZTOptionRows &other) const
{
    ZTOptionRows result = *this;
    for (ZTOptionRow &row : result.m_rows) {
        // Order and length stay those of this run; only the first row of other with an equal text
        // is used.
        if (const ZTOptionRow *replacement = other.findText(row.text))
            row = *replacement;
    }
    return result;
}

ZTOptionRows ZTOptionRows::operator+(const ZTOptionRows &other) const
{
    ZTOptionRows result = *this;
    result.m_rows.insert(result.m_rows.end(), other.m_rows.begin(), other.m_rows.end());
    return result;
}

const ZTOptionRow *ZTOptionRows::findText(const char *text) const
{
    for (const ZTOptionRow &row : m_rows) {
        if (std::strcmp(row.text, text) == 0)
            return &row;
    }
    return nullptr;
}

#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// One row of an option table: the display text and up to two numbers (the
// second stays 0 for options with one number).
struct ZTOptionRow {
    int64_t first;
    int64_t second;
    const char *text;
};

// An ordered run of option rows. Codec lists are cut from a few shared runs
// with these operations, so an option is written down once however many
// codecs offer it. Asking for a row that is not there is a programming error
// and throws std::out_of_range.
class ZTOptionRows {
public:
    ZTOptionRows() = default;
    ZTOptionRows(std::initializer_list<ZTOptionRow> rows) : m_rows(rows) {}

    int count() const { return static_cast<int>(m_rows.size()); }
    const ZTOptionRow &at(int index) const { return m_rows.at(index); }
    std::vector<ZTOptionRow>::const_iterator begin() const { return m_rows.begin(); }
    std::vector<ZTOptionRow>::const_iterator end() const { return m_rows.end(); }

    // The first n rows.
    ZTOptionRows first(int n) const;
    // From the first row up to and including the row whose first number is value.
    ZTOptionRows through(int64_t value) const;
    // The rows with these texts, in the order given.
    ZTOptionRows pick(std::initializer_list<const char *> texts) const;
    // These rows, each replaced by the row of other with the same text.
    ZTOptionRows replacing(const ZTOptionRows &other) const;
    // These rows followed by other's.
    ZTOptionRows operator+(const ZTOptionRows &other) const;

private:
    const ZTOptionRow *findText(const char *text) const;

    // Set in the constructor, never changed.
    std::vector<ZTOptionRow> m_rows;
};

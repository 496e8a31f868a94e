#pragma once

// Writes DVD subpicture units: the run-length coded interlaced bitmap and
// the control sequences that say when, where and in which colours it shows.
// Shared by the fixture program and the decoder tests (header only, no Qt).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dvdsub {

using Bytes = std::vector<uint8_t>;
// Colour index (0-3) of every pixel, row by row.
using Bitmap = std::vector<std::vector<uint8_t>>;

// Appends 4-bit units, high nibble first.
class NibbleWriter {
public:
    void put(unsigned nibble)
    {
        if (m_half)
            m_bytes.back() |= nibble & 0x0f;
        else
            m_bytes.push_back(static_cast<uint8_t>((nibble & 0x0f) << 4));
        m_half = !m_half;
    }
    // A code of the given number of nibbles, most significant first.
    void putCode(unsigned value, int nibbles)
    {
        for (int i = nibbles - 1; i >= 0; --i)
            put(value >> (4 * i));
    }
    void alignToByte() { m_half = false; }
    const Bytes &bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    bool m_half = false;
};

// The shortest code for a run: 1 nibble up to 3 pixels, 2 up to 15, 3 up to
// 63, 4 up to 255; toEndOfRow writes the 16-bit "rest of the row" code.
inline void putRun(NibbleWriter &writer, int run, int colour, bool toEndOfRow)
{
    if (toEndOfRow) {
        writer.putCode(static_cast<unsigned>(colour), 4);
        return;
    }
    const unsigned value = static_cast<unsigned>(run) << 2 | static_cast<unsigned>(colour);
    writer.putCode(value, run < 4 ? 1 : run < 16 ? 2 : run < 64 ? 3 : 4);
}

inline void encodeRow(NibbleWriter &writer, const std::vector<uint8_t> &row)
{
    const int width = static_cast<int>(row.size());
    for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width && row[x + run] == row[x])
            ++run;
        const bool toEnd = x + run == width && run > 3;
        const int written = toEnd ? run : (run > 255 ? 255 : run);
        putRun(writer, written, row[x], toEnd);
        x += written;
    }
    writer.alignToByte();
}

// Both fields of a bitmap, as laid out after the unit's 4-byte header: the
// even rows (top field) first, then the odd rows.
struct Fields {
    Bytes data;
    int topOffset = 4;
    int bottomOffset = 4;
};

inline Fields encodeFields(const Bitmap &bitmap)
{
    NibbleWriter top;
    NibbleWriter bottom;
    for (size_t y = 0; y < bitmap.size(); ++y)
        encodeRow(y % 2 == 0 ? top : bottom, bitmap[y]);
    Fields fields;
    fields.data = top.bytes();
    fields.bottomOffset = 4 + static_cast<int>(top.bytes().size());
    fields.data.insert(fields.data.end(), bottom.bytes().begin(), bottom.bytes().end());
    return fields;
}

// Control commands (without the 0xFF that ends a sequence).
namespace command {
inline Bytes forcedStart()
{
    return {0x00};
}
inline Bytes start()
{
    return {0x01};
}
inline Bytes stop()
{
    return {0x02};
}
// Palette indices of colours 3, 2, 1, 0.
inline Bytes colours(int c3, int c2, int c1, int c0)
{
    return {0x03, static_cast<uint8_t>(c3 << 4 | c2), static_cast<uint8_t>(c1 << 4 | c0)};
}
// 4-bit opacities of colours 3, 2, 1, 0 (15 opaque).
inline Bytes transparency(int a3, int a2, int a1, int a0)
{
    return {0x04, static_cast<uint8_t>(a3 << 4 | a2), static_cast<uint8_t>(a1 << 4 | a0)};
}
// Inclusive corners of the display area.
inline Bytes area(int x1, int y1, int x2, int y2)
{
    return {0x05,
            static_cast<uint8_t>(x1 >> 4),
            static_cast<uint8_t>((x1 & 0x0f) << 4 | x2 >> 8),
            static_cast<uint8_t>(x2),
            static_cast<uint8_t>(y1 >> 4),
            static_cast<uint8_t>((y1 & 0x0f) << 4 | y2 >> 8),
            static_cast<uint8_t>(y2)};
}
inline Bytes fieldOffsets(int top, int bottom)
{
    return {0x06, static_cast<uint8_t>(top >> 8), static_cast<uint8_t>(top), static_cast<uint8_t>(bottom >> 8),
            static_cast<uint8_t>(bottom)};
}
inline Bytes fieldOffsets(const Fields &fields)
{
    return fieldOffsets(fields.topOffset, fields.bottomOffset);
}
} // namespace command

struct Sequence {
    int date = 0; // units of 1,024 ticks of the 90 kHz clock
    std::vector<Bytes> commands;
};

inline void putBigEndian16(Bytes &bytes, size_t at, int value)
{
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

// A whole unit: header, field data, then the control sequences, each linked
// to the next; the last one points at itself.
inline Bytes buildUnit(const Bytes &fieldData, const std::vector<Sequence> &sequences)
{
    Bytes unit(4);
    unit.insert(unit.end(), fieldData.begin(), fieldData.end());
    putBigEndian16(unit, 2, static_cast<int>(unit.size()));
    for (size_t i = 0; i < sequences.size(); ++i) {
        const size_t start = unit.size();
        unit.resize(start + 4);
        putBigEndian16(unit, start, sequences[i].date);
        for (const Bytes &command : sequences[i].commands)
            unit.insert(unit.end(), command.begin(), command.end());
        unit.push_back(0xff);
        const size_t next = i + 1 < sequences.size() ? unit.size() : start;
        putBigEndian16(unit, start + 2, static_cast<int>(next));
    }
    putBigEndian16(unit, 0, static_cast<int>(unit.size()));
    return unit;
}

// The usual shape of a unit: shown at date 0 in colours (palette indices
// 3..0) with opacities (3..0) over the given area, hidden at stopDate.
inline Bytes simpleUnit(const Bitmap &bitmap, int x, int y, const int paletteIndex[4], const int opacity[4],
                        int stopDate)
{
    const Fields fields = encodeFields(bitmap);
    const int width = bitmap.empty() ? 0 : static_cast<int>(bitmap[0].size());
    const int height = static_cast<int>(bitmap.size());
    Sequence show;
    show.commands = {command::start(),
                     command::colours(paletteIndex[3], paletteIndex[2], paletteIndex[1], paletteIndex[0]),
                     command::transparency(opacity[3], opacity[2], opacity[1], opacity[0]),
                     command::area(x, y, x + width - 1, y + height - 1), command::fieldOffsets(fields)};
    Sequence hide;
    hide.date = stopDate;
    hide.commands = {command::stop()};
    return buildUnit(fields.data, {show, hide});
}

} // namespace dvdsub

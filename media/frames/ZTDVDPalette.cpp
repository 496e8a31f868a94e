/*
 * Reads the palette line of VobSub index text and turns each RGB colour into the studio-range
 * YCrCb form. parse scans line by line and uses only the first line that starts with the key. It
 * reads hex colours separated by spaces, commas or tabs, and fromRgb converts each one.
 */
#include "ZTDVDPalette.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

uint32_t ZTDVDPalette::fromRgb(uint32_t rgb)
{
    // BT.601 into studio range, as DVD players do.
    const double r = rgb >> 16 & 0xff;
    const double g = rgb >> 8 & 0xff;
    const double b = rgb & 0xff;
    const auto component = [](double value) { return static_cast<uint32_t>(std::lround(value)); };
    // White 0xffffff gives y = 16 + 219 = 235. The cb and cr coefficients each sum to zero, so
    // both stay 128: 0x00EB8080.
    const uint32_t y = component(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
    const uint32_t cb = component(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
    const uint32_t cr = component(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
    // Cr goes in the middle byte and Cb in the low byte.
    return y << 16 | cr << 8 | cb;
}

bool ZTDVDPalette::parse(const uint8_t *text, int size, uint32_t palette[Size])
{
    if (!text || size <= 0)
        return false;
    const std::string content(reinterpret_cast<const char *>(text), static_cast<size_t>(size));
    size_t lineStart = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = content.size();
        const std::string line = content.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        static const char key[] = "palette:";
        // Only lines that begin with the key exactly count; case matters, and a line with leading
        // spaces is skipped.
        if (line.compare(0, sizeof key - 1, key) != 0)
            continue;
        uint32_t colours[Size];
        int count = 0;
        size_t position = sizeof key - 1;
        // Colours past the sixteenth are ignored.
        while (count < Size && position < line.size()) {
            while (position < line.size() && (line[position] == ' ' || line[position] == ',' || line[position] == '\t'))
                ++position;
            size_t digits = 0;
            uint32_t value = 0;
            // At most six hex digits form one colour. A shorter run ends the line; a seventh digit
            // right after six is read as the start of the next colour.
            while (position + digits < line.size() && digits < 6
                   && std::isxdigit(static_cast<unsigned char>(line[position + digits]))) {
                const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[position + digits])));
                value = value << 4 | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
                ++digits;
            }
            if (digits != 6)
                break;
            colours[count++] = value;
            position += digits;
        }
        // If the first matching line has fewer than 16 colours, parsing fails; later lines are not
        // tried.
        if (count != Size)
            return false;
        for (int i = 0; i < Size; ++i)
            palette[i] = fromRgb(colours[i]);
        return true;
    }
    return false;
}

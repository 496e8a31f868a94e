#include "ZTSubtitleTextEncoding.h"

#include <uchardet.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <type_traits>

namespace {
struct ByteOrderMark {
    const char *bytes;
    size_t length;
    const char *encoding;
};
// UTF-32LE before UTF-16LE: its mark begins with the other's.
const ByteOrderMark Marks[] = {{"\xEF\xBB\xBF", 3, "UTF-8"},
                               {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
                               {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
                               {"\xFF\xFE", 2, "UTF-16LE"},
                               {"\xFE\xFF", 2, "UTF-16BE"}};

const char Replacement[] = "\xEF\xBF\xBD";

bool startsWith(const std::string &bytes, const ByteOrderMark &mark)
{
    return bytes.size() >= mark.length && std::memcmp(bytes.data(), mark.bytes, mark.length) == 0;
}

std::string upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// uchardet names Western text after the standard it fits; the Windows code
// page is what such files are written in and decodes everything the
// standard does the same way.
std::string legacyName(const char *guess)
{
    const std::string name = upper(guess ? guess : "");
    if (name.empty() || name == "ASCII" || name == "ISO-8859-1" || name == "ISO-8859-15")
        return ZTSubtitleTextEncoding::Fallback;
    // GB18030 is a superset of GBK and GB2312 and decodes both.
    if (name == "GBK" || name == "GB2312" || name == "HZ-GB-2312")
        return "GB18030";
    return name;
}

struct IconvCloser {
    void operator()(void *handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};
}

namespace {
// Length of the well-formed UTF-8 sequence at p[i], or 0 if there is none:
// overlong forms, surrogates and code points past U+10FFFF are not text.
size_t utf8SequenceLength(const unsigned char *p, size_t i, size_t n)
{
    const unsigned char c = p[i];
    if (c < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // overlong
        else if (c == 0xED)
            high = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90; // overlong
        else if (c == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (i + length > n || p[i + 1] < low || p[i + 1] > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (p[i + k] < 0x80 || p[i + k] > 0xBF)
            return 0;
    return length;
}

// The system converter passes some malformed "UTF-8" through unchanged (lead
// bytes F5-F7, five- and six-byte forms); the renderer must never see them.
std::string replaceMalformedUtf8(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const size_t length = utf8SequenceLength(p, i, n);
        if (length == 0) {
            out += Replacement;
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}
}

bool ZTSubtitleTextEncoding::isValidUtf8(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const size_t length = utf8SequenceLength(p, i, n);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string ZTSubtitleTextEncoding::detect(const std::string &bytes)
{
    for (const ByteOrderMark &mark : Marks)
        if (startsWith(bytes, mark))
            return mark.encoding;
    if (isValidUtf8(bytes))
        return Utf8;
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector)
        return Fallback;
    if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return Fallback;
    uchardet_data_end(detector.get());
    return legacyName(uchardet_get_charset(detector.get()));
}

size_t ZTSubtitleTextEncoding::markLength(const std::string &bytes, const std::string &encoding)
{
    const std::string name = upper(encoding);
    for (const ByteOrderMark &mark : Marks)
        if (name == mark.encoding && startsWith(bytes, mark))
            return mark.length;
    return 0;
}

bool ZTSubtitleTextEncoding::toUtf8(const std::string &bytes, const std::string &encoding, std::string *utf8,
                                    std::string *usedEncoding)
{
    const std::string from = encoding.empty() ? detect(bytes) : upper(encoding);
    iconv_t opened = iconv_open("UTF-8", from.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1))
        return false;
    std::unique_ptr<void, IconvCloser> converter(opened);

    const size_t skip = markLength(bytes, from);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char *in = const_cast<char *>(bytes.data()) + skip;
    size_t inLeft = bytes.size() - skip;
    char buffer[4096];
    while (inLeft > 0) {
        char *to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t result = iconv(converter.get(), &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (result != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // A byte that does not decode (EILSEQ) or a sequence cut off at the
        // end (EINVAL): mark it and go on with the next byte.
        out += Replacement;
        ++in;
        --inLeft;
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    // Stateful encodings may still hold a shift sequence.
    char *to = buffer;
    size_t toLeft = sizeof buffer;
    iconv(converter.get(), nullptr, nullptr, &to, &toLeft);
    out.append(buffer, static_cast<size_t>(to - buffer));
    if (!isValidUtf8(out))
        out = replaceMalformedUtf8(out);
    // Marks that the converter passed on would show as characters.
    while (out.compare(0, 3, "\xEF\xBB\xBF") == 0)
        out.erase(0, 3);
    utf8->swap(out);
    if (usedEncoding)
        *usedEncoding = from;
    return true;
}

#pragma once

#include <cstddef>
#include <string>

// Subtitle files come in whatever encoding their author's system used; the
// text renderer reads UTF-8 only. This finds a file's encoding (a byte-order
// mark, then valid UTF-8, then uchardet's guess among the legacy encodings)
// and converts the text to UTF-8 with iconv.
class ZTSubtitleTextEncoding {
public:
    // Encoding names as iconv knows them.
    static constexpr const char *Utf8 = "UTF-8";
    // Western text that no guess claimed.
    static constexpr const char *Fallback = "WINDOWS-1252";

    // The encoding of the bytes: "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE",
    // "UTF-32BE" by their byte-order mark; "UTF-8" for valid UTF-8 (plain
    // ASCII too); else uchardet's guess, Fallback when it has none.
    static std::string detect(const std::string &bytes);
    // True when the bytes are well-formed UTF-8 (no overlong forms, no
    // surrogates, nothing past U+10FFFF).
    static bool isValidUtf8(const std::string &bytes);
    // The text decoded from encoding (empty: detect() it) as UTF-8 without a
    // byte-order mark. Bytes that do not decode become U+FFFD, so a wrong
    // choice still gives text. False, with utf8 untouched, when iconv does
    // not know the encoding. usedEncoding, when given, names what was used.
    static bool toUtf8(const std::string &bytes, const std::string &encoding, std::string *utf8,
                       std::string *usedEncoding = nullptr);

private:
    // Length of the byte-order mark of that encoding at the start of bytes.
    static size_t markLength(const std::string &bytes, const std::string &encoding);
};

#include "TestFixtures.h"

#include "ZTSubtitleTextEncoding.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
std::string fixtureBytes(const char *name)
{
    QFile file(fixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}
} // namespace

// Each file was written by iconv from the UTF-8 text beside it.
TEST(ZTSubtitleTextEncoding, FindsTheEncodingAndGivesTheSameTextAsTheUtf8File)
{
    struct Case {
        const char *file;
        const char *encoding;
        const char *utf8File;
    } cases[] = {
        {"enc_hans.srt", "UTF-8", "enc_hans.srt"},       {"enc_hans_bom.srt", "UTF-8", "enc_hans.srt"},
        {"enc_hans_gbk.srt", "GB18030", "enc_hans.srt"}, {"enc_hant_big5.srt", "BIG5", "enc_hant.srt"},
        {"enc_ja_sjis.srt", "SHIFT_JIS", "enc_ja.srt"},  {"enc_latin_1252.srt", "WINDOWS-1252", "enc_latin.srt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = fixtureBytes(c.file);
        EXPECT_EQ(ZTSubtitleTextEncoding::detect(bytes), c.encoding);
        std::string text;
        std::string used;
        ASSERT_TRUE(ZTSubtitleTextEncoding::toUtf8(bytes, "", &text, &used));
        EXPECT_EQ(used, c.encoding);
        EXPECT_EQ(text, fixtureBytes(c.utf8File));
    }
}

TEST(ZTSubtitleTextEncoding, ReadsUtf16ByItsMarkAndDropsTheMark)
{
    // "Aé" after the mark, in both byte orders.
    const std::string little("\xFF\xFE"
                             "A\0\xE9\0",
                             6);
    const std::string big("\xFE\xFF\0A\0\xE9", 6);
    for (const std::string &bytes : {little, big}) {
        std::string text;
        ASSERT_TRUE(ZTSubtitleTextEncoding::toUtf8(bytes, "", &text));
        EXPECT_EQ(text, "A\xC3\xA9");
    }
}

TEST(ZTSubtitleTextEncoding, AWrongChoiceStillGivesTextAndAnUnknownOneIsRefused)
{
    const std::string gbk = fixtureBytes("enc_hans_gbk.srt");
    std::string text = "unchanged";
    // GBK read as UTF-8: undecodable bytes become U+FFFD, the rest stays.
    ASSERT_TRUE(ZTSubtitleTextEncoding::toUtf8(gbk, "UTF-8", &text));
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(text.rfind("1\n00:00:01,000 --> 00:00:04,000\n", 0), 0u);
    EXPECT_TRUE(ZTSubtitleTextEncoding::isValidUtf8(text));

    text = "unchanged";
    EXPECT_FALSE(ZTSubtitleTextEncoding::toUtf8(gbk, "NO-SUCH-ENCODING", &text));
    EXPECT_EQ(text, "unchanged");
}

TEST(ZTSubtitleTextEncoding, TellsWellFormedUtf8)
{
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain ascii", true},       {"\xE4\xB8\xAD\xE6\x96\x87", true}, // 中文
        {"\xF0\x9F\x98\x80", true},                                      // U+1F600
        {"\xC0\xAF", false},                                             // overlong '/'
        {"\xE0\x80\xAF", false},                                         // overlong, three bytes
        {"\xED\xA0\x80", false},                                         // a surrogate
        {"\xF4\x90\x80\x80", false},                                     // past U+10FFFF
        {"\xE4\xB8", false},                                             // cut short
        {"caf\xE9", false},                                              // Latin-1
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZTSubtitleTextEncoding::isValidUtf8(c.bytes), c.valid) << c.bytes;
}

// Read as UTF-8, forms that are not UTF-8 but that the system converter lets
// through unchanged still come out as U+FFFD, one per byte, around the text.
TEST(ZTSubtitleTextEncoding, MalformedUtf8BecomesReplacementCharacters)
{
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a\xF5\x81\x81\x81z", "a" + R + R + R + R + "z"}, // lead byte past U+10FFFF
        {"\xF8\x88\x80\x80\x80", R + R + R + R + R},       // five-byte form
        {"\xC0\xAF!", R + R + "!"},                        // overlong '/'
        {"ok \xE4\xB8\xAD", "ok \xE4\xB8\xAD"},            // well formed stays
    };
    for (const Case &c : cases) {
        for (const char *encoding : {"UTF-8", ""}) {
            std::string text;
            ASSERT_TRUE(ZTSubtitleTextEncoding::toUtf8(c.bytes, encoding, &text)) << c.bytes;
            EXPECT_TRUE(ZTSubtitleTextEncoding::isValidUtf8(text)) << c.bytes << " as '" << encoding << "'";
            if (*encoding) {
                EXPECT_EQ(text, c.text) << c.bytes;
            }
        }
    }
}

/*
 * Tests VPSubtitleEncoding. convert writes a UTF-8 copy of a subtitle file at convertedPath and
 * leaves the original untouched. It records the detected encoding and any encoding the user chose.
 * Converting again with a chosen encoding rewrites the copy from the original. An unknown encoding
 * returns an empty path and keeps the previous text. Fixtures are read through fixturePath.
 */
#include "TestFixtures.h"

#include "VPSubtitleEncoding.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// An unopenable file yields a marker rather than empty bytes, so it never matches a real empty
// file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

TEST(VPSubtitleEncoding, KeepsTheOriginalAndItsUtf8TextWithTheChosenEncoding)
{
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    const QString original = cache.filePath("film.srt");
    // Working on a copy in a temporary folder keeps the converted file there and leaves the
    // fixture itself unchanged.
    ASSERT_TRUE(QFile::copy(fixturePath("enc_hant_big5.srt"), original));

    const QString converted = VPSubtitleEncoding::convert(original);
    ASSERT_EQ(converted, VPSubtitleEncoding::convertedPath(original));
    EXPECT_NE(converted, original);
    EXPECT_EQ(VPSubtitleEncoding::originalPath(converted), original);
    EXPECT_EQ(contentOf(converted), contentOf(fixturePath("enc_hant.srt")));
    EXPECT_EQ(contentOf(original), contentOf(fixturePath("enc_hant_big5.srt")));
    EXPECT_EQ(VPSubtitleEncoding::usedEncoding(converted), "BIG5");
    // The chosen encoding stays empty until the user picks one, while usedEncoding reports the
    // detected "BIG5".
    EXPECT_EQ(VPSubtitleEncoding::chosenEncoding(converted), "");

    // The user's choice rewrites the text from the original and is kept.
    EXPECT_EQ(VPSubtitleEncoding::convert(original, "gb18030"), converted);
    // Decoding the Big5 bytes as GB18030 gives different text, so the copy no longer matches the
    // expected UTF-8 fixture.
    EXPECT_NE(contentOf(converted), contentOf(fixturePath("enc_hant.srt")));
    EXPECT_EQ(VPSubtitleEncoding::chosenEncoding(converted), "GB18030");
    EXPECT_EQ(VPSubtitleEncoding::usedEncoding(converted), "GB18030");

    // An encoding nobody knows leaves the last text as it was.
    const QByteArray before = contentOf(converted);
    EXPECT_EQ(VPSubtitleEncoding::convert(original, "NO-SUCH"), "");
    EXPECT_EQ(contentOf(converted), before);
    // A file outside the cache's layout has no original.
    EXPECT_EQ(VPSubtitleEncoding::originalPath(original), "");
    // The empty choice is offered, the same value chosenEncoding reports before any encoding is
    // picked.
    EXPECT_TRUE(VPSubtitleEncoding::choices().contains(""));
    EXPECT_EQ(VPSubtitleEncoding::choiceText("BIG5"), "Chinese Traditional (Big5)");
}

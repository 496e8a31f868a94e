/*
 * Exercises ZTVOBSubBitmap by decoding hand-built units of run-length field data into a bitmap and
 * reading each row back as runs of colour indices. indexColours makes every index recoverable from
 * its luma, runsOfRow turns a row of luma into (colour, length) runs, and describe prints runs as
 * text so that a mismatch shows both rows in full. Each unit begins with four header bytes, so the
 * field offsets passed to decode count from the unit start and are at least 4.
 */
#include "ZTAVPointers.h"
#include "ZTVOBSubBitmap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Colour i has luma 10 * (i + 1), so a row of luma spells its colour indices.
ZTVOBSubBitmap::Colours indexColours()
{
    ZTVOBSubBitmap::Colours colours;
    for (int i = 0; i < 4; ++i) {
        colours.y[i] = static_cast<uint8_t>(10 * (i + 1));
        // Index 0 is fully transparent and the other indices have alpha 240; the crop bounds and
        // the alpha checks in CropsToTheVisiblePixels depend on this.
        colours.alpha[i] = static_cast<uint8_t>(i == 0 ? 0 : 240);
        colours.cb[i] = colours.cr[i] = 128;
    }
    return colours;
}

struct Run {
    int colour;
    int length;
};

std::string describe(const std::vector<Run> &runs)
{
    std::string text;
    for (const Run &run : runs)
        text += std::to_string(run.length) + "x" + std::to_string(run.colour) + " ";
    return text;
}

std::vector<Run> runsOfRow(const ZTVOBSubBitmap &bitmap, int y)
{
    std::vector<Run> runs;
    const uint8_t *luma = bitmap.row(ZTVOBSubBitmap::Luma, y);
    for (int x = 0; x < bitmap.width(); ++x) {
        // Inverts indexColours: a luma of 30 gives 30 / 10 - 1 = 2.
        const int colour = luma[x] / 10 - 1;
        // A new run starts on the first pixel and whenever the index changes; otherwise the last
        // run grows by one pixel.
        if (runs.empty() || runs.back().colour != colour)
            runs.push_back({colour, 0});
        ++runs.back().length;
    }
    return runs;
}

struct RowCase {
    const char *name;
    int width;
    std::vector<uint8_t> field; // one row, starting at offset 4 of the unit
    std::vector<Run> expected;
};

} // namespace

TEST(ZTVOBSubBitmap, DecodesEveryCodeLength)
{
    const RowCase cases[] = {
        {"16-bit rest-of-row code after 10 pixels", 720, {0x28, 0x00, 0x03}, {{0, 10}, {3, 710}}},
        {"4-bit codes (runs 1-3)", 6, {0x7d, 0x80}, {{3, 1}, {1, 3}, {0, 2}}},
        {"8-bit codes (runs 4-15)", 24, {0x12, 0x3f, 0x15}, {{2, 4}, {3, 15}, {1, 5}}},
        {"12-bit codes (runs 16-63)", 79, {0x04, 0x10, 0xff}, {{1, 16}, {3, 63}}},
        {"16-bit codes (runs 64-255)", 400, {0x01, 0x02, 0x03, 0xff, 0x00, 0x01}, {{2, 64}, {3, 255}, {1, 81}}},
        {"a run longer than the row is cut at its end", 5, {0x3f}, {{3, 5}}},
        {"data past the unit reads as the rest of the row in colour 0", 9, {0xd0}, {{1, 3}, {0, 6}}},
    };
    for (const RowCase &c : cases) {
        // Four zero header bytes put the field at offset 4, matching both field offsets passed to
        // decode; with a height of 1 only row 0 is read.
        std::vector<uint8_t> unit(4, 0);
        unit.insert(unit.end(), c.field.begin(), c.field.end());
        ZTVOBSubBitmap bitmap(c.width, 1);
        ASSERT_TRUE(bitmap.isValid()) << c.name;
        bitmap.decode(unit.data(), static_cast<int>(unit.size()), 4, 4, indexColours());
        EXPECT_EQ(describe(runsOfRow(bitmap, 0)), describe(c.expected)) << c.name;
    }
}

TEST(ZTVOBSubBitmap, ReadsEvenAndOddRowsFromTheirOwnFieldsAlignedToBytes)
{
    // Top field: row 0 = 1x1 then rest 2 (odd nibble count, padded), row 2 = rest 3.
    // Bottom field: row 1 = 2x3 then rest 0, row 3 = rest 1.
    const std::vector<uint8_t> unit = {0,    0,    0,    0, 0x50, 0x00, 0x20, // top, row 0: "5" "0002" + pad
                                       0x00, 0x03,                            // top, row 2
                                       0xb0, 0x00, 0x00,                      // bottom, row 1: "b" "0000" + pad
                                       0x00, 0x01};                           // bottom, row 3
    ZTVOBSubBitmap bitmap(8, 4);
    // The bottom field begins at 9 because the top field takes bytes 4 to 8.
    bitmap.decode(unit.data(), static_cast<int>(unit.size()), 4, 9, indexColours());
    EXPECT_EQ(describe(runsOfRow(bitmap, 0)), describe({{1, 1}, {2, 7}}));
    EXPECT_EQ(describe(runsOfRow(bitmap, 1)), describe({{3, 2}, {0, 6}}));
    EXPECT_EQ(describe(runsOfRow(bitmap, 2)), describe({{3, 8}}));
    EXPECT_EQ(describe(runsOfRow(bitmap, 3)), describe({{1, 8}}));
}

TEST(ZTVOBSubBitmap, FieldOffsetsOutsideTheUnitGiveTransparentRows)
{
    const std::vector<uint8_t> unit = {0, 0, 0, 0, 0x00, 0x02};
    ZTVOBSubBitmap bitmap(16, 2);
    // Offset 60000 lies far past the six-byte unit, so row 1 comes out all colour 0, while row 0
    // still decodes from offset 4.
    bitmap.decode(unit.data(), static_cast<int>(unit.size()), 4, 60000, indexColours());
    EXPECT_EQ(describe(runsOfRow(bitmap, 0)), describe({{2, 16}}));
    EXPECT_EQ(describe(runsOfRow(bitmap, 1)), describe({{0, 16}}));
}

TEST(ZTVOBSubBitmap, RefusesEmptyAndOversizedAreas)
{
    // Each dimension must lie in 1..4096: zero, negative and 4097 are refused, while 4096 is
    // accepted.
    const int sizes[][2] = {{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {4097, 1}, {1, 4097}};
    for (const auto &size : sizes)
        EXPECT_FALSE(ZTVOBSubBitmap(size[0], size[1]).isValid()) << size[0] << "x" << size[1];
    EXPECT_TRUE(ZTVOBSubBitmap(4096, 1).isValid());
    // An invalid bitmap yields a null picture rather than an empty one.
    EXPECT_EQ(ZTVOBSubBitmap(0, 10).croppedPicture(0), nullptr);
}

TEST(ZTVOBSubBitmap, CropsToTheVisiblePixels)
{
    // 12x6, all transparent except colour 2 at (3,1)-(4,1) and colour 1 at (9,4).
    const ZTVOBSubBitmap::Colours colours = indexColours();
    std::vector<uint8_t> top = {0x00, 0x00,              // row 0: rest 0
                                0x00, 0x00,              // row 2: rest 0
                                0x24, 0x50, 0x00, 0x00}; // row 4: 9x0, 1x1, rest 0
    std::vector<uint8_t> bottom = {0xc9, 0x00, 0x00,     // row 1: 3x0, 2x2, rest 0
                                   0x00, 0x00,           // row 3
                                   0x00, 0x00};          // row 5
    std::vector<uint8_t> data(4, 0);
    data.insert(data.end(), top.begin(), top.end());
    data.insert(data.end(), bottom.begin(), bottom.end());
    ZTVOBSubBitmap bitmap(12, 6);
    // The bottom field starts right after the top field's bytes, at 4 + 8 = 12.
    bitmap.decode(data.data(), static_cast<int>(data.size()), 4, 4 + static_cast<int>(top.size()), colours);

    ZTAVFramePtr picture(bitmap.croppedPicture(1234));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->format, AV_PIX_FMT_RGBA);
    EXPECT_EQ(picture->width, 7);  // columns 3..9
    EXPECT_EQ(picture->height, 4); // rows 1..4
    EXPECT_EQ(picture->pts, 1234);
    // Byte 3 of each four-byte RGBA pixel is alpha, and rows step by linesize, which may exceed 4
    // * width.
    const auto alphaAt = [&](int x, int y) { return picture->data[0][y * picture->linesize[0] + 4 * x + 3]; };
    // Cropped (0,0) is bitmap (3,1), the first colour-2 pixel; (2,0) is bitmap (5,1), which is
    // transparent; (6,3) is bitmap (9,4), the colour-1 pixel.
    EXPECT_EQ(alphaAt(0, 0), 240);
    EXPECT_EQ(alphaAt(1, 0), 240);
    EXPECT_EQ(alphaAt(2, 0), 0);
    EXPECT_EQ(alphaAt(6, 3), 240);
    EXPECT_EQ(alphaAt(0, 3), 0);
}

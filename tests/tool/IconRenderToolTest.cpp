#include "TestFixtures.h"
#include "TestProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One table row: width and height are passed to the tool as the requested icon size, and succeeds
// picks which set of checks applies.
struct RenderCase {
    const char *title;
    const char *svg; // nullptr: no source file at all
    int width;
    int height;
    bool succeeds;
};

// A 14 by 10 drawing: a horizontal white line at y 5 from x 1 to 13, and a vertical one at x 7
// from y 1 to 9, both 2 units wide.
const char *const kTwoStrokes =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="14" height="10" viewBox="0 0 14 10">)svg"
    R"svg(<path d="M1 5h12M7 1v8" stroke="#FFFFFF" stroke-width="2"/></svg>)svg";

const RenderCase kRenderCases[] = {
    {"drawing on the icon's own grid", kTwoStrokes, 14, 10, true},
    // A source drawn for another size would come out stretched.
    {"viewBox of another size", kTwoStrokes, 10, 14, false},
    {"nothing visible",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8" viewBox="0 0 8 8">)svg"
     R"svg(<path d="M1 1h6" stroke="none"/></svg>)svg",
     8, 8, false},
    // The rectangle would be left out instead of showing the gradient.
    {"gradient that does not resolve",
     R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8" viewBox="0 0 8 8">)svg"
     R"svg(<rect width="8" height="8" fill="url(#missing)"/><path d="M1 4h6" stroke="#FFFFFF"/></svg>)svg",
     8, 8, false},
    {"not an SVG", "PNG?", 8, 8, false},
    {"missing source", nullptr, 8, 8, false},
};

} // namespace

TEST(IconRenderTool, RendersBothDensitiesOrFailsWithoutOutput)
{
    for (const RenderCase &testCase : kRenderCases) {
        SCOPED_TRACE(testCase.title);
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString svgPath = work.filePath(QStringLiteral("glyph.svg"));
        if (testCase.svg) {
            QFile svg(svgPath);
            ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
            svg.write(testCase.svg);
        }
        const QString outDir = work.filePath(QStringLiteral("out"));
        const TestProcessResult result =
            runTestProcess(builtBinaryPath(QStringLiteral("tavrel-icon-render")),
                           {QStringLiteral("render"), svgPath, outDir, QString::number(testCase.width),
                            QString::number(testCase.height)});
        ASSERT_TRUE(result.finished);
        ASSERT_FALSE(result.crashed);

        // A QImage loaded from a path that does not exist is null, so isNull() shows that the tool
        // wrote no file.
        const QImage normal(QDir(outDir).filePath(QStringLiteral("glyph.png")));
        const QImage dense(QDir(outDir).filePath(QStringLiteral("glyph@2x.png")));
        if (!testCase.succeeds) {
            EXPECT_NE(result.exitCode, 0);
            EXPECT_FALSE(result.standardError.isEmpty());
            EXPECT_TRUE(normal.isNull());
            EXPECT_TRUE(dense.isNull());
            continue;
        }
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        ASSERT_EQ(normal.size(), QSize(testCase.width, testCase.height));
        ASSERT_EQ(dense.size(), QSize(2 * testCase.width, 2 * testCase.height));
        // The 2-unit strokes sit on whole units, so both densities cover
        // whole pixels: opaque white on the lines, transparent elsewhere.
        EXPECT_EQ(normal.pixelColor(3, 5), QColor(Qt::white)); // horizontal stroke
        // The vertical stroke covers x 6 to 8, so column 6 lies inside it, and row 2 lies between
        // y 1 and 9.
        EXPECT_EQ(normal.pixelColor(6, 2), QColor(Qt::white)); // vertical stroke
        // Pixel (2, 2) lies left of the vertical stroke and above the horizontal one (y 4 to 6),
        // so it must stay fully transparent.
        EXPECT_EQ(normal.pixelColor(2, 2).alpha(), 0);
        // At 2x the horizontal stroke covers rows 8 to 12 and the vertical one columns 12 to 16,
        // so (6, 9) and (6, 8) are on the line, (6, 7) is just above it, and (4, 4) is clear of
        // both.
        EXPECT_EQ(dense.pixelColor(6, 9), QColor(Qt::white));
        EXPECT_EQ(dense.pixelColor(6, 8), QColor(Qt::white));
        EXPECT_EQ(dense.pixelColor(6, 7).alpha(), 0);
        EXPECT_EQ(dense.pixelColor(4, 4).alpha(), 0);
    }
}

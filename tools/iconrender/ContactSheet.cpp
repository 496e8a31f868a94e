/*
 * Renders each listed SVG icon at 1x, at 2x, and, for small icons, magnified from 1x, then lays
 * all of them on one image. The image has a label column followed by one group of three cells per
 * background colour, with one row per icon. All renderings are measured first to size the columns
 * and rows, and only then painted. The first failed rendering returns a null image, leaving error
 * as renderIcon set it.
 */
#include "ContactSheet.h"

#include "IconRenderer.h"

#include <QDir>
#include <QFont>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kPadding = 12;
constexpr int kLabelWidth = 150;
// Only icons up to kMagnifyUpTo pixels on their longer side are magnified. A 24x16 icon gets a
// 96x64 magnified cell, while a 64x64 icon gets none, and its null cell is skipped when painting.
constexpr int kMagnification = 4;
// Larger pictures are not magnified: their 2x rendering already shows them.
constexpr int kMagnifyUpTo = 48;

struct Background {
    const char *title;
    QColor colour;
};

// The play bar (10 % grey at 80 % opacity) over a black and over a white
// picture, and the light window of the conversion and about windows.
const Background kBackgrounds[] = {
    {"play bar on black", QColor::fromRgbF(0.08f, 0.08f, 0.08f)},
    {"play bar on white", QColor::fromRgbF(0.28f, 0.28f, 0.28f)},
    {"light window", QColor(0xef, 0xef, 0xef)},
};

struct RenderedIcon {
    IconSpec spec;
    QImage normal;
    QImage dense;
    QImage magnified;
};

QList<QImage> cellsOf(const RenderedIcon &icon)
{
    return {icon.normal, icon.dense, icon.magnified};
}

} // namespace

QImage renderContactSheet(const QList<IconSpec> &icons, const QString &svgDir, QString *error)
{
    QList<RenderedIcon> rendered;
    for (const IconSpec &spec : icons) {
        const QString svg = QDir(svgDir).filePath(spec.name + QStringLiteral(".svg"));
        // The same error pointer is passed to both renderings; the check below returns on the
        // first failure.
        RenderedIcon icon{spec, renderIcon(svg, spec.size, 1, error), renderIcon(svg, spec.size, 2, error), {}};
        if (icon.normal.isNull() || icon.dense.isNull())
            return {};
        if (std::max(spec.size.width(), spec.size.height()) <= kMagnifyUpTo)
            icon.magnified =
                icon.normal.scaled(spec.size * kMagnification, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        rendered.append(icon);
    }

    // Column widths and row heights fit the largest cell of each.
    int columnWidths[3] = {0, 0, 0};
    QList<int> rowHeights;
    for (const RenderedIcon &icon : rendered) {
        int height = 0;
        const QList<QImage> cells = cellsOf(icon);
        for (int column = 0; column < 3; ++column) {
            // A null magnified cell has width and height 0, so it never enlarges its column or
            // row.
            columnWidths[column] = std::max(columnWidths[column], cells[column].width());
            height = std::max(height, cells[column].height());
        }
        rowHeights.append(height + 2 * kPadding);
    }
    int groupWidth = 0;
    for (int width : columnWidths)
        groupWidth += width + 2 * kPadding;
    const int headerHeight = 32;
    int sheetHeight = headerHeight;
    for (int height : rowHeights)
        sheetHeight += height;
    const int groups = int(std::size(kBackgrounds));
    QImage sheet(kLabelWidth + groups * groupWidth, sheetHeight, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x60, 0x60, 0x60));

    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (int group = 0; group < groups; ++group) {
        const QRect area(kLabelWidth + group * groupWidth, 0, groupWidth, sheetHeight);
        painter.fillRect(area, kBackgrounds[group].colour);
        // The text colour depends on background lightness, so the light window group (0xef) gets
        // black text and both play bar groups get white.
        painter.setPen(kBackgrounds[group].colour.lightnessF() > 0.5 ? Qt::black : Qt::white);
        // The title is drawn 20 pixels down, inside the 32-pixel header.
        painter.drawText(area.adjusted(kPadding, 0, 0, 0).topLeft() + QPoint(0, 20),
                         QStringLiteral("%1: 1x, 2x, 1x magnified").arg(QLatin1String(kBackgrounds[group].title)));
    }
    int y = headerHeight;
    for (int row = 0; row < rendered.size(); ++row) {
        const RenderedIcon &icon = rendered[row];
        painter.setPen(Qt::white);
        painter.drawText(
            QRect(kPadding, y, kLabelWidth - kPadding, rowHeights[row]), Qt::AlignVCenter,
            QStringLiteral("%1\n%2x%3").arg(icon.spec.name).arg(icon.spec.size.width()).arg(icon.spec.size.height()));
        painter.setPen(QColor(0x80, 0x80, 0x80));
        // A grey line marks the top of each row across the whole sheet.
        painter.drawLine(0, y, sheet.width(), y);
        const QList<QImage> cells = cellsOf(icon);
        for (int group = 0; group < groups; ++group) {
            int x = kLabelWidth + group * groupWidth;
            for (int column = 0; column < 3; ++column) {
                const QImage &cell = cells[column];
                if (!cell.isNull())
                    painter.drawImage(x + kPadding, y + (rowHeights[row] - cell.height()) / 2, cell);
                x += columnWidths[column] + 2 * kPadding;
            }
        }
        y += rowHeights[row];
    }
    painter.end();
    return sheet;
}

/*
 * Rasterises one SVG icon source into a transparent image at a whole multiple of its display size.
 * It rejects a source that is unreadable, drawn on another grid, drawn with QtSvg warnings, or
 * fully transparent. A message handler installed for one render gathers the qt.svg warnings so
 * that renderIcon() can report them as its error.
 */
#include "IconRenderer.h"

#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

namespace {

// QtSvg reports what it cannot draw (an unknown element, a gradient id that
// does not resolve) only as a warning and then draws something else; for an
// icon source that is an error.
QStringList g_svgWarnings;

// Keeps warnings and worse from the qt.svg category; while it is installed, messages of every
// other category are dropped.
void collectSvgWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && qstrcmp(context.category, "qt.svg") == 0)
        g_svgWarnings.append(message);
}

class SvgWarningCollector {
public:
    // Clears the list so that each render reports only its own warnings; the destructor puts the
    // earlier handler back.
    SvgWarningCollector() : m_previous(qInstallMessageHandler(collectSvgWarning)) { g_svgWarnings.clear(); }
    ~SvgWarningCollector() { qInstallMessageHandler(m_previous); }
    QString warnings() const { return g_svgWarnings.join(QStringLiteral("; ")); }

private:
    QtMessageHandler m_previous;
};

// Reading rows as QRgb relies on the 32-bit format renderIcon() creates; alpha 0 means fully
// transparent.
bool hasVisiblePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return true;
        }
    }
    return false;
}

} // namespace

QImage renderIcon(const QString &svgPath, const QSize &designSize, int scale, QString *error)
{
    // Declared first so that it catches warnings from parsing, and is destroyed last, after the
    // renderer.
    const SvgWarningCollector collector;
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) {
        *error = QStringLiteral("%1: not a readable SVG").arg(svgPath);
        return {};
    }
    const QSizeF grid = svg.viewBoxF().size();
    // An exact match is required: a 24x24 viewBox for a 16x16 icon fails, even though it would
    // scale.
    if (grid != QSizeF(designSize)) {
        *error = QStringLiteral("%1: viewBox is %2x%3, the icon is shown at %4x%5")
                     .arg(svgPath)
                     .arg(grid.width())
                     .arg(grid.height())
                     .arg(designSize.width())
                     .arg(designSize.height());
        return {};
    }
    // For example, 16x16 at scale 2 gives a 32x32 image.
    QImage image(designSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    // Ends drawing first, so that every warning from rendering is in before the check.
    painter.end();
    if (!collector.warnings().isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(svgPath, collector.warnings());
        return {};
    }
    if (!hasVisiblePixel(image)) {
        *error = QStringLiteral("%1: renders to nothing visible").arg(svgPath);
        return {};
    }
    return image;
}

QString iconFileName(const QString &name, int scale)
{
    return scale == 1 ? name + QStringLiteral(".png") : QStringLiteral("%1@%2x.png").arg(name).arg(scale);
}

// tavrel-icon-render: turns the icon sources into the PNG files the UI loads.
//   tavrel-icon-render render SOURCE.svg OUTDIR WIDTH HEIGHT
//       writes OUTDIR/NAME.png (WIDTH x HEIGHT) and OUTDIR/NAME@2x.png
//   tavrel-icon-render sheet TABLE SVGDIR OUT.png
//       writes a review picture of every icon listed in TABLE
//   tavrel-icon-render theme SOURCE.svg OUT.png SIZE
//       writes the application icon scaled to SIZE x SIZE for the desktop's
//       icon theme (any size, not only the drawing's grid)
#include "ContactSheet.h"
#include "IconRenderer.h"
#include "IconSizeTable.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "tavrel-icon-render: %s\n", qPrintable(message));
    return 1;
}

int usage()
{
    return fail(QStringLiteral("usage: render SOURCE.svg OUTDIR WIDTH HEIGHT | sheet TABLE SVGDIR OUT.png"
                               " | theme SOURCE.svg OUT.png SIZE"));
}

bool parseSize(const char *width, const char *height, QSize *size)
{
    bool widthOk = false;
    bool heightOk = false;
    *size = QSize(QString::fromLocal8Bit(width).toInt(&widthOk), QString::fromLocal8Bit(height).toInt(&heightOk));
    return widthOk && heightOk && size->width() > 0 && size->height() > 0;
}

// Writes to a temporary name first so that an interrupted build never
// leaves a truncated PNG that looks up to date.
bool saveAtomically(const QImage &image, const QString &path, QString *error)
{
    const QString partial = path + QStringLiteral(".part");
    if (!image.save(partial, "PNG")) {
        *error = QStringLiteral("cannot write %1").arg(partial);
        return false;
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        *error = QStringLiteral("cannot rename %1 to %2").arg(partial, path);
        return false;
    }
    return true;
}

int renderCommand(const QString &svgPath, const QString &outDir, const QSize &size)
{
    const QString name = QFileInfo(svgPath).completeBaseName();
    if (!QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot create %1").arg(outDir));
    QString error;
    for (int scale : {1, 2}) {
        const QImage image = renderIcon(svgPath, size, scale, &error);
        if (image.isNull() || !saveAtomically(image, QDir(outDir).filePath(iconFileName(name, scale)), &error))
            return fail(error);
    }
    return 0;
}

int themeCommand(const QString &svgPath, const QString &outPath, int size)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return fail(QStringLiteral("%1: not a readable SVG").arg(svgPath));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    QString error;
    if (!QDir().mkpath(QFileInfo(outPath).path()) || !saveAtomically(image, outPath, &error))
        return fail(error.isEmpty() ? QStringLiteral("cannot write %1").arg(outPath) : error);
    return 0;
}

int sheetCommand(const QString &tablePath, const QString &svgDir, const QString &outPath)
{
    QList<IconSpec> icons;
    QString error;
    if (!readIconSizeTable(tablePath, &icons, &error))
        return fail(error);
    const QImage sheet = renderContactSheet(icons, svgDir, &error);
    if (sheet.isNull() || !saveAtomically(sheet, outPath, &error))
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 5)
        return usage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    if (command == QLatin1String("render") && argc == 6) {
        QSize size;
        if (!parseSize(argv[4], argv[5], &size))
            return usage();
        // Rendering shapes needs neither a display nor fonts.
        return renderCommand(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), size);
    }
    if (command == QLatin1String("theme") && argc == 5) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[4]).toInt(&ok);
        if (!ok || size <= 0 || size > 4096)
            return usage();
        return themeCommand(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), size);
    }
    if (command == QLatin1String("sheet") && argc == 5) {
        // The sheet labels need fonts, which need an application object.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        return sheetCommand(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]));
    }
    return usage();
}

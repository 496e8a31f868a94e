#include "IconSizeTable.h"
#include "TestFixtures.h"

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// What the UI draws each kind of icon on: the translucent play bar over a
// black picture, or the light window of the conversion and about windows.
QColor backgroundOf(const IconSpec &icon)
{
    return icon.darkBackground ? QColor::fromRgbF(0.08f, 0.08f, 0.08f) : QColor(0xef, 0xef, 0xef);
}

double lightness(double red, double green, double blue)
{
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

// Share of the image whose pixels, drawn over the background, differ from
// it clearly enough to be seen. An icon in the wrong colour for its
// background (white on the light window, dark grey on the play bar) has
// next to none.
double visibleShare(const QImage &icon, const QColor &background)
{
    const QImage image = icon.convertToFormat(QImage::Format_ARGB32);
    const double backgroundLightness = lightness(background.redF(), background.greenF(), background.blueF());
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            const double alpha = pixel.alphaF();
            const double over = lightness(pixel.redF() * alpha + background.redF() * (1 - alpha),
                                          pixel.greenF() * alpha + background.greenF() * (1 - alpha),
                                          pixel.blueF() * alpha + background.blueF() * (1 - alpha));
            if (qAbs(over - backgroundLightness) >= 0.35)
                ++visible;
        }
    }
    return double(visible) / (image.width() * image.height());
}

QString resourcePath(const QString &name, int scale)
{
    return scale == 1 ? QStringLiteral(":/icon/%1.png").arg(name)
                      : QStringLiteral(":/icon/%1@%2x.png").arg(name).arg(scale);
}

QList<IconSpec> iconTable()
{
    QList<IconSpec> icons;
    QString error;
    EXPECT_TRUE(readIconSizeTable(QStringLiteral(TAVREL_ICON_TABLE), &icons, &error)) << error.toStdString();
    return icons;
}

} // namespace

TEST(IconResources, EveryListedIconIsCompiledInAtBothDensitiesAndShowsOnItsBackground)
{
    const QList<IconSpec> icons = iconTable();
    ASSERT_FALSE(icons.isEmpty());
    for (const IconSpec &icon : icons) {
        for (int scale : {1, 2}) {
            const QString path = resourcePath(icon.name, scale);
            SCOPED_TRACE(path.toStdString());
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << "missing from the resources";
            EXPECT_EQ(image.size(), icon.size * scale);
            EXPECT_TRUE(image.hasAlphaChannel());
            // The sparsest icon, a chevron on the tall playlist tab, shows on
            // over 3 % of its area; one in the wrong colour on well under 2 %.
            EXPECT_GE(visibleShare(image, backgroundOf(icon)), 0.025);
        }
    }
}

TEST(IconResources, EveryIconTheUiDocumentsLoadExists)
{
    static const QRegularExpression reference(QStringLiteral("qrc:/+icon/([A-Za-z0-9_]+)\\.png"));
    QSet<QString> referenced;
    QDirIterator documents(sourcePath(QStringLiteral("ui")), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
    while (documents.hasNext()) {
        QFile document(documents.next());
        ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << document.fileName().toStdString();
        QRegularExpressionMatchIterator matches = reference.globalMatch(QString::fromUtf8(document.readAll()));
        while (matches.hasNext())
            referenced.insert(matches.next().captured(1));
    }
    // The documents do load icons: finding none means the pattern or the
    // folder went wrong, and the check below would pass on nothing.
    ASSERT_FALSE(referenced.isEmpty()) << "no UI document loads an icon";

    QSet<QString> listed;
    for (const IconSpec &icon : iconTable())
        listed.insert(icon.name);
    for (const QString &name : referenced) {
        SCOPED_TRACE(name.toStdString());
        // Listed means rendered at both densities (checked above), so a
        // misspelt name in a document shows up here.
        EXPECT_TRUE(listed.contains(name)) << "not in the icon table";
        EXPECT_TRUE(QFile::exists(resourcePath(name, 1)));
        EXPECT_TRUE(QFile::exists(resourcePath(name, 2)));
    }
}

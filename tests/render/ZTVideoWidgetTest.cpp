/*
 * Checks that ZTVideoWidget shows the first picture of a clip matching a reference image from
 * ffmpegPicture, at four points inside the letterboxed area. It also checks for black bars above
 * and below the picture. A frame addressed to another output must leave the framebuffer unchanged
 * and must not be kept by the widget. The constructor and resizeGL must log their warnings.
 */
#include "MessageCapture.h"
#include "RenderTestSupport.h"

#include "TestFixtures.h"
#include "ZTVideoWidget.h"

#include <QPointF>

#include <gtest/gtest.h>

TEST(ZTVideoWidget, DrawsThePictureLikeTheItem)
{
    // The capture is made before the widget and read after its scope closes, so it holds every
    // line the widget logged.
    MessageCapture messages;
    const QString clip = fixturePath("render_grid_169.mkv");
    const QImage reference = ffmpegPicture(clip);
    ASSERT_FALSE(reference.isNull());
    const QSize size(400, 300);
    {
        ZTVideoWidget widget;
        widget.resize(size);
        widget.show();
        // Frames are only displayed once the widget is shown and has its GL context.
        ASSERT_TRUE(processEventsUntil([&] { return widget.isVisible() && widget.context(); }));
        ZTVideoFrame *frame = firstPicture("render_grid_169.mkv");
        ASSERT_NE(frame, nullptr);
        widget.displayFrame(frame, widget.outputIndex());
        const QImage image = widget.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), size);

        const QRectF picture = expectedPictureRect(size, reference.width(), reference.height());
        // The same fractions are mapped into both the widget's picture rectangle and the
        // reference, for the centre of each quarter.
        for (QPointF centre : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
            const QPoint at = pointIn(picture, centre.x(), centre.y());
            const QRgb expected = reference.pixel(pointIn(reference.rect(), centre.x(), centre.y()));
            EXPECT_TRUE(coloursNear(image.pixel(at), expected, OracleTolerance))
                << centre.x() << "," << centre.y() << ": " << colourText(image.pixel(at)).toStdString() << " expected "
                << colourText(expected).toStdString();
        }
        // Above and below the picture: the clear colour (the widget is opaque).
        for (QPoint at :
             {QPoint(200, static_cast<int>(picture.top()) - 3), QPoint(200, static_cast<int>(picture.bottom()) + 2)})
            EXPECT_EQ(qRgb(qRed(image.pixel(at)), qGreen(image.pixel(at)), qBlue(image.pixel(at))), qRgb(0, 0, 0))
                << colourText(image.pixel(at)).toStdString();

        // A picture addressed to another output is not the widget's.
        ZTVideoFrame *other = firstPicture("render_grid_43.mkv");
        ASSERT_NE(other, nullptr);
        // With an index other than its own, the image stays the same. A retain count of 1 shows
        // that the widget did not keep the frame, so the test releases it itself.
        widget.displayFrame(other, widget.outputIndex() + 1);
        EXPECT_EQ(widget.grabFramebuffer().convertToFormat(QImage::Format_ARGB32), image);
        EXPECT_EQ(other->retainCount(), 1);
        other->release();
    }
    const QStringList warnings = messages.messages(QtWarningMsg);
    EXPECT_TRUE(warnings.contains("ZTVideoWidget::ZTVideoWidget"));
    EXPECT_TRUE(warnings.contains("ZTVideoWidget::resizeGL"));
}

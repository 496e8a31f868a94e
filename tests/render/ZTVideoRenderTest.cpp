/*
 * Tests the video renderer by drawing into an offscreen OpenGL framebuffer and reading the pixels
 * back. The tests cover where a picture is placed in the viewport, the stored and shown sizes of
 * each picture, and shader failures. They also cover deep pictures with and without 16-bit
 * textures, which pixel formats go straight into textures, and pictures that cannot be read.
 * OffscreenTarget must exist first: it makes a context current and binds its framebuffer, so that
 * the renderer that drawn() builds and paints draws there. Several tests end by handing the
 * picture nullptr and checking that liveRenderFrames is zero, so that no frame made by a test
 * stays alive.
 */
#include "MessageCapture.h"
#include "RenderTestSupport.h"

#include "TestFixtures.h"
#include "TestPictures.h"
#include "ZTPictureLayout.h"
#include "ZTVideoPicture.h"
#include "ZTVideoRender.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QRegularExpression>

#include <memory>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

// A current OpenGL context drawing into a framebuffer of the given size.
class OffscreenTarget {
public:
    // The order matters: the framebuffer can only be made once the context is current on the
    // surface, and binding it sends every later draw into it. The default 64x48 gives a centre
    // pixel of (32, 24).
    explicit OffscreenTarget(QSize size = QSize(64, 48)) : m_size(size)
    {
        m_surface.create();
        EXPECT_TRUE(m_context.create());
        EXPECT_TRUE(m_context.makeCurrent(&m_surface));
        m_framebuffer =
            std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil);
        m_framebuffer->bind();
    }
    ~OffscreenTarget()
    {
        // The framebuffer goes first, while its context is still current.
        m_framebuffer.reset();
        m_context.doneCurrent();
    }
    // Converting to ARGB32 lets pixel() return values with alpha that compare directly against
    // qRgba().
    QImage image() { return m_framebuffer->toImage().convertToFormat(QImage::Format_ARGB32); }
    QRgb centre() { return image().pixel(m_size.width() / 2, m_size.height() / 2); }

private:
    QSize m_size;
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
};

// A renderer drawing one picture into the target's framebuffer.
std::unique_ptr<ZTVideoRender> drawn(ZTVideoPicture &picture, QSize size,
                                     const char *vertex = ZTVideoRender::VertexShaderSource,
                                     const char *fragment = ZTVideoRender::FragmentShaderSource, bool sixteenBit = true)
{
    // Runs the full cycle the renderer needs before anything shows: init with the shader sources,
    // the texture setting, the viewport size, taking the picture, then painting.
    auto render = std::make_unique<ZTVideoRender>(ZTVideoRender::Target::Widget);
    render->init(vertex, fragment);
    render->setSixteenBitTexturesAllowed(sixteenBit);
    render->resize(size.width(), size.height());
    render->synchronize(picture);
    render->paint();
    return render;
}

// Text that cannot compile, used to make either shader stage fail.
const char BrokenShader[] = "void main() { this is not a shader }";

} // namespace

// The picture is scaled by the smaller of the two side ratios and centred. For 1920x1080 in
// 1000x600 the scale is 600/1080 against 1000/1920, so 0.52. The height becomes 562.5, rounded to
// 563, and y is (600 - 563) / 2, cut to 18. A zero size on either side gives an empty rectangle.
TEST(ZTVideoRender, PictureFillsTheViewportInOneDirectionAndIsCentred)
{
    struct Case {
        int displayWidth, displayHeight, viewportWidth, viewportHeight;
        QRectF rect;
    } cases[] = {
        {1920, 1080, 1000, 600, {0, 18, 1000, 563}},    // wider than the viewport: full width
        {1440, 1080, 1920, 1080, {240, 0, 1440, 1080}}, // narrower: full height
        {960, 576, 1000, 600, {0, 0, 1000, 600}},       // 720x576 with 4:3 pixels in a viewport of its aspect
        {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},   // exactly the viewport: pixel for pixel
        {360, 640, 1000, 562, {342, 0, 316, 562}},      // a phone clip turned upright
        {1920, 1080, 0, 0, {}},                         // no viewport yet
        {0, 0, 1000, 600, {}},                          // no picture yet
    };
    for (const Case &c : cases) {
        // Both traces are needed, because 1920 appears as the display width in several cases.
        SCOPED_TRACE(c.displayWidth);
        SCOPED_TRACE(c.viewportWidth);
        EXPECT_EQ(ZTVideoRender::pictureRect(c.displayWidth, c.displayHeight, c.viewportWidth, c.viewportHeight),
                  c.rect);
    }
}

// The shown width is the stored width times sarNum/sarDen, so 720 * 4/3 gives 960. A numerator of
// 0 counts as square. Turns of 90 or 270 swap the sides. geometryChanged compares against the
// previous case, so the fourth case, with the same size and orientation as the third, reports no
// change, while the mirrored case reports one.
TEST(ZTVideoPicture, TakesTheStoredAndTheShownSizeOfEachPicture)
{
    struct Case {
        int width, height, sarNum, sarDen, rotation;
        bool mirror;
        int displayWidth, displayHeight;
        bool changed;
    } cases[] = {
        {720, 576, 4, 3, 0, false, 960, 576, true},
        {720, 576, 16, 15, 0, false, 768, 576, true},
        {1920, 1080, 1, 1, 0, false, 1920, 1080, true},
        {1920, 1080, 0, 1, 0, false, 1920, 1080, false}, // an unknown aspect is square too
        {1920, 1080, 1, 1, 90, false, 1080, 1920, true}, // turned: sides swapped
        {1920, 1080, 1, 1, 270, false, 1080, 1920, true},
        {1920, 1080, 1, 1, 270, true, 1080, 1920, true}, // mirrored: same size, other drawing
        {720, 576, 16, 15, 90, false, 576, 768, true},   // stretched, then turned
        {5, 3, 0, 1, 180, false, 5, 3, true},
    };
    ZTVideoPicture picture;
    // The baseline against which every take must yield a new serial.
    uint64_t serial = picture.serial();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.rotation);
        ZTVideoFrame *frame = makeFlatFrame(c.width, c.height, Yuv{100, 128, 128}, c.sarNum, c.sarDen);
        frame->setOrientation(ZTDisplayOrientation(c.rotation, c.mirror));
        picture.take(frame);
        EXPECT_NE(picture.serial(), serial) << "each picture is new";
        serial = picture.serial();
        EXPECT_EQ(picture.frameWidth(), c.width);
        EXPECT_EQ(picture.frameHeight(), c.height);
        EXPECT_EQ(picture.displayWidth(), c.displayWidth);
        EXPECT_EQ(picture.displayHeight(), c.displayHeight);
        EXPECT_EQ(picture.geometryChanged(), c.changed);
        // Cleared so that each case only sees the change its own frame brings.
        picture.clearGeometryChanged();
    }
    // Taking nullptr drops the frame without counting as a geometry change. The live-frame count
    // then shows that every frame taken above was released.
    picture.take(nullptr);
    EXPECT_EQ(picture.frame(), nullptr);
    EXPECT_FALSE(picture.geometryChanged());
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

TEST(ZTVideoRender, ShaderFailuresAreLoggedAndDrawNothing)
{
    struct Case {
        const char *name;
        const char *vertex;
        const char *fragment;
        bool vertexMessage, fragmentMessage, drawn;
    } cases[] = {
        {"working shaders", ZTVideoRender::VertexShaderSource, ZTVideoRender::FragmentShaderSource, false, false, true},
        // The fragment shader is not tried after the vertex shader failed.
        {"vertex shader fails", BrokenShader, BrokenShader, true, false, false},
        {"fragment shader fails", ZTVideoRender::VertexShaderSource, BrokenShader, false, true, false},
    };
    // The expected warnings trace the renderer's life: constructor, init, the failing shader line
    // if any, resize and destructor. Nothing comes from synchronize or paint.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OffscreenTarget target;
        MessageCapture messages;
        ZTVideoPicture picture;
        // Limited-range white.
        picture.take(makeFlatFrame(32, 24, Yuv{235, 128, 128}));
        std::unique_ptr<ZTVideoRender> render = drawn(picture, QSize(64, 48), c.vertex, c.fragment);
        EXPECT_EQ(render->programLinked(), c.drawn);
        // A linked program paints opaque white. Otherwise the framebuffer stays transparent black,
        // which the alpha check below tells apart from a dark colour.
        const QRgb expected = c.drawn ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0);
        EXPECT_TRUE(coloursNear(target.centre(), expected, 2)) << colourText(target.centre()).toStdString();
        EXPECT_EQ(qAlpha(target.centre()), c.drawn ? 255 : 0);
        // Destroyed before the messages are read, so that its destructor line is captured.
        render.reset();
        // The renderer's own lines, without the shader compiler's report.
        const QStringList warnings =
            messages.messages(QtWarningMsg).filter(QRegularExpression("^(ZTVideoRender| add)"));
        const QString failure = c.vertexMessage     ? " add vertex shader file failed."
                                : c.fragmentMessage ? " add fragment shader file failed."
                                                    : QString();
        QStringList lines = {"ZTVideoRender::ZTVideoRender", "ZTVideoRender::init"};
        if (!failure.isEmpty())
            lines << failure;
        lines << "ZTVideoRender::resize"
              << "ZTVideoRender::~ZTVideoRender";
        EXPECT_EQ(warnings.join(" | ").toStdString(), lines.join(" | ").toStdString());
        // Releases the frame before the next case, for the live-frame check after the loop.
        picture.take(nullptr);
    }
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

// Where 16-bit textures are missing, deep pictures are converted to 8 bits
// (off the GUI thread) and still show their colours.
TEST(ZTVideoRender, DeepPicturesShowTheirColoursWithAndWithout16BitTextures)
{
    const QSize size(480, 270);
    // sixteenBitTextures() must follow the allowed setting in both runs, so the false run goes
    // through the 8-bit conversion.
    for (bool sixteenBit : {true, false}) {
        SCOPED_TRACE(sixteenBit);
        OffscreenTarget target(size);
        ZTVideoPicture picture;
        picture.take(firstPicture("colour_10bit_bt709.mkv"));
        ASSERT_NE(picture.frame(), nullptr);
        std::unique_ptr<ZTVideoRender> render =
            drawn(picture, size, ZTVideoRender::VertexShaderSource, ZTVideoRender::FragmentShaderSource, sixteenBit);
        EXPECT_EQ(render->sixteenBitTextures(), sixteenBit);
        const QImage image = target.image();
        const QRectF area = expectedPictureRect(size, picture.displayWidth(), picture.displayHeight());
        for (int bar = 0; bar < 6; ++bar) {
            // Samples the middle of each of six equal bars at half height. Bar 0 is sampled at
            // 1/12 of the picture's width, and bar 5 at 11/12.
            const QRgb colour = image.pixel(pointIn(area, (bar + 0.5) / 6.0, 0.5));
            EXPECT_TRUE(coloursNear(colour, EncodedBars[bar], OracleTolerance))
                << "bar " << bar << ": " << colourText(colour).toStdString();
        }
        // Released while the target's context is still current.
        render.reset();
    }
}

// What the textures can take as it is; everything else goes through a
// conversion, and what cannot be read at all is never drawn.
TEST(ZTPictureLayout, TellsWhichPicturesGoStraightIntoTextures)
{
    using Kind = ZTPictureLayout::Kind;
    // bytes and bits give the sample size. The shifts give how many times chroma is halved across
    // and down, so YUV410P with 2 and 2 has chroma at a quarter of the width and a quarter of the
    // height.
    struct Case {
        AVPixelFormat format;
        Kind kind;
        int bytes, bits, shiftX, shiftY;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, Kind::PlanarYuv, 1, 8, 1, 1},      {AV_PIX_FMT_YUVJ422P, Kind::PlanarYuv, 1, 8, 1, 0},
        {AV_PIX_FMT_YUV444P, Kind::PlanarYuv, 1, 8, 0, 0},      {AV_PIX_FMT_YUV410P, Kind::PlanarYuv, 1, 8, 2, 2},
        {AV_PIX_FMT_YUV420P10LE, Kind::PlanarYuv, 2, 10, 1, 1}, {AV_PIX_FMT_YUV422P12LE, Kind::PlanarYuv, 2, 12, 1, 0},
        {AV_PIX_FMT_YUVA420P, Kind::PlanarYuv, 1, 8, 1, 1}, // alpha left out
        {AV_PIX_FMT_NV12, Kind::SemiPlanarYuv, 1, 8, 1, 1},     {AV_PIX_FMT_P010LE, Kind::SemiPlanarYuv, 2, 10, 1, 1},
        {AV_PIX_FMT_GBRP, Kind::PlanarRgb, 1, 8, 0, 0},         {AV_PIX_FMT_GBRP10LE, Kind::PlanarRgb, 2, 10, 0, 0},
        {AV_PIX_FMT_NV21, Kind::Unsupported, 0, 0, 0, 0},    // Cr before Cb
        {AV_PIX_FMT_YUYV422, Kind::Unsupported, 0, 0, 0, 0}, // packed
        {AV_PIX_FMT_RGB24, Kind::Unsupported, 0, 0, 0, 0},      {AV_PIX_FMT_GRAY8, Kind::Unsupported, 0, 0, 0, 0},
        {AV_PIX_FMT_PAL8, Kind::Unsupported, 0, 0, 0, 0},       {AV_PIX_FMT_YUV420P10BE, Kind::Unsupported, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        ZTAVFramePtr frame(av_frame_alloc());
        frame->format = c.format;
        frame->width = 6;
        frame->height = 4;
        // Real planes are needed, since the layout reads the frame's data and line sizes.
        ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        const ZTPictureLayout layout = ZTPictureLayout::of(frame.get());
        EXPECT_EQ(layout.kind(), c.kind);
        // For unsupported formats only the kind is checked.
        if (c.kind == Kind::Unsupported)
            continue;
        EXPECT_EQ(layout.bytesPerSample(), c.bytes);
        EXPECT_EQ(layout.bits(), c.bits);
        EXPECT_EQ(layout.chromaShiftX(), c.shiftX);
        EXPECT_EQ(layout.chromaShiftY(), c.shiftY);
    }

    // A picture that cannot be read in full is not drawable.
    struct Spoilt {
        const char *name;
        void (*spoil)(AVFrame *);
    } spoilt[] = {
        {"no chroma plane", [](AVFrame *f) { f->data[2] = nullptr; }},
        {"no line size", [](AVFrame *f) { f->linesize[1] = 0; }},
        {"rows of mixed direction", [](AVFrame *f) { f->linesize[1] = -f->linesize[1]; }},
        {"no size", [](AVFrame *f) { f->height = 0; }},
    };
    // Each case breaks one thing in a fresh, valid 6x4 4:2:0 picture, so that single flaw alone
    // must make it undrawable.
    for (const Spoilt &s : spoilt) {
        SCOPED_TRACE(s.name);
        ZTAVFramePtr frame(allocateYuv420Picture(6, 4));
        s.spoil(frame.get());
        EXPECT_FALSE(ZTPictureLayout::of(frame.get()).drawable());
    }
}

// A picture that is neither drawable nor convertible clears the view.
TEST(ZTVideoRender, PicturesThatCannotBeReadShowNothing)
{
    OffscreenTarget target;
    ZTVideoPicture picture;
    picture.take(makeFlatFrame(32, 24, Yuv{180, 128, 128}));
    std::unique_ptr<ZTVideoRender> render = drawn(picture, QSize(64, 48));
    // The opaque first picture shows that the transparent result after the broken one is a clear,
    // not an untouched framebuffer.
    ASSERT_EQ(qAlpha(target.centre()), 255);
    ZTVideoFrame *broken = makeFlatFrame(32, 24, Yuv{60, 128, 128});
    // A missing chroma plane, together with a format that has no known value, makes the frame
    // neither drawable nor convertible.
    broken->avFrame()->data[1] = nullptr;
    broken->avFrame()->format = AV_PIX_FMT_YUYV422 + 1000; // no such format
    picture.take(broken);
    render->synchronize(picture);
    render->paint();
    EXPECT_EQ(target.centre(), qRgba(0, 0, 0, 0)) << colourText(target.centre()).toStdString();
    render.reset();
    picture.take(nullptr);
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

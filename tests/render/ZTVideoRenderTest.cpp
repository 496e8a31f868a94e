#include "MessageCapture.h"
#include "RenderTestSupport.h"

#include "ZTVideoPicture.h"
#include "ZTVideoPlanes.h"
#include "ZTVideoRender.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QRegularExpression>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

const QSize Viewport(64, 48);

// A current OpenGL context drawing into a framebuffer of Viewport's size.
class OffscreenTarget {
public:
    OffscreenTarget()
    {
        m_surface.create();
        EXPECT_TRUE(m_context.create());
        EXPECT_TRUE(m_context.makeCurrent(&m_surface));
        m_framebuffer = std::make_unique<QOpenGLFramebufferObject>(Viewport,
                                                                   QOpenGLFramebufferObject::CombinedDepthStencil);
        m_framebuffer->bind();
    }
    ~OffscreenTarget()
    {
        m_framebuffer.reset();
        m_context.doneCurrent();
    }
    QRgb centre() { return m_framebuffer->toImage().pixel(Viewport.width() / 2, Viewport.height() / 2); }

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
};

ZTVideoFrame *flatFrame(int width, int height, int y, int u, int v)
{
    return makePlanarFrame(width, height, [=](int, int) { return y; }, [=](int, int) { return Yuv{0, u, v}; });
}

// Draws a flat picture with a fresh renderer; the renderer is kept.
std::unique_ptr<ZTVideoRender> drawFlat(ZTVideoPicture &picture, int y, int u, int v, const char *vertex,
                                        const char *fragment)
{
    auto render = std::make_unique<ZTVideoRender>(ZTVideoRender::Target::Widget);
    render->init(vertex, fragment);
    render->resize(Viewport.width(), Viewport.height());
    picture.take(flatFrame(32, 24, y, u, v));
    render->synchronize(picture);
    render->paint();
    return render;
}

const char BrokenShader[] = "void main() { this is not a shader }";

} // namespace

TEST(ZTVideoRender, QuadKeepsThePicturesDisplayAspect)
{
    struct Case {
        int displayWidth, pictureHeight, viewportWidth, viewportHeight;
        float sx, sy;
    } cases[] = {
        {1920, 1080, 1000, 600, 1.0f, 0.9375f}, // wider than the viewport: full width
        {1440, 1080, 1920, 1080, 0.75f, 1.0f},  // narrower: full height
        {960, 576, 1000, 600, 1.0f, 1.0f},      // 720x576 with 4:3 pixels in a viewport of its aspect
        {1920, 1080, 1920, 1080, 1.0f, 1.0f},   // exactly the viewport
        {1920, 1080, 0, 0, 1.0f, 1.0f},         // no viewport yet
        {0, 0, 1000, 600, 1.0f, 1.0f},          // no picture yet
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.displayWidth);
        SCOPED_TRACE(c.viewportWidth);
        const ZTVideoRender::QuadScale scale = ZTVideoRender::quadScale(
            c.displayWidth, c.pictureHeight, c.viewportWidth, c.viewportHeight, c.viewportWidth, c.viewportHeight);
        EXPECT_FLOAT_EQ(scale.sx, c.sx);
        EXPECT_FLOAT_EQ(scale.sy, c.sy);
    }
}

TEST(ZTVideoPicture, TakesTheTextureSizeAndDisplayAspectOfEachPicture)
{
    struct Case {
        int width, height, sarNum, sarDen;
        int displayWidth;
        bool changed;
    } cases[] = {
        {720, 576, 4, 3, 960, true},
        {720, 576, 16, 15, 768, true},
        {1920, 1080, 1, 1, 1920, true},
        {1920, 1080, 0, 1, 1920, false}, // an unknown aspect is square too
        {1920, 1080, 1, 1, 1920, false},
        {5, 3, 0, 1, 5, true},
    };
    ZTVideoPicture picture;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        picture.take(makePlanarFrame(
            c.width, c.height, [](int, int) { return 100; }, [](int, int) { return Yuv{0, 128, 128}; }, 0, c.sarNum,
            c.sarDen));
        EXPECT_EQ(picture.frameWidth(), c.width);
        EXPECT_EQ(picture.frameHeight(), c.height);
        EXPECT_EQ(picture.displayWidth(), c.displayWidth);
        EXPECT_EQ(picture.pictureHeight(), c.height);
        EXPECT_EQ(picture.geometryChanged(), c.changed);
        picture.clearGeometryChanged();
    }
    picture.take(nullptr);
    EXPECT_EQ(picture.frame(), nullptr);
    EXPECT_FALSE(picture.geometryChanged());
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

// The player may still read the frame it handed out, so another layout is
// converted into a frame of the picture's own, and the received one let go.
TEST(ZTVideoPicture, ConvertsOtherLayoutsIntoAFrameOfItsOwn)
{
    ZTVideoFrame *received = makePlanarFrame(8, 6, [](int, int) { return 100; }, [](int, int) { return Yuv{0, 90, 160}; });
    ASSERT_EQ(received->convertTo(AV_PIX_FMT_YUV422P), 0);
    received->retain();
    ZTVideoPicture picture;
    picture.take(received);
    ASSERT_NE(picture.frame(), nullptr);
    EXPECT_NE(picture.frame(), received);
    EXPECT_EQ(picture.frame()->avFrame()->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(received->avFrame()->format, AV_PIX_FMT_YUV422P) << "the received frame is not touched";
    EXPECT_EQ(received->retainCount(), 1) << "the item's reference on it is released";
    const ZTVideoPlanes planes = ZTVideoPlanes::copyOf(picture.frame());
    EXPECT_EQ(static_cast<uint8_t>(planes.plane[1][0]), 90);
    EXPECT_EQ(static_cast<uint8_t>(planes.plane[2][0]), 160);
    received->release();
    picture.take(nullptr);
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OffscreenTarget target;
        MessageCapture messages;
        ZTVideoPicture picture;
        std::unique_ptr<ZTVideoRender> render = drawFlat(picture, 180, 100, 160, c.vertex, c.fragment);
        EXPECT_EQ(render->programLinked(), c.drawn);
        const QRgb expected = c.drawn ? shaderColour(180, 100, 160) : qRgba(0, 0, 0, 0);
        EXPECT_TRUE(coloursNear(target.centre(), expected, 3)) << colourText(target.centre()).toStdString();
        EXPECT_EQ(qAlpha(target.centre()), c.drawn ? 255 : 0);
        render.reset();
        // The renderer's own lines, without the shader compiler's report.
        const QStringList warnings = messages.messages(QtWarningMsg).filter(QRegularExpression("^(ZTVideoRender| add)"));
        const QString failure = c.vertexMessage     ? " add vertex shader file failed."
                                : c.fragmentMessage ? " add fragment shader file failed."
                                                    : QString();
        QStringList lines = {"ZTVideoRender::ZTVideoRender", "ZTVideoRender::init"};
        if (!failure.isEmpty())
            lines << failure;
        lines << "ZTVideoRender::resize"
                 << "ZTVideoRender::~ZTVideoRender";
        EXPECT_EQ(warnings.join(" | ").toStdString(), lines.join(" | ").toStdString());
    }
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

// Planes that cannot be uploaded keep the previous picture (missing data)
// or show nothing (no geometry, or too little data for the textures: they
// must never be read past their end).
TEST(ZTVideoRender, IncompletePlanesAreSkipped)
{
    struct Case {
        const char *name;
        std::function<void(ZTVideoPlanes &)> spoil;
        const char *message;
        bool previousStays;
    } cases[] = {
        {"no luma", [](ZTVideoPlanes &p) { p.plane[0].clear(); }, "y array is empty", true},
        {"no U", [](ZTVideoPlanes &p) { p.plane[1].clear(); }, "u array is empty", true},
        {"no V", [](ZTVideoPlanes &p) { p.plane[2].clear(); }, "v array is empty", true},
        {"no height", [](ZTVideoPlanes &p) { p.height = 0; }, nullptr, false},
        {"no line size", [](ZTVideoPlanes &p) { p.lineSize[2] = 0; }, nullptr, false},
        {"rows shorter than the picture", [](ZTVideoPlanes &p) { p.lineSize[0] = 16; }, nullptr, false},
        {"chroma plane cut short", [](ZTVideoPlanes &p) { p.plane[1].truncate(p.plane[1].size() / 2); }, nullptr,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OffscreenTarget target;
        ZTVideoPicture picture;
        std::unique_ptr<ZTVideoRender> render =
            drawFlat(picture, 180, 100, 160, ZTVideoRender::VertexShaderSource, ZTVideoRender::FragmentShaderSource);
        const QRgb previous = target.centre();

        ZTVideoFrame *next = flatFrame(32, 24, 60, 200, 90);
        ZTVideoPlanes planes = ZTVideoPlanes::copyOf(next);
        next->release();
        c.spoil(planes);
        MessageCapture messages;
        render->uploadFrame(planes);
        render->paint();
        EXPECT_EQ(target.centre(), c.previousStays ? previous : qRgba(0, 0, 0, 0))
            << colourText(target.centre()).toStdString();
        EXPECT_EQ(messages.messages(QtWarningMsg).join(" | ").toStdString(), c.message ? c.message : "");
    }
    EXPECT_EQ(liveRenderFrames.load(), 0);
}

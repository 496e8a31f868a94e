/*
 * Draws decoded video pictures with OpenGL. synchronize takes a reference to the latest picture,
 * and paint or paintInScene, called with a context current after init, upload it and draw one
 * textured quad. Upload takes one of two paths: on a software rasteriser, a picture shown no
 * larger than it is stored is scaled on the CPU to its displayed size into a single RGBA or BGRA
 * texture; otherwise each plane goes into a texture of its own and the fragment shader converts it
 * to RGB, with one program variant per transfer and texture count. pictureRect and updateGeometry
 * fit the display size into the viewport and build vertices and texture coordinates for the
 * picture's rotation and mirroring. Textures are kept while the layout and size stay the same.
 */
#include "ZTVideoRender.h"

#include "ZTPictureColour.h"
#include "ZTVideoFrame.h"
#include "ZTVideoPicture.h"

#include <QGenericMatrix>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#ifndef GL_RED
// Each of these enums is defined here only where the GL headers in use leave it out, so the code
// builds against headers that lack some of them.
#define GL_RED 0x1903
#endif
#ifndef GL_RG
#define GL_RG 0x8227
#endif
#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_R16
#define GL_R16 0x822A
#endif
#ifndef GL_RG8
#define GL_RG8 0x822B
#endif
#ifndef GL_RG16
#define GL_RG16 0x822C
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_RENDERER
#define GL_RENDERER 0x1F01
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

// Positions pass through u_matrix. Each texture coordinate is scaled by the xy of u_lumaMap or
// u_chromaMap and shifted by its zw, so one quad serves both full-size and subsampled textures.
// With the identity maps {1, 1, 0, 0}, luma and chroma read the same coordinates.
const char ZTVideoRender::VertexShaderSource[] = R"(
attribute vec4 qt_Vertex;
attribute vec2 texCoord;
uniform mat4 u_matrix;
uniform vec4 u_lumaMap;
uniform vec4 u_chromaMap;
varying vec2 v_luma;
varying vec2 v_chroma;
void main()
{
    gl_Position = u_matrix * qt_Vertex;
    v_luma = texCoord * u_lumaMap.xy + u_lumaMap.zw;
    v_chroma = texCoord * u_chromaMap.xy + u_chromaMap.zw;
}
)";

// Samples of textures 0..2 (with TWO_TEXTURES, Cr comes out of texture 1
// through u_crPick) go through the picture's matrix. With a TRANSFER,
// wide-gamut and HDR pictures are then taken to linear light, mapped into
// BT.709 primaries and a display's range (HDR with a soft knee above 0.75 of
// reference white up to the content's peak), and encoded again for a
// BT.1886 display. Each combination is a program of its own: a branch costs
// every pixel on a software rasteriser.
const char ZTVideoRender::FragmentShaderSource[] = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D tex_y;
uniform sampler2D tex_u;
uniform sampler2D tex_v;
uniform vec4 u_crPick;
uniform mat3 u_colourMatrix;
uniform vec3 u_colourOffset;
uniform float u_peak;
varying vec2 v_luma;
varying vec2 v_chroma;

#if defined(TRANSFER_PQ)
vec3 toLinear(vec3 e)
{
    vec3 p = pow(clamp(e, 0.0, 1.0), vec3(1.0 / 78.84375));
    vec3 l = pow(max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), vec3(1.0 / 0.1593017578125));
    return l * (10000.0 / 203.0);
}
#elif defined(TRANSFER_HLG)
vec3 toLinear(vec3 e)
{
    e = clamp(e, 0.0, 1.0);
    vec3 low = e * e / 3.0;
    vec3 high = (exp((e - 0.55991073) / 0.17883277) + 0.28466892) / 12.0;
    vec3 scene = mix(low, high, step(0.5, e));
    float ys = max(dot(scene, vec3(0.2627, 0.6780, 0.0593)), 1e-6);
    return scene * pow(ys, 0.2) * (1000.0 / 203.0);
}
#elif defined(TRANSFER_BT2020)
vec3 toLinear(vec3 e)
{
    return pow(clamp(e, 0.0, 1.0), vec3(2.4));
}
#endif

#if defined(TRANSFER_PQ) || defined(TRANSFER_HLG)
vec3 knee(vec3 c)
{
    float m = max(max(c.r, c.g), c.b);
    const float ks = 0.75;
    if (m <= ks)
        return c;
    float t = (m - ks) / (1.0 - ks);
    float tw = max((u_peak - ks) / (1.0 - ks), 1.0);
    float mapped = ks + (1.0 - ks) * t * (1.0 + t / (tw * tw)) / (1.0 + t);
    return c * (mapped / m);
}
#else
vec3 knee(vec3 c)
{
    return c;
}
#endif

void main()
{
#ifdef RGB_TEXTURE
    gl_FragColor = vec4(texture2D(tex_y, v_luma).rgb, 1.0);
#else
    vec3 s;
    s.x = texture2D(tex_y, v_luma).r;
    vec4 chroma = texture2D(tex_u, v_chroma);
    s.y = chroma.r;
#ifdef TWO_TEXTURES
    s.z = dot(chroma, u_crPick);
#else
    s.z = texture2D(tex_v, v_chroma).r;
#endif
    vec3 rgb = u_colourMatrix * s + u_colourOffset;
#if defined(TRANSFER_PQ) || defined(TRANSFER_HLG) || defined(TRANSFER_BT2020)
    vec3 l = mat3(1.6605, -0.1246, -0.0182, -0.5876, 1.1329, -0.1006, -0.0728, -0.0083, 1.1187) * toLinear(rgb);
    rgb = pow(clamp(knee(max(l, 0.0)), 0.0, 1.0), vec3(1.0 / 2.4));
#endif
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
#endif
}
)";

namespace {
// Programs 0..7 are a transfer (times two) with or without a two-channel
// chroma texture; the last takes one RGB texture.
const int RgbVariant = 8;
// program() refuses any index outside 0..VariantCount-1. The highest planar variant is 3 * 2 + 1 =
// 7, and RgbVariant is 8.
const int VariantCount = 9;
// Indexed by texture unit: drawPicture binds unit i to the sampler SamplerNames[i].
const char *const SamplerNames[3] = {"tex_y", "tex_u", "tex_v"};
// The defines of each transfer (ZTPictureColour::Transfer order).
const char *const TransferDefines[4] = {"", "#define TRANSFER_BT2020\n", "#define TRANSFER_PQ\n",
                                        "#define TRANSFER_HLG\n"};

// One texture coordinate pair per corner of the stored picture, clockwise
// from its top left (v = 0 is its first row).
const float StoredCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
} // namespace

// Starts with no GL functions, an identity colour matrix, identity coordinate maps and no picture
// ready. Until init finds a current context, paint and paintInScene return at once.
ZTVideoRender::ZTVideoRender(Target target)
    : m_target(target),
      m_functions(nullptr),
      m_vertexSource(VertexShaderSource),
      m_fragmentSource(FragmentShaderSource),
      m_programsBroken(false),
      m_redTextures(false),
      m_sixteenBit(false),
      m_sixteenBitAllowed(true),
      m_rowLength(false),
      m_softwareRasteriser(false),
      m_cpuScalingAllowed(true),
      m_uploadPending(false),
      m_takenSerial(0),
      m_hasTaken(false),
      m_textures{0, 0, 0},
      m_scaledShown(false),
      m_allocatedTextures(0),
      m_pictureReady(false),
      m_colourMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1},
      m_colourOffset{0, 0, 0},
      m_variant(0),
      m_peak(1.0f),
      m_lumaMap{1, 1, 0, 0},
      m_chromaMap{1, 1, 0, 0},
      m_crPick{0, 1, 0, 0},
      m_textureCount(3),
      m_displayWidth(0),
      m_displayHeight(0),
      m_viewportWidth(0),
      m_viewportHeight(0),
      m_vertices{},
      m_texCoords{},
      m_textureAllocations(0),
      m_uploads(0)
{
    qWarning("ZTVideoRender::ZTVideoRender");
}

ZTVideoRender::~ZTVideoRender()
{
    qWarning("ZTVideoRender::~ZTVideoRender");
    // destroyTextures deletes the names only while a context is current; otherwise it just forgets
    // them. The cached programs go with m_programs.
    destroyTextures();
    m_programs.clear();
}

// Must run with the GL context current on this thread. Without one, m_functions stays null and
// every drawing call returns early.
void ZTVideoRender::init(const char *vertexSource, const char *fragmentSource)
{
    qWarning("ZTVideoRender::init");
    QOpenGLContext *context = QOpenGLContext::currentContext();
    m_functions = context ? context->functions() : nullptr;
    if (!m_functions)
        return;
    const QSurfaceFormat format = context->format();
    const bool es = context->isOpenGLES();
    const bool three = format.majorVersion() >= 3;
    // Red and red-green textures need version 3, or on desktop GL the ARB_texture_rg extension;
    // otherwise luminance formats are used. Sixteen-bit textures follow red textures on desktop,
    // but on GL ES they need both version 3 and EXT_texture_norm16.
    m_redTextures = three || (!es && context->hasExtension("GL_ARB_texture_rg"));
    m_sixteenBit = es ? three && context->hasExtension("GL_EXT_texture_norm16") : m_redTextures;
    // Without the unpack row length, uploadPlane copies padded rows into a tight buffer first.
    m_rowLength = !es || three || context->hasExtension("GL_EXT_unpack_subimage");
    const char *renderer = reinterpret_cast<const char *>(m_functions->glGetString(GL_RENDERER));
    const QByteArray rendererName = QByteArray(renderer ? renderer : "").toLower();
    // Only on one of these renderers does upload consider scaling on the CPU.
    m_softwareRasteriser = rendererName.contains("llvmpipe") || rendererName.contains("softpipe")
                           || rendererName.contains("swrast") || rendererName.contains("swiftshader");

    m_vertexSource = vertexSource;
    m_fragmentSource = fragmentSource;
    // The plain program now, so that broken sources show at once; the
    // others when a picture needs them.
    m_programsBroken = !program(0, true);
    // This returns early until both a display size and a viewport size are known.
    updateGeometry();
}

// Sizes are in pixels. The vertices are recomputed at once, while a CPU-scaled picture is scaled
// again only at the next paint, when scaledSize no longer matches its texture.
void ZTVideoRender::resize(int width, int height)
{
    qWarning("ZTVideoRender::resize");
    m_viewportWidth = width;
    m_viewportHeight = height;
    updateGeometry();
}

// This is the on-screen rectangle in the picture's stored orientation. For a picture turned a
// quarter, the sides swap: a 300x200 rectangle on screen gives 200x300, the size the scaler must
// make from the unturned frame.
QSize ZTVideoRender::scaledSize() const
{
    const QRectF rect = pictureRect(m_displayWidth, m_displayHeight, m_viewportWidth, m_viewportHeight);
    if (rect.isEmpty())
        return QSize();
    const QSize shown(static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
    return m_orientation.rotation() % 180 ? shown.transposed() : shown;
}

// Runs while the GUI thread waits, so it takes only a reference and leaves all GL work to paint.
// Pictures are told apart by serial, so the same serial is not uploaded twice. m_hasTaken makes
// the first serial count as new whatever its value. A null frame is taken too, and upload then
// shows nothing.
void ZTVideoRender::synchronize(ZTVideoPicture &picture)
{
    picture.clearGeometryChanged();
    if (m_hasTaken && picture.serial() == m_takenSerial)
        return;
    m_hasTaken = true;
    m_takenSerial = picture.serial();
    m_pending = ZTRef<ZTVideoFrame>::share(picture.frame());
    m_uploadPending = true;
}

// Draws over the whole viewport. It clears to transparent black and uses the identity matrix, so
// the vertices are the viewport's normalised device coordinates.
void ZTVideoRender::paint()
{
    if (!m_functions)
        return;
    // A pending picture is uploaded first. Otherwise a CPU-scaled picture whose target size has
    // changed is scaled again from the frame kept for it.
    if (m_uploadPending)
        upload();
    else if (m_scaledShown && scaledSize() != m_textureSize)
        rescale();
    m_functions->glViewport(0, 0, m_viewportWidth, m_viewportHeight);
    m_functions->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    m_functions->glClear(GL_COLOR_BUFFER_BIT);
    drawPicture(QMatrix4x4());
}

// Like paint, but it draws into a scene the caller has set up: no viewport, no clear, and the
// vertices go through viewportToScene.
void ZTVideoRender::paintInScene(const QMatrix4x4 &viewportToScene)
{
    if (!m_functions)
        return;
    if (m_uploadPending)
        upload();
    else if (m_scaledShown && scaledSize() != m_textureSize)
        rescale();
    drawPicture(viewportToScene);
}

// Binds the program of m_variant, the client-side vertex arrays and every uniform, then draws the
// four vertices as a triangle strip. Depth testing and blending are left off afterwards.
void ZTVideoRender::drawPicture(const QMatrix4x4 &matrix)
{
    // Without a linked program there is nothing to draw with.
    QOpenGLShaderProgram *shader = m_pictureReady ? program(m_variant, false) : nullptr;
    if (!shader)
        return;

    QOpenGLFunctions *gl = m_functions;
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    shader->bind();
    // The vertices are client-side arrays: no buffer object may be bound.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    shader->enableAttributeArray(0);
    shader->enableAttributeArray(1);
    shader->setAttributeArray(0, GL_FLOAT, m_vertices, 2);
    shader->setAttributeArray(1, GL_FLOAT, m_texCoords, 2);
    shader->setUniformValue("u_matrix", matrix);
    shader->setUniformValue("u_lumaMap", m_lumaMap[0], m_lumaMap[1], m_lumaMap[2], m_lumaMap[3]);
    shader->setUniformValue("u_chromaMap", m_chromaMap[0], m_chromaMap[1], m_chromaMap[2], m_chromaMap[3]);
    shader->setUniformValue("u_crPick", m_crPick[0], m_crPick[1], m_crPick[2], m_crPick[3]);
    shader->setUniformValue("u_colourMatrix", QMatrix3x3(m_colourMatrix));
    shader->setUniformValue("u_colourOffset", m_colourOffset[0], m_colourOffset[1], m_colourOffset[2]);
    shader->setUniformValue("u_peak", m_peak);
    for (int i = 0; i < 3; ++i) {
        gl->glActiveTexture(GL_TEXTURE0 + i);
        // Units beyond m_textureCount get the last texture again. With one RGB texture, all three
        // samplers read texture 0, so no sampler is left unbound.
        gl->glBindTexture(GL_TEXTURE_2D, m_textures[std::min(i, m_textureCount - 1)]);
        shader->setUniformValue(SamplerNames[i], i);
    }
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glActiveTexture(GL_TEXTURE0);
    shader->disableAttributeArray(0);
    shader->disableAttributeArray(1);
    shader->release();
}

// Consumes m_pending, which is released when this returns unless m_scaledFrame keeps it. The
// picture is marked not ready before any work, so a failed upload draws nothing rather than old
// textures. newPicture is false for a rescale, which is not counted as an upload.
void ZTVideoRender::upload(bool newPicture)
{
    m_uploadPending = false;
    const ZTRef<ZTVideoFrame> frame = std::move(m_pending);
    const AVFrame *picture = frame ? frame->avFrame() : nullptr;
    m_pictureReady = false;
    m_scaledShown = false;
    m_scaledFrame.reset();
    if (!picture)
        return;
    m_orientation = frame->orientation();
    const ZTVideoPicture::Size shown = ZTVideoPicture::displaySizeOf(frame.get());
    m_displayWidth = shown.width;
    m_displayHeight = shown.height;
    // Geometry must follow the new display size and orientation before scaledSize is asked below.
    updateGeometry();
    // Only pictures shown at or below their own size: magnified, the CPU
    // would make more pixels than it saves, and the textures' bilinear
    // filter is the exact answer.
    const QSize target = scaledSize();
    // Take a 1920x1080 frame in a 960x540 viewport: the target is 960x540 and the frame is scaled
    // on the CPU. In a 2560x1440 viewport the target is larger than the frame, so the shader path
    // is taken.
    if (m_softwareRasteriser && m_cpuScalingAllowed && !target.isEmpty() && target.width() <= picture->width
        && target.height() <= picture->height && ZTPictureScaler::handles(picture)) {
        // The frame is kept so that rescale can scale it again at a new size without a new
        // picture.
        m_scaledFrame = ZTRef<ZTVideoFrame>::share(frame.get());
        m_scaledShown = true;
        if (uploadScaled()) {
            m_pictureReady = true;
            if (newPicture)
                ++m_uploads;
            return;
        }
        // The shader can still show what the scaler could not.
        m_scaledShown = false;
        m_scaledFrame.reset();
    }
    ZTPictureLayout layout = ZTPictureLayout::of(picture);
    ZTAVFramePtr converted;
    // Layouts the textures can't take, and 16-bit samples without 16-bit textures, are converted
    // first. The converted frame lives in converted until this function ends, after the upload has
    // read it.
    if (!layout.drawable() || (layout.bytesPerSample() == 2 && !sixteenBitTextures())) {
        converted.reset(m_converter.convert(picture, sixteenBitTextures()));
        layout = ZTPictureLayout::of(converted.get());
        if (!layout.drawable())
            return;
        picture = converted.get();
    }
    m_pictureReady = uploadPicture(picture, layout);
    if (m_pictureReady && newPicture)
        ++m_uploads;
}

// Reached only while m_scaledShown, so m_scaledFrame holds the frame. upload may now choose the
// shader path if the new size would magnify it.
void ZTVideoRender::rescale()
{
    // The same picture again, by whichever path now suits its size.
    m_pending = std::move(m_scaledFrame);
    upload(false);
}

bool ZTVideoRender::uploadScaled()
{
    const QSize size = scaledSize();
    if (size.isEmpty() || !m_scaledFrame)
        return false;
    // Rgba on GL ES and Bgra on desktop, matching the GL_RGBA or GL_BGRA upload format chosen
    // below.
    const ZTPictureScaler::Order order =
        QOpenGLContext::currentContext()->isOpenGLES() ? ZTPictureScaler::Order::Rgba : ZTPictureScaler::Order::Bgra;
    const AVFrame *scaled(m_scaler.scale(m_scaledFrame->avFrame(), size.width(), size.height(), order));
    if (!scaled)
        return false;
    QOpenGLFunctions *gl = m_functions;
    const GLenum format = order == ZTPictureScaler::Order::Bgra ? GL_BGRA : GL_RGBA;
    // Only allocateTextures leaves a drawable m_textureLayout, so planar textures, a different
    // texture count or a new size all force one fresh texture. Otherwise the existing one is
    // overwritten.
    if (m_textureLayout.drawable() || m_allocatedTextures != 1 || m_textureSize != size) {
        destroyTextures();
        gl->glGenTextures(1, m_textures);
        m_allocatedTextures = 1;
        gl->glBindTexture(GL_TEXTURE_2D, m_textures[0]);
        // Drawn one texel per pixel: the nearest texel is the whole answer.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, format, GL_UNSIGNED_BYTE, nullptr);
        m_textureSize = size;
        ++m_textureAllocations;
    }
    gl->glBindTexture(GL_TEXTURE_2D, m_textures[0]);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The line size is in bytes, at four bytes a pixel. A 958-pixel row padded to 3840 bytes gives
    // 960, which is set as the row length for this upload only and reset to 0 after it.
    const int rowLength = scaled->linesize[0] / 4;
    if (rowLength != size.width())
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), format, GL_UNSIGNED_BYTE, scaled->data[0]);
    if (rowLength != size.width())
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    // The RGB variant samples one texture, and the whole-picture maps make the luma and chroma
    // coordinates equal.
    m_textureCount = 1;
    m_variant = RgbVariant;
    const float whole[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::copy(whole, whole + 4, m_lumaMap);
    std::copy(whole, whole + 4, m_chromaMap);
    return true;
}

// Textures are reallocated only when the layout or the frame size changes; otherwise the planes
// are written into the existing ones. Alignment 1 lets rows of any width be read.
bool ZTVideoRender::uploadPicture(const AVFrame *picture, const ZTPictureLayout &layout)
{
    if (layout != m_textureLayout || m_textureSize != QSize(picture->width, picture->height))
        allocateTextures(layout, picture->width, picture->height);
    // A zero first texture name leaves nothing to write into, and the picture is reported as not
    // ready.
    if (!m_textures[0])
        return false;
    QOpenGLFunctions *gl = m_functions;
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < layout.textureCount(); ++i)
        uploadPlane(i, picture, layout);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    setColour(picture, layout);
    return true;
}

// Returns the internal format, pixel format and type of one plane's texture. Sixteen-bit samples
// take R16 or RG16 with unsigned shorts. Eight-bit samples take R8 or RG8 where red textures
// exist, and luminance or luminance-alpha otherwise. Two components make the two-channel kind.
ZTVideoRender::TextureFormat ZTVideoRender::textureFormat(const ZTPictureLayout &layout, int texture) const
{
    const bool pair = layout.componentsOf(texture) == 2;
    if (layout.bytesPerSample() == 2)
        return {pair ? GL_RG16 : GL_R16, pair ? GL_RG : GL_RED, GL_UNSIGNED_SHORT};
    if (m_redTextures)
        return {pair ? GL_RG8 : GL_R8, pair ? GL_RG : GL_RED, GL_UNSIGNED_BYTE};
    return {pair ? GL_LUMINANCE_ALPHA : GL_LUMINANCE, pair ? GL_LUMINANCE_ALPHA : GL_LUMINANCE, GL_UNSIGNED_BYTE};
}

// Makes storage only, with null data; uploadPlane fills it. Filtering is linear because the GPU
// scales these textures to the display size, and the chroma planes over their subsampling as well.
// m_textureAllocations counts calls, not textures.
void ZTVideoRender::allocateTextures(const ZTPictureLayout &layout, int width, int height)
{
    destroyTextures();
    QOpenGLFunctions *gl = m_functions;
    gl->glGenTextures(layout.textureCount(), m_textures);
    m_allocatedTextures = layout.textureCount();
    for (int i = 0; i < layout.textureCount(); ++i) {
        const TextureFormat format = textureFormat(layout, i);
        gl->glBindTexture(GL_TEXTURE_2D, m_textures[i]);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, layout.planeWidth(i, width),
                         layout.planeHeight(i, height), 0, format.format, format.type, nullptr);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_textureLayout = layout;
    m_textureSize = QSize(width, height);
    ++m_textureAllocations;
}

// One upload per plane straight from the decoder's buffer, rows read at the
// buffer's own line size. Bottom-up planes are uploaded from their lowest
// address, which stores them upside down; the texture coordinates turn them
// back.
void ZTVideoRender::uploadPlane(int texture, const AVFrame *picture, const ZTPictureLayout &layout)
{
    QOpenGLFunctions *gl = m_functions;
    const int columns = layout.planeWidth(texture, picture->width);
    const int rows = layout.planeHeight(texture, picture->height);
    const int texelBytes = layout.bytesPerSample() * layout.componentsOf(texture);
    const uint8_t *data = picture->data[texture];
    int lineSize = picture->linesize[texture];
    if (lineSize < 0) {
        // With 4 rows and a line size of -64, data moves back 192 bytes to the last row. The line
        // size then becomes 64.
        data += static_cast<ptrdiff_t>(rows - 1) * lineSize;
        lineSize = -lineSize;
    }
    const TextureFormat format = textureFormat(layout, texture);
    gl->glBindTexture(GL_TEXTURE_2D, m_textures[texture]);
    // This is in texels. An 8-bit plane of 1920 columns with 2048-byte lines gives 2048, which
    // differs from the column count and needs either the row length or the packing below.
    const int rowLength = lineSize / texelBytes;
    if (rowLength == columns) {
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, columns, rows, format.format, format.type, data);
    } else if (m_rowLength) {
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, columns, rows, format.format, format.type, data);
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        // Without row lengths the rows are packed tight first.
        const size_t rowBytes = static_cast<size_t>(columns) * texelBytes;
        std::vector<uint8_t> packed(rowBytes * rows);
        for (int row = 0; row < rows; ++row)
            std::memcpy(packed.data() + row * rowBytes, data + static_cast<ptrdiff_t>(row) * lineSize, rowBytes);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, columns, rows, format.format, format.type, packed.data());
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void ZTVideoRender::setColour(const AVFrame *picture, const ZTPictureLayout &layout)
{
    const ZTPictureColour colour = ZTPictureColour::of(picture, layout);
    std::copy(colour.matrix(), colour.matrix() + 9, m_colourMatrix);
    std::copy(colour.offset(), colour.offset() + 3, m_colourOffset);
    // The peak is taken relative to reference white; the knee uses it as the content's maximum.
    m_peak = colour.peakNits() / ZTPictureColour::ReferenceWhiteNits;
    m_textureCount = layout.textureCount();
    // Transfers are in TransferDefines order, so PQ (index 2) with two textures gives variant 2 *
    // 2 + 1 = 5.
    m_variant = static_cast<int>(colour.transfer()) * 2 + (m_textureCount == 2 ? 1 : 0);
    // Cr is the second channel of a two-channel texture: green of a red-green
    // one, alpha of a luminance-alpha one.
    const bool luminanceAlpha = !m_redTextures && layout.bytesPerSample() == 1;
    m_crPick[0] = 0.0f;
    m_crPick[1] = luminanceAlpha ? 0.0f : 1.0f;
    m_crPick[2] = 0.0f;
    m_crPick[3] = luminanceAlpha ? 1.0f : 0.0f;

    // Picture coordinates (0..1 over the stored picture, v = 0 its first
    // row) to texture coordinates. The chroma sample i of a plane subsampled
    // by f lies at luma position f * i + offset; a texture coordinate
    // samples a texel at its centre.
    const bool flipped = layout.bottomUp();
    const double width = picture->width;
    const double height = picture->height;
    // Take 4:2:0 with a width of 1920, a chroma plane 960 wide and a chroma offset of 0: scaleX =
    // 1920 / (2 * 960) = 1, and offsetX = (0.5 - 0.25) / 960, a quarter of a chroma texel.
    const double factorX = 1 << layout.chromaShiftX();
    const double factorY = 1 << layout.chromaShiftY();
    const double chromaWidth = layout.planeWidth(1, picture->width);
    const double chromaHeight = layout.planeHeight(1, picture->height);
    double scaleX = width / (factorX * chromaWidth);
    double offsetX = (0.5 - (0.5 + colour.chromaOffsetX()) / factorX) / chromaWidth;
    double scaleY = height / (factorY * chromaHeight);
    double offsetY = (0.5 - (0.5 + colour.chromaOffsetY()) / factorY) / chromaHeight;
    // A bottom-up plane is stored upside down, so v is mirrored in both maps as 1 - v.
    if (flipped) {
        scaleY = -scaleY;
        offsetY = 1.0 - offsetY;
    }
    const float lumaMap[4] = {1.0f, flipped ? -1.0f : 1.0f, 0.0f, flipped ? 1.0f : 0.0f};
    const float chromaMap[4] = {static_cast<float>(scaleX), static_cast<float>(scaleY), static_cast<float>(offsetX),
                                static_cast<float>(offsetY)};
    std::copy(lumaMap, lumaMap + 4, m_lumaMap);
    std::copy(chromaMap, chromaMap + 4, m_chromaMap);
}

// Programs are built on first use and cached, failures included. A failed variant is stored
// unlinked and returns null from then on, so it is compiled only once. If init's plain program
// failed, m_programsBroken stops any other variant from being built.
QOpenGLShaderProgram *ZTVideoRender::program(int variant, bool logFailures)
{
    auto found = m_programs.find(variant);
    if (found != m_programs.end())
        return found->second && found->second->isLinked() ? found->second.get() : nullptr;
    if (m_programsBroken || variant < 0 || variant >= VariantCount)
        return nullptr;
    auto shader = std::make_unique<QOpenGLShaderProgram>();
    // The defines go in front of the fragment source. Variant 5 gets TRANSFER_PQ and TWO_TEXTURES,
    // and variant 8 gets RGB_TEXTURE alone.
    const QByteArray defines = variant == RgbVariant ? QByteArray("#define RGB_TEXTURE\n")
                                                     : QByteArray(TransferDefines[variant / 2])
                                                           + (variant % 2 ? "#define TWO_TEXTURES\n" : "");
    bool linked = false;
    if (!shader->addShaderFromSourceCode(QOpenGLShader::Vertex, m_vertexSource)) {
        if (logFailures)
            qWarning(" add vertex shader file failed.");
    } else if (!shader->addShaderFromSourceCode(QOpenGLShader::Fragment, defines + m_fragmentSource)) {
        if (logFailures)
            qWarning(" add fragment shader file failed.");
    } else {
        // Locations 0 and 1 are bound before linking, matching the attribute indices drawPicture
        // uses.
        shader->bindAttributeLocation("qt_Vertex", 0);
        shader->bindAttributeLocation("texCoord", 1);
        linked = shader->link();
    }
    QOpenGLShaderProgram *made = linked ? shader.get() : nullptr;
    m_programs[variant] = std::move(shader);
    return made;
}

// The layout and size are reset as well, so the next upload of either kind allocates new textures.
void ZTVideoRender::destroyTextures()
{
    if (m_allocatedTextures > 0 && m_functions && QOpenGLContext::currentContext())
        m_functions->glDeleteTextures(m_allocatedTextures, m_textures);
    m_allocatedTextures = 0;
    m_textures[0] = m_textures[1] = m_textures[2] = 0;
    m_textureLayout = ZTPictureLayout();
    m_textureSize = QSize();
}

// Finds the largest rectangle of the display's aspect ratio that fits the viewport, centred and in
// whole pixels, at least 1 pixel a side. A 1920x1080 display in a 1000x1000 viewport scales by
// min(0.521, 0.926), giving 1000x563 at (0, 218). Any size that is not positive gives an empty
// rectangle.
QRectF ZTVideoRender::pictureRect(int displayWidth, int displayHeight, int viewportWidth, int viewportHeight)
{
    if (displayWidth <= 0 || displayHeight <= 0 || viewportWidth <= 0 || viewportHeight <= 0)
        return QRectF();
    const double scale = std::min(static_cast<double>(viewportWidth) / displayWidth,
                                  static_cast<double>(viewportHeight) / displayHeight);
    const double width = std::clamp(std::round(displayWidth * scale), 1.0, static_cast<double>(viewportWidth));
    const double height = std::clamp(std::round(displayHeight * scale), 1.0, static_cast<double>(viewportHeight));
    return QRectF(std::floor((viewportWidth - width) / 2.0), std::floor((viewportHeight - height) / 2.0), width,
                  height);
}

void ZTVideoRender::updateGeometry()
{
    const QRectF rect = pictureRect(m_displayWidth, m_displayHeight, m_viewportWidth, m_viewportHeight);
    if (rect.isEmpty())
        return;
    // Display corners clockwise from the top left, in normalised device
    // coordinates; the framebuffer item shows its -1 row at the top, the
    // other targets their +1 row.
    const float sign = m_target == Target::QuickFramebuffer ? -1.0f : 1.0f;
    const auto ndcX = [&](double x) { return static_cast<float>(2.0 * x / m_viewportWidth - 1.0); };
    const auto ndcY = [&](double y) { return sign * static_cast<float>(1.0 - 2.0 * y / m_viewportHeight); };
    const float corners[4][2] = {{ndcX(rect.left()), ndcY(rect.top())},
                                 {ndcX(rect.right()), ndcY(rect.top())},
                                 {ndcX(rect.right()), ndcY(rect.bottom())},
                                 {ndcX(rect.left()), ndcY(rect.bottom())}};
    // Turning the picture clockwise by k quarters brings stored corner
    // (i - k) to display corner i; the mirror then swaps left and right.
    const int quarters = m_orientation.rotation() / 90;
    int source[4];
    for (int i = 0; i < 4; ++i)
        source[i] = ((i - quarters) % 4 + 4) % 4;
    if (m_orientation.horizontalFlip()) {
        std::swap(source[0], source[1]);
        std::swap(source[2], source[3]);
    }
    // Strip order: top left, top right, bottom left, bottom right.
    const int strip[4] = {0, 1, 3, 2};
    // Vertices and texture coordinates are stored as x, y pairs in strip order, so the two
    // triangles of the strip cover the quad.
    for (int n = 0; n < 4; ++n) {
        const int corner = strip[n];
        m_vertices[2 * n] = corners[corner][0];
        m_vertices[2 * n + 1] = corners[corner][1];
        m_texCoords[2 * n] = StoredCorners[source[corner]][0];
        m_texCoords[2 * n + 1] = StoredCorners[source[corner]][1];
    }
}

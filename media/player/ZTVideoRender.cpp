/*
 * Draws planar YUV pictures with OpenGL. Each plane goes into its own one-byte texture, the
 * fragment shader turns the three samples into RGB, and a four-vertex fan draws one quad that is
 * scaled to keep the picture's aspect inside the viewport. init must run first with a context
 * current: it builds the program and the texture objects. resize and setFrameSize then shape the
 * quad and size the textures. synchronize or uploadFrame fills the textures. paint always clears,
 * but it draws only when m_texturesReady, m_frameUploaded and a linked program all hold.
 */
#include "ZTVideoRender.h"

#include "ZTVideoPicture.h"
#include "ZTVideoPlanes.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLPixelTransferOptions>
#include <QOpenGLTexture>
#include <QtGlobal>

// The attribute names here must match the locations bound in init and looked up in paint.
const char ZTVideoRender::VertexShaderSource[] = R"(
attribute vec3 qt_Vertex;
attribute vec2 texCoord;
uniform mat4 u_modelMatrix;
uniform mat4 u_viewMatrix;
uniform mat4 u_projectMatrix;
varying vec2 v_texCoord;
void main()
{
    gl_Position = u_projectMatrix * u_viewMatrix * u_modelMatrix * vec4(qt_Vertex, 1.0);
    v_texCoord = texCoord;
}
)";

// Luma is taken as stored (no range expansion). pixFmt 0 is planar 4:2:0;
// anything else is treated as planar 4:4:4 with clamped results.
const char ZTVideoRender::FragmentShaderSource[] = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D tex_y;
uniform sampler2D tex_u;
uniform sampler2D tex_v;
uniform int pixFmt;
varying vec2 v_texCoord;
void main()
{
    float y = texture2D(tex_y, v_texCoord).r;
    float u = texture2D(tex_u, v_texCoord).r - 0.5;
    float v = texture2D(tex_v, v_texCoord).r - 0.5;
    vec3 rgb;
    if (pixFmt == 0) {
        rgb.r = y + 1.4075 * v;
        rgb.g = y - 0.3455 * u - 0.7169 * v;
        rgb.b = y + 1.779 * u;
    } else {
        rgb.r = clamp(y + 1.402 * v, 0.0, 1.0);
        rgb.g = clamp(y - 0.34414 * u - 0.71414 * v, 0.0, 1.0);
        rgb.b = clamp(y + 1.772 * u, 0.0, 1.0);
    }
    gl_FragColor = vec4(rgb, 1.0);
}
)";

namespace {

// Does nothing for a null pointer. Because the pointer is taken by reference, the caller's pointer
// is null afterwards, so a second call also does nothing.
void destroyTexture(QOpenGLTexture *&texture)
{
    if (!texture)
        return;
    if (texture->isCreated()) {
        if (texture->isBound())
            texture->release();
        texture->destroy();
    }
    delete texture;
    texture = nullptr;
}

// Only sets properties on the texture; no storage exists yet. Nearest filtering keeps each texel
// from blending with its neighbours, and ClampToEdge keeps coordinates at the edge from wrapping
// to the opposite side.
QOpenGLTexture *newPlaneTexture()
{
    auto *texture = new QOpenGLTexture(QOpenGLTexture::Target2D);
    texture->setFormat(QOpenGLTexture::LuminanceFormat);
    texture->setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
    texture->setWrapMode(QOpenGLTexture::ClampToEdge);
    return texture;
}

void allocatePlane(QOpenGLTexture *texture, int width, int height)
{
    // Only acts on a texture that is already created. Without storage, planeFits later rejects
    // every upload to this texture.
    if (!texture->isCreated() || width <= 0 || height <= 0)
        return;
    // A plain 2-D texture has its one layer already.
    texture->setSize(width, height);
    // One unsigned byte per texel, matching the single-channel uploads.
    texture->allocateStorage(QOpenGLTexture::Red, QOpenGLTexture::UInt8);
}

// One upload per plane, of the picture's part of the texture; rows are read
// at the source's line size.
void uploadPlane(QOpenGLTexture *texture, const QByteArray &bytes, int width, int height, int lineSize,
                 int imageHeight)
{
    QOpenGLPixelTransferOptions options;
    options.setImageHeight(imageHeight);
    // The row length is the source's line size, so padding at the end of each row is skipped. For
    // width 641 and line size 672, each row reads 641 bytes and the next row starts 672 bytes
    // later.
    options.setRowLength(lineSize);
    // Alignment 1 is needed because line sizes need not be multiples of 4.
    options.setAlignment(1);
    texture->setData(0, 0, 0, width, height, 1, QOpenGLTexture::Luminance, QOpenGLTexture::UInt8, bytes.constData(),
                     &options);
}

// Every row of a width x height region lies inside the copied bytes.
bool planeFits(const QOpenGLTexture *texture, const QByteArray &bytes, int lineSize, int width, int height)
{
    // The byte count is multiplied in qsizetype so it cannot overflow int. For example, line size
    // 672 and height 480 need at least 322560 bytes.
    return texture && texture->isStorageAllocated() && width <= texture->width() && height <= texture->height() &&
           lineSize >= width && bytes.size() >= static_cast<qsizetype>(lineSize) * height;
}

} // namespace

ZTVideoRender::ZTVideoRender(Target target)
    : m_target(target), m_functions(nullptr), m_texY(nullptr), m_texU(nullptr), m_texV(nullptr), m_modelMatrixLocation(-1),
      m_viewMatrixLocation(-1), m_projectMatrixLocation(-1), m_vertexLocation(-1), m_texCoordLocation(-1),
      m_pixFmt(0), m_texturesReady(false), m_frameUploaded(false), m_textureWidth(0), m_textureHeight(0),
      m_displayWidth(0), m_pictureHeight(0), m_viewportWidth(0), m_viewportHeight(0), m_texCoordRight(1.0f),
      m_texCoordTop(1.0f), m_textureAllocations(0)
{
    qWarning("ZTVideoRender::ZTVideoRender");
}

ZTVideoRender::~ZTVideoRender()
{
    qWarning("ZTVideoRender::~ZTVideoRender");
    // Destroying GL textures needs the context they were made in to be current.
    destroyTextures();
}

void ZTVideoRender::init(const char *vertexSource, const char *fragmentSource)
{
    qWarning("ZTVideoRender::init");
    QOpenGLContext *context = QOpenGLContext::currentContext();
    m_functions = context ? context->functions() : nullptr;
    // With no current context, m_functions stays null and paint and resize skip every GL call.
    if (!m_functions)
        return;
    m_functions->glDepthMask(GL_TRUE);
    m_functions->glEnable(GL_TEXTURE_2D);
    // If either shader fails, the program stays unlinked. Textures and geometry are still made,
    // and paint then only clears.
    if (!m_program.addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource)) {
        qWarning(" add vertex shader file failed.");
    } else if (!m_program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource)) {
        qWarning(" add fragment shader file failed.");
    } else {
        // Attribute locations take effect at link time, so they are bound before link().
        m_program.bindAttributeLocation("qt_Vertex", 0);
        m_program.bindAttributeLocation("texCoord", 1);
        if (m_program.link())
            m_program.bind();
    }
    createTextures();
    // At this point the display sizes are still 0, so quadScale returns 1 and the quad fills the
    // view.
    updateGeometry(0, 0);
}

void ZTVideoRender::resize(int width, int height)
{
    qWarning("ZTVideoRender::resize");
    // The viewport is stored before updateGeometry, because quadScale reads these members.
    m_viewportWidth = width;
    m_viewportHeight = height;
    if (m_functions)
        m_functions->glViewport(0, 0, width, height);
    updateGeometry(width, height);
    m_projectMatrix.setToIdentity();
    // The eye sits 1.001 from the quad and the near plane is at 1, so the quad's ±1 maps to about
    // ±0.999 of the viewport.
    m_projectMatrix.frustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
}

void ZTVideoRender::setFrameSize(int textureWidth, int textureHeight, int displayWidth, int pictureHeight)
{
    m_textureWidth = textureWidth;
    m_textureHeight = textureHeight;
    m_displayWidth = displayWidth;
    m_pictureHeight = pictureHeight;
    // The old textures are destroyed before createTextures overwrites the pointers. Their contents
    // are lost, so a new upload is needed.
    destroyTextures();
    createTextures();
    // Chroma planes round up: an odd picture keeps its last column and row.
    // The luma texture then gets an unused column or row, so that one
    // texture coordinate finds a luma sample and the chroma sample it belongs
    // to; the quad shows only the picture's part.
    const int chromaWidth = ZTVideoPlanes::chromaSize(textureWidth);
    const int chromaHeight = ZTVideoPlanes::chromaSize(textureHeight);
    allocatePlane(m_texY, 2 * chromaWidth, 2 * chromaHeight);
    allocatePlane(m_texU, chromaWidth, chromaHeight);
    allocatePlane(m_texV, chromaWidth, chromaHeight);
    // This keeps the unused padding column from being sampled. With a chroma width of 321 for a
    // 641-wide picture, right is 641/642 ≈ 0.9984. A zero width keeps 1.0.
    m_texCoordRight = chromaWidth > 0 ? static_cast<float>(textureWidth) / static_cast<float>(2 * chromaWidth) : 1.0f;
    m_texCoordTop = chromaHeight > 0 ? static_cast<float>(textureHeight) / static_cast<float>(2 * chromaHeight) : 1.0f;
    // Counts every resize of the textures; the count is only read through textureAllocations().
    ++m_textureAllocations;
    // This is set even if allocatePlane allocated nothing. uploadable is what stops reads from
    // textures without storage.
    m_texturesReady = true;
    // The geometry depends on the new display size and the new texture coordinates.
    updateGeometry(m_viewportWidth, m_viewportHeight);
}

bool ZTVideoRender::uploadable(const ZTVideoPlanes &planes) const
{
    const int chromaWidth = ZTVideoPlanes::chromaSize(m_textureWidth);
    const int chromaHeight = ZTVideoPlanes::chromaSize(m_textureHeight);
    // Luma is checked against the picture size; chroma is checked against the rounded-up chroma
    // size.
    return planeFits(m_texY, planes.plane[0], planes.lineSize[0], m_textureWidth, m_textureHeight) &&
           planeFits(m_texU, planes.plane[1], planes.lineSize[1], chromaWidth, chromaHeight) &&
           planeFits(m_texV, planes.plane[2], planes.lineSize[2], chromaWidth, chromaHeight);
}

void ZTVideoRender::uploadFrame(const ZTVideoPlanes &planes)
{
    // Only the zero-size case and a failed fit check reset this flag. The empty-plane returns
    // below leave it as it is.
    m_frameUploaded = true;
    // A zero line size or height means there is no picture, and paint then draws nothing.
    if (planes.lineSize[0] == 0 || planes.lineSize[1] == 0 || planes.lineSize[2] == 0 || planes.height == 0) {
        m_frameUploaded = false;
        return;
    }
    if (planes.plane[0].isEmpty()) {
        qWarning("y array is empty");
        return;
    }
    if (planes.plane[1].isEmpty()) {
        qWarning("u array is empty");
        return;
    }
    if (planes.plane[2].isEmpty()) {
        qWarning("v array is empty");
        return;
    }
    // Textures that could not be made, or planes that do not cover them,
    // must not be read past their end: show nothing instead.
    if (!uploadable(planes)) {
        m_frameUploaded = false;
        return;
    }
    const int chromaWidth = ZTVideoPlanes::chromaSize(m_textureWidth);
    const int chromaHeight = ZTVideoPlanes::chromaSize(m_textureHeight);
    // The upload covers the picture's own width and height, not the allocated padded luma size.
    uploadPlane(m_texY, planes.plane[0], m_textureWidth, m_textureHeight, planes.lineSize[0], planes.height);
    uploadPlane(m_texU, planes.plane[1], chromaWidth, chromaHeight, planes.lineSize[1], planes.height);
    uploadPlane(m_texV, planes.plane[2], chromaWidth, chromaHeight, planes.lineSize[2], planes.height);
}

void ZTVideoRender::synchronize(ZTVideoPicture &picture)
{
    // A renderer made after the picture arrived (Qt Quick recreates it with
    // its scene graph) has not sized its textures for it yet.
    const bool sized = m_texturesReady && m_textureWidth == picture.frameWidth() &&
                       m_textureHeight == picture.frameHeight() && m_displayWidth == picture.displayWidth() &&
                       m_pictureHeight == picture.pictureHeight();
    // Textures are resized when the picture reports new geometry, or when there is a frame and
    // this renderer's sizes differ from it. The flag is cleared afterwards so the next call does
    // not recreate them.
    if (picture.geometryChanged() || (picture.frame() && !sized)) {
        setFrameSize(picture.frameWidth(), picture.frameHeight(), picture.displayWidth(), picture.pictureHeight());
        picture.clearGeometryChanged();
    }
    // The upload comes after any resize above, so the planes meet textures of the right size.
    uploadFrame(ZTVideoPlanes::copyOf(picture.frame()));
}

void ZTVideoRender::paint()
{
    if (!m_functions)
        return;
    QOpenGLFunctions *gl = m_functions;
    gl->glDepthMask(GL_TRUE);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The clear always happens, so with no picture the view is transparent black.
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a linked program there is nothing to draw with.
    if (!m_texturesReady || !m_frameUploaded || !m_program.isLinked())
        return;

    m_program.bind();
    // Locations are looked up again on every paint, which follows whatever program is linked.
    m_modelMatrixLocation = m_program.uniformLocation("u_modelMatrix");
    m_viewMatrixLocation = m_program.uniformLocation("u_viewMatrix");
    m_projectMatrixLocation = m_program.uniformLocation("u_projectMatrix");
    m_vertexLocation = m_program.attributeLocation("qt_Vertex");
    m_texCoordLocation = m_program.attributeLocation("texCoord");

    // The vertices are client-side arrays: no buffer object may be bound.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_program.enableAttributeArray(m_vertexLocation);
    m_program.enableAttributeArray(m_texCoordLocation);
    // These client-side pointers read m_vertices and m_texCoords, which must not change until
    // glDrawArrays has run.
    m_program.setAttributeArray(m_vertexLocation, m_vertices.constData());
    m_program.setAttributeArray(m_texCoordLocation, m_texCoords.constData());
    m_program.setUniformValue(m_modelMatrixLocation, m_modelMatrix);
    m_program.setUniformValue(m_viewMatrixLocation, m_viewMatrix);
    m_program.setUniformValue(m_projectMatrixLocation, m_projectMatrix);
    m_program.setUniformValue("pixFmt", m_pixFmt);

    // Texture units 0, 1 and 2 correspond to the sampler values set just below.
    m_texY->bind(0);
    m_texU->bind(1);
    m_texV->bind(2);
    m_program.setUniformValue("tex_y", 0);
    m_program.setUniformValue("tex_u", 1);
    m_program.setUniformValue("tex_v", 2);
    // The four corners in fan order make two triangles that cover the quad.
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

    // Leaves the attributes disabled and the program released for whatever draws next in this
    // context.
    m_program.disableAttributeArray(m_vertexLocation);
    m_program.disableAttributeArray(m_texCoordLocation);
    m_program.release();
}

void ZTVideoRender::createTextures()
{
    // This replaces the pointers outright; setFrameSize destroys the old textures before calling
    // it.
    m_texY = newPlaneTexture();
    m_texU = newPlaneTexture();
    m_texV = newPlaneTexture();
}

void ZTVideoRender::destroyTextures()
{
    destroyTexture(m_texY);
    destroyTexture(m_texU);
    destroyTexture(m_texV);
}

ZTVideoRender::QuadScale ZTVideoRender::quadScale(int displayWidth, int pictureHeight, int viewportWidth,
                                                  int viewportHeight, int width, int height)
{
    QuadScale scale{1.0f, 1.0f};
    const bool sameSize = displayWidth == width && pictureHeight == height;
    // Scale 1 is used when the picture already matches the given size, and a zero size would
    // divide by zero.
    if (sameSize || displayWidth == 0 || pictureHeight == 0 || viewportWidth == 0 || viewportHeight == 0)
        return scale;
    const float pictureAspect = static_cast<float>(displayWidth) / static_cast<float>(pictureHeight);
    const float viewportAspect = static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
    // A wider picture keeps full width and shrinks in height. Example: 1920x1080 in an 800x800
    // viewport gives sy = 1080/1920 × 800/800 = 0.5625. Otherwise height stays full: 720x1280 in
    // 800x600 gives sx = 600 × 0.5625 / 800 ≈ 0.42.
    if (pictureAspect > viewportAspect)
        scale.sy = static_cast<float>(pictureHeight) / static_cast<float>(displayWidth) *
                   static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
    else
        scale.sx = static_cast<float>(viewportHeight) * pictureAspect / static_cast<float>(viewportWidth);
    return scale;
}

void ZTVideoRender::updateGeometry(int width, int height)
{
    const QuadScale scale =
        quadScale(m_displayWidth, m_pictureHeight, m_viewportWidth, m_viewportHeight, width, height);
    const float sx = scale.sx;
    const float sy = scale.sy;
    // The corners run top-left, top-right, bottom-right, bottom-left, which is the order
    // GL_TRIANGLE_FAN needs.
    m_vertices = {QVector3D(-sx, sy, 0.0f), QVector3D(sx, sy, 0.0f), QVector3D(sx, -sy, 0.0f),
                  QVector3D(-sx, -sy, 0.0f)};
    // The texture's first row is the picture's top row.
    const float right = m_texCoordRight;
    // Texture row 0 is at t = 0. For the widget target, the top vertices take t = 0; for the Quick
    // framebuffer they take m_texCoordTop, which flips the image so it comes out upright.
    const float upper = m_target == Target::QuickFramebuffer ? m_texCoordTop : 0.0f;
    const float lower = m_target == Target::QuickFramebuffer ? 0.0f : m_texCoordTop;
    m_texCoords = {QVector2D(0.0f, upper), QVector2D(right, upper), QVector2D(right, lower), QVector2D(0.0f, lower)};
    m_viewMatrix.setToIdentity();
    // The eye is on the +z axis looking toward -z with +y up, which is what the frustum set in
    // resize assumes.
    m_viewMatrix.lookAt(QVector3D(0.0f, 0.0f, 1.001f), QVector3D(0.0f, 0.0f, -5.0f), QVector3D(0.0f, 1.0f, 0.0f));
    m_modelMatrix.setToIdentity();
}

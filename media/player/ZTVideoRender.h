#pragma once

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

class QOpenGLFunctions;
class QOpenGLTexture;
class ZTVideoPicture;
class ZTVideoPlanes;

// Draws a planar YUV picture with OpenGL: three single-channel textures,
// a shader that turns them into RGB, and one quad sized so the picture
// keeps its display aspect ratio inside the viewport (the rest stays the
// clear colour). Every call needs the same OpenGL context current.
class ZTVideoRender {
public:
    struct QuadScale {
        float sx;
        float sy;
    };

    // Where the drawing ends up. Qt Quick's framebuffer item shows its
    // framebuffer's first row at the top, a QOpenGLWidget at the bottom; the
    // picture is drawn so that it comes out upright in either.
    enum class Target { QuickFramebuffer, Widget };

    static const char VertexShaderSource[];
    static const char FragmentShaderSource[];

    explicit ZTVideoRender(Target target = Target::QuickFramebuffer);
    ~ZTVideoRender();

    // Compiles the shaders (other sources only for checking the failure
    // paths) and creates the textures.
    void init(const char *vertexSource = VertexShaderSource, const char *fragmentSource = FragmentShaderSource);
    void resize(int width, int height);
    // Recreates the textures for a picture of this texture size (the luma
    // plane's) and aspect (display width : picture height).
    void setFrameSize(int textureWidth, int textureHeight, int displayWidth, int pictureHeight);
    void uploadFrame(const ZTVideoPlanes &planes);
    void paint();
    // Brings the textures to the output's current picture: new geometry when
    // it changed, then the picture's planes (cleared when there is none).
    void synchronize(ZTVideoPicture &picture);

    // Half extents of the quad for a picture of displayWidth x pictureHeight
    // in a viewport; width x height is the size the geometry is made for.
    static QuadScale quadScale(int displayWidth, int pictureHeight, int viewportWidth, int viewportHeight, int width,
                               int height);

    // For diagnostics and tests.
    int textureAllocations() const { return m_textureAllocations; }
    bool programLinked() const { return m_program.isLinked(); }
    const QVector<QVector3D> &vertices() const { return m_vertices; }

private:
    ZTVideoRender(const ZTVideoRender &) = delete;
    ZTVideoRender &operator=(const ZTVideoRender &) = delete;

    void createTextures();
    void destroyTextures();
    void updateGeometry(int width, int height);
    bool uploadable(const ZTVideoPlanes &planes) const;

    const Target m_target;
    QOpenGLFunctions *m_functions;
    QOpenGLShaderProgram m_program;
    QOpenGLTexture *m_texY;
    QOpenGLTexture *m_texU;
    QOpenGLTexture *m_texV;
    QVector<QVector3D> m_vertices;
    QVector<QVector2D> m_texCoords;
    int m_modelMatrixLocation;
    int m_viewMatrixLocation;
    int m_projectMatrixLocation;
    int m_vertexLocation;
    int m_texCoordLocation;
    QMatrix4x4 m_modelMatrix;
    QMatrix4x4 m_viewMatrix;
    QMatrix4x4 m_projectMatrix;
    int m_pixFmt;
    bool m_texturesReady;
    bool m_frameUploaded;
    int m_textureWidth;
    int m_textureHeight;
    int m_displayWidth;
    int m_pictureHeight;
    int m_viewportWidth;
    int m_viewportHeight;
    // How much of the luma texture the picture covers (less than 1 when an
    // odd size was rounded up).
    float m_texCoordRight;
    float m_texCoordTop;
    int m_textureAllocations;
};

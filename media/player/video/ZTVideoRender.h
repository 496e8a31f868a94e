#pragma once

#include "ZTDisplayOrientation.h"
#include "ZTPictureConverter.h"
#include "ZTPictureLayout.h"
#include "ZTPictureScaler.h"
#include "ZTRef.h"

#include <QOpenGLShaderProgram>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>

class QMatrix4x4;
class QOpenGLFunctions;
class ZTVideoFrame;
class ZTVideoPicture;

// Draws a decoded picture with OpenGL: its planes in textures of their own
// depth, a shader that turns them into RGB with the picture's colour
// description (bilinear samples, chroma at its own siting), and one quad
// that shows the picture upright at its display aspect ratio inside the
// viewport (the rest stays the clear colour). Every call needs the same
// OpenGL context current.
//
// A picture is uploaded once, at the first paint after it arrived; resizes
// and repaints reuse the textures. On a software rasteriser a
// standard-dynamic-range picture is instead scaled and converted to RGB on
// the CPU at the size it is shown at, and drawn one texel per pixel: the
// shader's samples of full-size planes at every screen pixel cost several
// times more there. A resize then converts the shown picture again.
class ZTVideoRender {
public:
    // Where the drawing ends up. Qt Quick's framebuffer item shows its
    // framebuffer's first row at the top, a QOpenGLWidget at the bottom; the
    // picture is drawn so that it comes out upright in either. In a Qt Quick
    // scene the picture is drawn straight into the window's pass, through
    // the matrix given to paintInScene.
    enum class Target { QuickFramebuffer, Widget, Scene };

    static const char VertexShaderSource[];
    static const char FragmentShaderSource[];

    explicit ZTVideoRender(Target target = Target::QuickFramebuffer);
    ~ZTVideoRender();

    // Compiles the shaders (other sources only for checking the failure
    // paths) and reads what the context offers.
    void init(const char *vertexSource = VertexShaderSource, const char *fragmentSource = FragmentShaderSource);
    void resize(int width, int height);
    // Takes the output's current picture when it is a new one (a reference
    // is kept until it is uploaded). Cheap: the GUI thread may be waiting.
    void synchronize(ZTVideoPicture &picture);
    // Uploads a picture taken since the last paint, then clears the
    // viewport and draws.
    void paint();
    // Uploads a picture taken since the last paint, then draws only the
    // picture into what is bound, without touching the viewport: the
    // viewport's normalised coordinates (y up) are taken to the target by
    // viewportToScene. For drawing inside a scene that owns the pass.
    void paintInScene(const QMatrix4x4 &viewportToScene);

    // Where a picture of displayWidth x displayHeight lands in a viewport:
    // as large as fits with its aspect kept, centred, on whole pixels (in
    // viewport pixels, y down). Empty without a picture or viewport.
    static QRectF pictureRect(int displayWidth, int displayHeight, int viewportWidth, int viewportHeight);

    // Pretends the context has no 16-bit textures, so deep pictures take the
    // 8-bit conversion; for tests of that path.
    void setSixteenBitTexturesAllowed(bool allowed) { m_sixteenBitAllowed = allowed; }
    // Whether pictures may be scaled on the CPU where the rasteriser is
    // software; off, every picture takes the shader. For tests of both.
    void setCpuScalingAllowed(bool allowed) { m_cpuScalingAllowed = allowed; }

    // For diagnostics and tests.
    int textureAllocations() const { return m_textureAllocations; }
    int uploads() const { return m_uploads; }
    bool programLinked() const { return !m_programsBroken; }
    bool sixteenBitTextures() const { return m_sixteenBit && m_sixteenBitAllowed; }
    // Whether the context rasterises in software (llvmpipe and kin).
    bool softwareRasteriser() const { return m_softwareRasteriser; }
    // Whether the shown picture went through the CPU scaler.
    bool showsScaledPicture() const { return m_scaledShown; }

private:
    ZTVideoRender(const ZTVideoRender &) = delete;
    ZTVideoRender &operator=(const ZTVideoRender &) = delete;

    struct TextureFormat {
        int internalFormat;
        int format;
        int type;
    };

    // Uploads the pending picture; a new one counts in uploads().
    void upload(bool newPicture = true);
    // After a resize, the scaled picture at its new size.
    void rescale();
    void drawPicture(const QMatrix4x4 &matrix);
    bool uploadPicture(const AVFrame *picture, const ZTPictureLayout &layout);
    void allocateTextures(const ZTPictureLayout &layout, int width, int height);
    void uploadPlane(int texture, const AVFrame *picture, const ZTPictureLayout &layout);
    // The shown picture through the CPU scaler at the size it is shown at;
    // false when it cannot be.
    bool uploadScaled();
    // That size in the picture's stored orientation; empty before a resize.
    QSize scaledSize() const;
    void destroyTextures();
    TextureFormat textureFormat(const ZTPictureLayout &layout, int texture) const;
    void setColour(const AVFrame *picture, const ZTPictureLayout &layout);
    void updateGeometry();
    // The linked program of a variant (transfer * 2 + two textures), made on
    // first use; null when it does not build.
    QOpenGLShaderProgram *program(int variant, bool logFailures);

    // Used on one thread at a time: the one with the OpenGL context current.
    const Target m_target;
    QOpenGLFunctions *m_functions;
    const char *m_vertexSource;
    const char *m_fragmentSource;
    std::map<int, std::unique_ptr<QOpenGLShaderProgram>> m_programs;
    // The plain program did not build: no other one is tried.
    bool m_programsBroken;
    // What the context offers: single- and two-channel textures (else
    // luminance ones), 16-bit normalised ones, row lengths for uploads.
    bool m_redTextures;
    bool m_sixteenBit;
    bool m_sixteenBitAllowed;
    bool m_rowLength;
    bool m_softwareRasteriser;
    bool m_cpuScalingAllowed;

    // The picture waiting for its upload, and the serial of the last one taken.
    ZTRef<ZTVideoFrame> m_pending;
    bool m_uploadPending;
    uint64_t m_takenSerial;
    bool m_hasTaken;

    unsigned int m_textures[3];
    ZTPictureLayout m_textureLayout;
    QSize m_textureSize;
    ZTPictureConverter m_converter;
    ZTPictureScaler m_scaler;
    // The picture the scaled texture shows, kept to scale it again on a
    // resize; null when the shader path shows the picture.
    ZTRef<ZTVideoFrame> m_scaledFrame;
    bool m_scaledShown;
    // Names in m_textures that are allocated.
    int m_allocatedTextures;
    bool m_pictureReady;

    // Drawing state of the uploaded picture.
    float m_colourMatrix[9];
    float m_colourOffset[3];
    int m_variant;
    float m_peak;
    float m_lumaMap[4];
    float m_chromaMap[4];
    float m_crPick[4];
    int m_textureCount;
    ZTDisplayOrientation m_orientation;
    int m_displayWidth;
    int m_displayHeight;
    int m_viewportWidth;
    int m_viewportHeight;
    float m_vertices[8];
    float m_texCoords[8];

    int m_textureAllocations;
    int m_uploads;
};

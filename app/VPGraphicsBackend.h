#pragma once

#include <QProcessEnvironment>
#include <QString>

// Which renderer draws the windows. Where OpenGL would only be emulated on
// the CPU (Mesa's llvmpipe on a machine without a GPU), Qt Quick's own
// software renderer paints them instead: it repaints only what changed
// (the picture, not the controls around it), and it leaves out a shader
// compiler that costs start-up time and memory.
class VPGraphicsBackend {
public:
    enum class Kind { OpenGL, Software };

    // From the environment and the machine's devices:
    // - QT_QUICK_BACKEND names a renderer: "software" is taken, any other
    //   keeps OpenGL;
    // - LIBGL_ALWAYS_SOFTWARE set to a true value asks for software;
    // - otherwise OpenGL only with a GPU under devices: a DRM render node
    //   (dri/renderD*) the user may open, or NVIDIA's nvidia0.
    static Kind choose(const QProcessEnvironment &environment, const QString &devices = QStringLiteral("/dev"));
    // The name logged for a choice.
    static QString nameOf(Kind kind);
};

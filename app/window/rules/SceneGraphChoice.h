#pragma once

#include <string>

namespace sorvi::window {

// How the window's scene is drawn: Qt Quick's default (the graphics card through OpenGL or
// Vulkan) or its software renderer, which paints only the parts of the window that changed.
enum class SceneGraph { QtDefault, Software };

// What the start of the application knows about the machine's drawing before any window exists.
struct GraphicsFacts {
    // QT_QUICK_BACKEND or QSG_RHI_BACKEND, as the environment gives them (empty when unset).
    std::string quickBackend;
    std::string rhiBackend;
    // LIBGL_ALWAYS_SOFTWARE (empty when unset).
    std::string alwaysSoftwareOpenGL;
    // Whether the kernel offers a graphics render node (/dev/dri/renderD*): without one no
    // graphics card driver is present, and OpenGL is a software rasterizer on the processor.
    bool hasRenderNode = false;
};

// The scene graph for these facts. A backend named in the environment is the person's choice
// and stands. Otherwise a machine without a render node, or one told to draw OpenGL in software,
// gets Qt Quick's software renderer: a software rasterizer (llvmpipe) redraws the whole window
// on every frame with several threads and loads a compiler, where the software renderer
// repaints only what changed, on one thread.
[[nodiscard]] SceneGraph sceneGraphFor(const GraphicsFacts& facts);

}  // namespace sorvi::window

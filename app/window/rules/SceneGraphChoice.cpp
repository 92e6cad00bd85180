#include "app/window/rules/SceneGraphChoice.h"

namespace sorvi::window {

namespace {

// Mesa reads LIBGL_ALWAYS_SOFTWARE as on for any value but an empty one, "0" or "false".
bool switchedOn(const std::string& value) { return !value.empty() && value != "0" && value != "false"; }

}  // namespace

SceneGraph sceneGraphFor(const GraphicsFacts& facts) {
    if (!facts.quickBackend.empty() || !facts.rhiBackend.empty()) return SceneGraph::QtDefault;
    if (switchedOn(facts.alwaysSoftwareOpenGL) || !facts.hasRenderNode) return SceneGraph::Software;
    return SceneGraph::QtDefault;
}

}  // namespace sorvi::window

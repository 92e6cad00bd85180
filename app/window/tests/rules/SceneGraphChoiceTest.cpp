/*
 * Checks, row by row, when the window keeps Qt's default scene graph and when it falls back to the
 * software one.
 */
#include "app/window/rules/SceneGraphChoice.h"

#include <gtest/gtest.h>

namespace sorvi::window {
namespace {

TEST(SceneGraphChoiceTest, SoftwareWithoutAGraphicsDriverUnlessTheEnvironmentNamesABackend) {
    struct Case {
        const char* name;
        const char* quickBackend;
        const char* rhiBackend;
        const char* alwaysSoftwareOpenGL;
        bool hasRenderNode;
        SceneGraph expected;
    };
    // The rows fix an order of precedence. A named Qt Quick backend or graphics API wins, so the
    // last row keeps Qt's default despite the "1" and the missing render node. After that,
    // software OpenGL and a missing render node each lead to Software on their own, with "0" and
    // "false" counting as off.
    const Case cases[] = {
        {"a graphics card", "", "", "", true, SceneGraph::QtDefault},
        {"no render node: OpenGL would be llvmpipe", "", "", "", false, SceneGraph::Software},
        {"told to draw OpenGL in software", "", "", "1", true, SceneGraph::Software},
        {"software OpenGL switched off by 0", "", "", "0", true, SceneGraph::QtDefault},
        {"software OpenGL switched off by false", "", "", "false", true, SceneGraph::QtDefault},
        {"the person's Qt Quick backend stands", "rhi", "", "", false, SceneGraph::QtDefault},
        {"the person's graphics API stands", "", "opengl", "1", false, SceneGraph::QtDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsFacts facts;
        facts.quickBackend = c.quickBackend;
        facts.rhiBackend = c.rhiBackend;
        facts.alwaysSoftwareOpenGL = c.alwaysSoftwareOpenGL;
        facts.hasRenderNode = c.hasRenderNode;
        EXPECT_EQ(sceneGraphFor(facts), c.expected);
    }
}

}  // namespace
}  // namespace sorvi::window

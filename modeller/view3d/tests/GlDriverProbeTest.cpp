// The GL driver's name and version go to the run log on two lines.

#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/view3d/SingleScanWindow.h"

#include <gtest/gtest.h>

namespace {

class GlDriverProbe : public EntityTest {};

TEST_F(GlDriverProbe, TheRendererAndTheVersionAreLoggedOnTwoLines)
{
    logGlDriver("llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6");
    const std::string log = runLogText();
    EXPECT_NE(log.find("GL_RENDERER: llvmpipe (LLVM 15.0.6, 256 bits)\nGL_VERSION: 4.5 (Compatibility Profile) Mesa 22.3.6\n"),
              std::string::npos)
        << log;
    const std::size_t renderer = log.find("GL_RENDERER: ");
    const std::size_t version = log.find("\nGL_VERSION: ");
    ASSERT_NE(renderer, std::string::npos) << log;
    ASSERT_NE(version, std::string::npos) << log;
    EXPECT_LT(renderer, version);
    // The text searched for above starts with the newline, so version is the position of that
    // newline. It must be the first one after the renderer's label, which means that no other line
    // comes between the two.
    EXPECT_EQ(log.find('\n', renderer), version);
}

TEST_F(GlDriverProbe, AMissingTextIsLoggedAsUnavailable)
{
    // Null is accepted for either text; each line is still written, with "unavailable" in place of
    // the text.
    logGlDriver(nullptr, nullptr);
    EXPECT_NE(runLogText().find("GL_RENDERER: unavailable\nGL_VERSION: unavailable\n"), std::string::npos);
}

}  // namespace

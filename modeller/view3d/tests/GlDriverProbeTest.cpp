// The start-up probe of the GL driver writes what it found to the run log.

#include "modeller/entities/tests/EntityFixture.h"
#include "modeller/view3d/SingleScanWindow.h"


#include <gtest/gtest.h>

namespace {

class GlDriverProbe : public EntityTest {};

TEST_F(GlDriverProbe, TheRendererAndTheVersionAreLoggedOnTwoLines)
{
    application();
    probeGlDriver();
    const std::string log = runLogText();
    const std::size_t renderer = log.find("GL_RENDERER: ");
    const std::size_t version = log.find("\nGL_VERSION: ");
    ASSERT_NE(renderer, std::string::npos) << log;
    ASSERT_NE(version, std::string::npos) << log;
    EXPECT_LT(renderer, version);
    EXPECT_EQ(log.find('\n', renderer), version);
}

}  // namespace

#pragma once
// Entity tests that draw: one GL context for the suite on the run's X
// display; without a display or a context each case is skipped.

#include "EntityFixture.h"

#include "tests/support/OffscreenGlContext.h"

#include <cstdlib>

class EntityGlTest : public EntityTest {
public:
    static void SetUpTestSuite() { ready = OffscreenGlContext::open("model_tests"); }
    static void TearDownTestSuite()
    {
        OffscreenGlContext::close();
        ready = false;
    }
    void SetUp() override
    {
        EntityTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        if (!ready)
            GTEST_SKIP() << "no GL context";
    }

private:
    static inline bool ready = false;
};

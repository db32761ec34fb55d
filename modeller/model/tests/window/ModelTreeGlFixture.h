#pragma once
// Model-tree tests that draw: one GL context for the suite on the run's X
// display (with the widget application the other tests of the program use);
// without a display or a context each case is skipped.

#include "ModelTreeFixture.h"

#include "tests/support/OffscreenGlContext.h"

#include <cstdlib>

class ModelTreeGlTest : public ModelTreeTest {
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY")) testApplication();
        ready = OffscreenGlContext::open("model_tests");
    }
    static void TearDownTestSuite()
    {
        OffscreenGlContext::close();
        ready = false;
    }
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        if (!ready) GTEST_SKIP() << "no GL context";
    }
    static inline bool ready = false;
};

// An X server started for a test run resets itself when its last client
// disconnects (Xvfb does unless it is given -noreset, and xvfb-run starts it
// without), and a client that connects while it resets is refused: Qt's xcb
// platform then aborts with "could not connect to display". A test that
// starts the program, ends it and starts it again in one process would be
// that client. So the process holds one connection of its own from before
// its first test to after its last: the server always has a client while
// the program's application objects come and go, however the server was
// started.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

class HeldDisplay : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            return;  // the tests that need a display say so themselves
        // The last program of another test may have just left the server
        // resetting: it accepts clients again once the reset is over.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            connection = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(connection) == 0)
                return;
            xcb_disconnect(connection);
            connection = nullptr;
            if (std::chrono::steady_clock::now() > giveUp) {
                std::cerr << "could not connect to the X display " << display << std::endl;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void TearDown() override
    {
        if (connection != nullptr)
            xcb_disconnect(connection);
        connection = nullptr;
    }

private:
    xcb_connection_t* connection = nullptr;
};

// Set up before the first test of the process and torn down after the
// last; not while the tests are only listed.
[[maybe_unused]] ::testing::Environment* const heldDisplay =
    ::testing::AddGlobalTestEnvironment(new HeldDisplay);

}  // namespace

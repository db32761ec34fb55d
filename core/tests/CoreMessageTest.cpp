/*
 * Checks printf-style formatting into one shared buffer. The returned pointer is valid text only
 * until the next call, so a result that must last has to be copied.
 */
#include "CoreMessage.h"

#include <gtest/gtest.h>

#include <string>

TEST(CoreMessage, FormatsIntoTheSharedBuffer)
{
    const char* first = formatCoreMessage("%s ==> %d lines, %.2f%%", "readScan", 12, 99.5);
    EXPECT_STREQ("readScan ==> 12 lines, 99.50%", first);
    const char* second = formatCoreMessage("again");
    EXPECT_EQ(first, second);  // one buffer, overwritten
    EXPECT_STREQ("again", first);
}

TEST(CoreMessage, LongMessagesAreCutToTheBuffer)
{
    const std::string big(5000, 'x');
    const std::string result = formatCoreMessage("%s", big.c_str());
    EXPECT_EQ(coreMessageBufferSize - 1, result.size());
    EXPECT_EQ(std::string(coreMessageBufferSize - 1, 'x'), result);
}

TEST(CoreMessage, PreviousMessageMayBeAnArgument)
{
    formatCoreMessage("inner %d", 1);
    // This points into the buffer the next call writes, so the argument must be read before its
    // text is overwritten.
    const char* previous = formatCoreMessage("inner %d", 2);
    EXPECT_STREQ("outer: inner 2", formatCoreMessage("outer: %s", previous));
}

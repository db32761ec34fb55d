/*
 * Sends each message to the box in force: an entry set here wins, then the one in shellToolkit(),
 * then a plain print that answers 1. The choice is made anew at every call, so a toolkit filled in
 * later is picked up without reinstalling anything. The text entry and the button entry are
 * independent: replacing one leaves the other alone.
 */
#include "MessageBox.h"

#include "ShellToolkit.h"

#include "RunLog.h"

#include <cstdio>

namespace {

// Without the widget part there is nobody to ask: the text goes to standard
// output and the answer is OK.
int printedMessage(const char* text, int)
{
    std::printf("%s\n", text);
    return 1;
}

int printedMessageWithButtons(const char* text, const char*, const char*, const char*, int)
{
    std::printf("%s\n", text);
    return 1;
}

// Null while the toolkit's box answers.
MessageBoxEntry currentEntry = nullptr;
MessageWithButtonsEntry currentButtonsEntry = nullptr;

MessageBoxEntry toolkitEntry()
{
    const MessageBoxEntry toolkit = shellToolkit().messageBox;
    return toolkit ? toolkit : printedMessage;
}

MessageWithButtonsEntry toolkitButtonsEntry()
{
    const MessageWithButtonsEntry toolkit = shellToolkit().messageWithButtons;
    return toolkit ? toolkit : printedMessageWithButtons;
}

}  // namespace

MessageBoxEntry setMessageBoxEntry(MessageBoxEntry entry)
{
    // Never null: with no entry of our own, the toolkit's or the printing function is answered.
    // Passing that answer back later pins that function, while passing null goes back to following
    // the toolkit.
    const MessageBoxEntry previous = currentEntry ? currentEntry : toolkitEntry();
    currentEntry = entry;
    return previous;
}

MessageWithButtonsEntry setMessageWithButtonsEntry(MessageWithButtonsEntry entry)
{
    const MessageWithButtonsEntry previous = currentButtonsEntry ? currentButtonsEntry : toolkitButtonsEntry();
    currentButtonsEntry = entry;
    return previous;
}

int showMessage(const char* text, int kind)
{
    const MessageBoxEntry entry = currentEntry ? currentEntry : toolkitEntry();
    return entry(text ? text : "", kind);
}

int showMessageString(const std::string& text, int kind) { return showMessage(text.c_str(), kind); }

int showMessageWithButtons(const char* text, const char* label1, const char* label2, const char* label3, int kind)
{
    const MessageWithButtonsEntry entry = currentButtonsEntry ? currentButtonsEntry : toolkitButtonsEntry();
    // A null text becomes an empty one before any entry sees it; null labels are passed on as they
    // are, so an entry must cope with them.
    return entry(text ? text : "", label1, label2, label3, kind);
}

int reportOutOfMemory()
{
    // Formed on the stack, without a heap allocation of its own while memory is short; anything
    // beyond 127 characters is cut off.
    char text[128];
    std::snprintf(text, sizeof text, "%s needs more memory!", programDisplayName);
    showMessage(text, 0);
    return 1;
}

/*
 * Keeps the latest command calls as text in one shared queue. Both traceCommand forms build their
 * text and hand it to note, and takeCommandTrace copies the queue out and empties it.
 */
#include "CommandTrace.h"

#include <cstddef>
#include <deque>

namespace {

// A long session traces the same entries again and again: keep only the latest.
constexpr std::size_t keptCalls = 16;
std::deque<std::string> calls;

void note(std::string call)
{
    // The 17th call pushes out the first, so the queue never exceeds keptCalls.
    if (calls.size() == keptCalls)
        calls.pop_front();
    calls.push_back(std::move(call));
}

}  // namespace

void traceCommand(const char* entry, std::initializer_list<long long> arguments)
{
    std::string call = entry;
    call += '(';
    // Empty before the first argument: 1 and 2 give "entry(1, 2)", no arguments give "entry()".
    const char* separator = "";
    for (long long argument : arguments) {
        call += separator;
        call += std::to_string(argument);
        separator = ", ";
    }
    call += ')';
    note(std::move(call));
}

void traceCommand(const char* entry, const std::string& text) { note(std::string(entry) + "(" + text + ")"); }

std::vector<std::string> takeCommandTrace()
{
    std::vector<std::string> taken(calls.begin(), calls.end());
    calls.clear();
    return taken;
}

// A counter that two threads bump with no lock: a data race on purpose. The
// thread-sanitizer build runs it and expects the sanitizer to report the
// race with this file's function on both stacks, which shows that the
// sanitizer's suppressions hide no race in the project's own code.
#include <thread>

namespace {

// Not inlined into the threads' lambdas, so that it is a frame of its own on
// both stacks of the report.
[[gnu::noinline]] void bumpUnguarded(int& counter, int times)
{
    for (int i = 0; i < times; ++i)
        counter = counter + 1;
}

}  // namespace

int main()
{
    int counter = 0;
    std::thread first([&counter] { bumpUnguarded(counter, 100000); });
    std::thread second([&counter] { bumpUnguarded(counter, 100000); });
    first.join();
    second.join();
    // The sum depends on the interleaving; printing it keeps the loops.
    return counter > 0 ? 0 : 1;
}

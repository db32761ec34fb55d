// clone() for the thread-sanitizer build of the programs that start other
// programs through QProcess.
//
// Qt starts a child with clone(CLONE_VM | CLONE_VFORK): the child runs on a
// small stack of its own in the parent's memory, sets up its descriptors and
// calls execve, while the parent waits. The sanitizer runtime's clone
// interceptor treats every clone as a fork - it stops the runtime's threads
// before the call and, in the child, rebuilds the runtime's state as a new
// process's - and the child that shares the parent's memory rebuilds the
// parent's own state under it, which ends the parent at the runtime's check
// in ForkAfter ("CHECK failed: tsan_rtl.cpp:234").
//
// A clone that shares memory goes straight to the C library here, and the
// parent goes on once the child has exec'd (or ended), as after any call
// that blocks. The child runs only Qt's code up to the exec, on the waiting
// thread's runtime state: the calls it makes go from Qt's library straight
// to the C library (Qt's libraries are `called_from_lib:` entries of
// scripts/tsan.supp), each one done before the next, and a child that cannot
// exec ends by returning to clone, which leaves that state as it found it.
// The race on purpose beside this file is checked on a thread that has
// started both kinds of child. Every other clone goes to the runtime's
// interceptor as before.
//
// The runtime defines `clone` as a weak alias of `__interceptor_clone`; this
// strong definition in the program takes its place, so the interceptor is
// reached by its own name, and the C library's clone is the next definition
// after the program's.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, pid_t* parentTid,
                                   void* tls, pid_t* childTid);

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction libcClone()
{
    static const CloneFunction found = [] {
        auto* f = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
        if (!f) {
            std::fprintf(stderr, "clone interposer: the C library's clone was not found: %s\n", dlerror());
            std::abort();
        }
        return f;
    }();
    return found;
}

}  // namespace

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    // The optional arguments are positional: a caller passes those up to the
    // last one its flags use, and only those are read.
    constexpr int parentTidFlags = CLONE_PARENT_SETTID | CLONE_PIDFD;
    constexpr int childTidFlags = CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID;
    const int passed = (flags & childTidFlags) ? 3 : (flags & CLONE_SETTLS) ? 2
                                                 : (flags & parentTidFlags) ? 1
                                                                            : 0;
    pid_t* parentTid = nullptr;
    void* tls = nullptr;
    pid_t* childTid = nullptr;
    std::va_list rest;
    va_start(rest, arg);
    if (passed >= 1)
        parentTid = va_arg(rest, pid_t*);
    if (passed >= 2)
        tls = va_arg(rest, void*);
    if (passed >= 3)
        childTid = va_arg(rest, pid_t*);
    va_end(rest);

    if (flags & CLONE_VM)
        return libcClone()(fn, stack, flags, arg, parentTid, tls, childTid);
    return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}

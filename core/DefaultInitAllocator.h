#pragma once
// An allocator whose vectors leave the elements they grow by
// default-initialised (numbers and pointers unset) instead of zeroed: an
// array that its users write before any read is then first touched where
// it is filled, on the threads that fill it, rather than by one thread
// zeroing it ahead.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    // Named, so that no library's std::allocator rebind is inherited.
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

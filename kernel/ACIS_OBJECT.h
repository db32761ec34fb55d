#pragma once
// Base of everything the kernel allocates: entities and file interfaces get
// their storage through these operators.

#include <cstddef>

class ACIS_OBJECT {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    static void* operator new[](std::size_t size);
    static void operator delete[](void* p) noexcept;
};

#define ACIS_NEW new
#define ACIS_DELETE delete

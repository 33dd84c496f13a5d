/*
 * Replaces malloc, its C relatives, free and every form of operator new and delete with versions
 * that bump a per-thread counter and then forward to glibc's internal entry points. Counting
 * happens only while the thread's armed flag is set. ScopedAllocationCount sets that flag,
 * snapshots the running totals when constructed, and counts() reports the difference, so a test
 * wraps the code it checks in one scope. The destructor restores the previous flag, which lets
 * scopes nest. Each allocating function notes the call before it tries to allocate, so failed and
 * rejected requests are counted too.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <new>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    // Calling these rather than malloc and free keeps the replacements below from calling
    // themselves.
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* pointer, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);
    void __libc_free (void* pointer);
}

namespace
{
// Plain thread-locals of the executable: reading them never allocates.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool armed = false;
// Running totals for this thread; they never decrease, and each scope measures by subtracting a
// snapshot of them.
__attribute__ ((tls_model ("initial-exec"))) thread_local allocationcounter::Counts counted;

inline void note (long allocationcounter::Counts::*field) noexcept
{
    if (armed)
        ++(counted.*field);
}

void* allocateForNew (std::size_t size)
{
    note (&allocationcounter::Counts::newCalls);
    // A zero-byte request becomes one byte, so operator new still returns a usable non-null
    // pointer; on failure bad_alloc is thrown, which the nothrow forms turn into nullptr.
    if (void* p = __libc_malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc ();
}

void* allocateAlignedForNew (std::size_t size, std::align_val_t alignment)
{
    note (&allocationcounter::Counts::newCalls);
    auto a = static_cast<std::size_t> (alignment);
    // Alignments smaller than a pointer are raised to pointer size, e.g. 4 becomes 8 where
    // pointers are 8 bytes.
    if (a < sizeof (void*))
        a = sizeof (void*);
    if (void* p = __libc_memalign (a, size != 0 ? size : 1))
        return p;
    throw std::bad_alloc ();
}

void releaseForDelete (void* pointer) noexcept
{
    // Deleting null returns early and is not counted, matching Counts::deleteCalls; free treats
    // null the same way.
    if (pointer == nullptr)
        return;
    note (&allocationcounter::Counts::deleteCalls);
    __libc_free (pointer);
}
} // namespace

namespace allocationcounter
{
// Snapshots the totals so counts() can subtract them, and remembers the previous flag so an
// enclosing scope stays armed after this one ends.
ScopedAllocationCount::ScopedAllocationCount () noexcept : start (counted), wasArmed (armed)
{
    armed = true;
}

ScopedAllocationCount::~ScopedAllocationCount ()
{
    // Restoring rather than clearing keeps an outer ScopedAllocationCount counting when a nested
    // one is destroyed.
    armed = wasArmed;
}

Counts ScopedAllocationCount::counts () const noexcept
{
    Counts c;
    // Each field is the current total minus the snapshot: with newCalls at 5 at construction and 8
    // now, the scope reports 3.
    c.newCalls = counted.newCalls - start.newCalls;
    c.deleteCalls = counted.deleteCalls - start.deleteCalls;
    c.mallocCalls = counted.mallocCalls - start.mallocCalls;
    c.freeCalls = counted.freeCalls - start.freeCalls;
    return c;
}
} // namespace allocationcounter

// C heap.
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        note (&allocationcounter::Counts::mallocCalls);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        note (&allocationcounter::Counts::mallocCalls);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size) noexcept
    {
        // Every realloc counts as one mallocCalls, whatever the pointer and size.
        note (&allocationcounter::Counts::mallocCalls);
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        note (&allocationcounter::Counts::mallocCalls);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        note (&allocationcounter::Counts::mallocCalls);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        note (&allocationcounter::Counts::mallocCalls);
        // Rejected alignments are still counted. The alignment must be a power of two no smaller
        // than a pointer, so 24 fails because 24 & 23 is 16. *result is left untouched on EINVAL
        // or ENOMEM.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        note (&allocationcounter::Counts::mallocCalls);
        return __libc_memalign (4096, size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        note (&allocationcounter::Counts::mallocCalls);
        // Rounds the size up to a multiple of 4096 by adding 4095 and clearing the low twelve
        // bits: 5000 becomes 8192, and 4096 stays 4096.
        return __libc_memalign (4096, (size + 4095) & ~(std::size_t) 4095);
    }

    void free (void* pointer) noexcept
    {
        if (pointer == nullptr)
            return;
        note (&allocationcounter::Counts::freeCalls);
        __libc_free (pointer);
    }
}

// C++ allocation functions.
void* operator new (std::size_t size)
{
    return allocateForNew (size);
}

void* operator new[] (std::size_t size)
{
    return allocateForNew (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse the throwing path and turn its bad_alloc into nullptr, so they are
    // counted exactly like the throwing ones.
    try
    {
        return allocateForNew (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateForNew (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedForNew (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedForNew (size, alignment);
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedForNew (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedForNew (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Every delete form ignores the size and alignment it is given, because __libc_free releases
// blocks from both __libc_malloc and __libc_memalign.
void operator delete (void* pointer) noexcept
{
    releaseForDelete (pointer);
}

void operator delete[] (void* pointer) noexcept
{
    releaseForDelete (pointer);
}

void operator delete (void* pointer, std::size_t) noexcept
{
    releaseForDelete (pointer);
}

void operator delete[] (void* pointer, std::size_t) noexcept
{
    releaseForDelete (pointer);
}

void operator delete (void* pointer, const std::nothrow_t&) noexcept
{
    releaseForDelete (pointer);
}

void operator delete[] (void* pointer, const std::nothrow_t&) noexcept
{
    releaseForDelete (pointer);
}

void operator delete (void* pointer, std::align_val_t) noexcept
{
    releaseForDelete (pointer);
}

void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    releaseForDelete (pointer);
}

void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept
{
    releaseForDelete (pointer);
}

void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept
{
    releaseForDelete (pointer);
}

void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    releaseForDelete (pointer);
}

void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    releaseForDelete (pointer);
}

#pragma once

// Counting replacements of the global allocation functions (operator new and
// delete in all their forms, and the C heap functions) for the real-time
// tests. Only calls made on a thread while it holds a ScopedAllocationCount
// are counted, so other threads cannot disturb a measurement.
namespace allocationcounter
{
struct Counts
{
    long newCalls = 0;    // operator new / new[], every overload
    long deleteCalls = 0; // operator delete / delete[] of a non-null pointer
    long mallocCalls = 0; // malloc, calloc, realloc, memalign, aligned_alloc, posix_memalign, valloc, pvalloc
    long freeCalls = 0;   // free of a non-null pointer

    long total () const noexcept { return newCalls + deleteCalls + mallocCalls + freeCalls; }
};

class ScopedAllocationCount
{
public:
    ScopedAllocationCount () noexcept;
    ~ScopedAllocationCount ();
    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    // Calls counted on this thread since construction.
    Counts counts () const noexcept;

private:
    Counts start;
    bool wasArmed;
};
} // namespace allocationcounter

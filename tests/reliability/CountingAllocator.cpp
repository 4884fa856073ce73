// Replacement global allocation functions that count and can fail on demand.
#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

// One thread arms and reads these, the one that calls into the plug-in.
std::size_t allocationCount = 0;
// Counts blocks, not bytes: each successful allocation raises it and each release of a non-null
// pointer lowers it.
std::size_t liveCount = 0;
bool armed = false;
bool failureFired = false;
// Allocations still to let through before the one that fails; it matters only while armed. After
// failAfter(2), two calls bring it to 0 and the third fails.
std::size_t remaining = 0;

// Whether this allocation is the one that must fail.
bool mustFail()
{
    if (!armed) return false;
    if (remaining > 0) {
        --remaining;
        return false;
    }
    // Disarming comes with the failure itself, so allocations made afterwards, such as those while
    // the exception is handled, succeed again.
    armed = false;
    failureFired = true;
    return true;
}

// Returns null for an injected failure and for a real one alike, with both counters unchanged; the
// caller decides whether that becomes an exception.
void* allocate(std::size_t size, std::size_t alignment)
{
    if (mustFail()) return nullptr;
    // malloc(0) may return null, which would pass for a failure, while operator new owes a
    // non-null pointer even for size 0.
    if (size == 0) size = 1;
    void* p = nullptr;
    // malloc already aligns for max_align_t, so only stricter requests go to aligned_alloc: 100
    // bytes at alignment 64 become 163 / 64 * 64 = 128.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc wants a size that is a multiple of the alignment.
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (p != nullptr) {
        ++allocationCount;
        ++liveCount;
    }
    return p;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* p = allocate(size, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// Null was never counted as an allocation, so it must not lower the count. std::free accepts
// blocks from both malloc and aligned_alloc, so one function serves every delete form.
void release(void* p)
{
    if (p == nullptr) return;
    --liveCount;
    std::free(p);
}

constexpr std::size_t plain = alignof(std::max_align_t);

std::size_t aligned(std::align_val_t a)
{
    return static_cast<std::size_t>(a);
}

}  // namespace

namespace CountingAllocator {

std::size_t allocations()
{
    return allocationCount;
}
std::size_t live()
{
    return liveCount;
}

void failAfter(std::size_t n)
{
    remaining = n;
    failureFired = false;
    armed = true;
}

// Leaves failureFired as it is, so fired() can still be asked after disarming.
void disarm()
{
    armed = false;
}
bool fired()
{
    return failureFired;
}

}  // namespace CountingAllocator

void* operator new(std::size_t size)
{
    return allocateOrThrow(size, plain);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size, plain);
}
// The nothrow forms hand the null on: they are noexcept, so an exception thrown here would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, plain);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateOrThrow(size, aligned(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateOrThrow(size, aligned(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, aligned(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, aligned(a));
}

void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
// The size is ignored, as is the alignment in the forms below, because std::free needs only the
// pointer.
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(p);
}

// The global allocation functions of this executable, replaced (every form) by
// ones that count, and that can fail at the n-th allocation.
#ifndef PEMLO_RELIABILITY_COUNTING_ALLOCATOR_H
#define PEMLO_RELIABILITY_COUNTING_ALLOCATOR_H

#include <cstddef>

// The plug-in's code reaches these too: the executable comes first in the
// loader's search order, so its operator new serves every module.
namespace CountingAllocator {

// Allocations made so far, and those not yet released.
std::size_t allocations();
std::size_t live();

// The allocation after `n` further ones fails (n = 0: the very next one) with
// std::bad_alloc, or a null pointer for the nothrow forms. Fires once, then
// disarms itself.
void failAfter(std::size_t n);
void disarm();
// Whether the armed failure has been delivered since the last failAfter().
bool fired();

}  // namespace CountingAllocator

#endif

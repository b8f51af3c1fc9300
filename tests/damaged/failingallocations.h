#pragma once

#include <cstdint>

namespace hrg::testing {

// This file replaces the global operator new and delete of the binary it is
// linked into, and so of the plug-in that the binary loads, so that a test
// can make one allocation fail. Built as a library of its own
// (HRG_FAIL_ALLOCATIONS_FROM_ENVIRONMENT) it is preloaded into the hrg tool:
// every allocation of at least $HRG_TEST_FAIL_ALLOCATIONS_FROM bytes then
// throws std::bad_alloc.

// Counts allocations from 1 again; the `n`-th from now throws std::bad_alloc,
// once. 0 fails none.
void FailAllocation(uint64_t n);

// The allocations counted since the last FailAllocation.
uint64_t AllocationsCounted();

}  // namespace hrg::testing

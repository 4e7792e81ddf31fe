// The global allocation functions of this test program, which can be made to fail: on the
// calling thread only, after a given number of allocations have succeeded.
#pragma once

namespace kel::test {

void FailAllocationsAfter(int successes);
void StopFailingAllocations();

}  // namespace kel::test

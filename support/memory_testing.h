// A fault switch for tests of the library's internals: the allocator fails
// the requests after the next `successes` ones (a negative count switches the
// fault off).
#pragma once

namespace qvsupport {

void FailAllocationsAfter(int successes);

} // namespace qvsupport

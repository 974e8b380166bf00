// The load and unload hooks of libTergum.so: the settings key is opened when the library enters a
// process and closed when it leaves.

#include "tergum/library/TergumLibrary.h"

namespace {

__attribute__((constructor)) void TergumLoaded() { tergum::TergumLibrary::Load(); }
__attribute__((destructor)) void TergumUnloaded() { tergum::TergumLibrary::Unload(); }

} // namespace

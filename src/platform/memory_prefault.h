#pragma once

#include <cstddef>
#include <thread>

namespace kestrova::platform {

// Has the system give `bytes` of memory from `memory` their pages, ready to
// be written, on a thread of its own: the first writes to a new large
// buffer (a window's backing store) then take no page faults. The data is
// not changed. Where the system cannot, the thread does nothing. The
// returned thread joins when destroyed; the memory may be unmapped before.
std::jthread prefaultBeside(const void* memory, std::size_t bytes);

} // namespace kestrova::platform

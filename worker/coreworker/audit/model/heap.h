// How the worker's heap treats large blocks. Called once at the start of the program, before the
// probe threads exist.
#pragma once

#include <cstddef>

namespace zorvan::worker {

inline constexpr std::size_t kOwnMappingBytes = 1024 * 1024;

// Blocks of kOwnMappingBytes and more (a command's output, a record's text, the room of a
// record's rows) that the heap has no free room for get a mapping of their own, which goes back
// to the system as soon as the block is freed. Left alone, the C library raises that bound to the
// size of each such block freed, after which later large blocks grow the probe threads' arenas,
// and each arena keeps the megabytes it once held until the process ends. Smaller blocks are
// reused inside the arenas, where they cost no fresh pages: with the bound at 256 KiB the large
// reference Mac's scan took some 600 page faults more for no lower peak.
void mapLargeBlocksApart();

}  // namespace zorvan::worker

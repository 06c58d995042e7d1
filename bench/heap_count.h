// Live heap bytes of the program's own malloc and free calls, counted by
// wrappers the linker puts in front of malloc (-Wl,--wrap=...): what the
// engine holds, measured as the difference around a command.
#pragma once

#include <cstddef>

size_t heap_live_bytes();   // usable bytes of the live blocks
size_t heap_live_blocks();  // how many blocks are live

// How the checker cuts a segment file into loads, for the batch checker:
// the same loads, so that a file is checked exactly as the program checks
// it. A load is at most 8,192 bytes; it ends at the file's end-of-file byte
// 0x1A (found before the load's first zero byte; nothing after it is ever
// read), or is cut back so that no word and no formatting code (0x12 and
// its code byte) is split, the bytes cut off starting the next load. A load
// with no such boundary is kept whole. Loads go on while the file does,
// whatever its size promised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t load_size = 8192;
constexpr size_t load_buffer_size = load_size + 512;  // as the program's text buffer

struct load_cursor {
  size_t read_pos = 0;     // where the next load reads
  uint32_t load_index = 0;
  uint32_t last_load = 0;  // planned from the size, raised while the file goes on
  bool started = false;
  bool done = false;
};

// The next load of file into cursor: its first byte and length (which may
// be 0, as for the program). False when the file has no more loads.
bool next_load(const std::vector<char>& file, load_cursor& cursor, size_t& start, size_t& length);

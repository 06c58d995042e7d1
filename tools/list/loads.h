// How the checker cuts a segment file into loads, for the batch checker:
// the same loads, so that a file is checked exactly as the program checks
// it. A load is at most 8,192 bytes; it ends at the file's end-of-file byte
// 0x1A (found before the load's first zero byte; nothing after it is ever
// read), or is cut back so that no word and no formatting code (0x12 and
// its code byte) is split, the bytes cut off starting the next load. A load
// with no such boundary is kept whole. The program plans size / 8,192 + 1
// loads and adds one while a full load has more of the file after it, so a
// load is cut when more of the file follows it or when it comes before the
// planned last one; the last load is otherwise taken whole.
//
// Plain text (orthova FILE's files) is cut as plain files are: after the
// load's last blank (plain_load_cut_length).
//
// The reader streams: it holds one load and one byte more, never the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t load_size = 8192;
constexpr size_t load_buffer_size = load_size + 512;  // as the program's text buffer

// Reads up to count bytes into buffer; returns how many (0 at the end or on
// an error, which the caller tells apart).
using load_read_fn = size_t (*)(void* context, char* buffer, size_t count);

struct load_reader {
  load_read_fn read = nullptr;
  void* context = nullptr;
  char window[load_size + 1];  // the file from offset on
  size_t have = 0;             // bytes in window
  uint64_t offset = 0;         // file offset of window[0]
  uint32_t load_index = 0;
  bool at_end = false;         // read has returned 0
  bool done = false;           // no more loads
  bool plain = false;          // cut as plain text
};

void load_reader_start(load_reader& r, load_read_fn read, void* context, bool plain = false);

// The next load into text (load_buffer_size bytes; every byte after the
// load is zero, as in the program's text buffer): its length (0 for an
// empty load, as the program also has them) and the file offset of its
// first byte. False when the file has no more loads.
bool next_load(load_reader& r, char* text, size_t& length, uint64_t& offset);

// The loads of a file held in memory, as (offset, length) pairs; plain cuts
// them as plain text.
std::vector<std::pair<uint64_t, size_t>> file_loads(const std::vector<char>& file, bool plain = false);

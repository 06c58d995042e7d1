// The prebuilt files of a program disk (inside the engine): the checksum
// that ties them to the dictionary files they were made from, and the
// extended suggester's index as SUGGIDX.BIN (layout in engine.h).
#pragma once

#include "suggest_extended.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The extended index's file on the program disk.
constexpr const char* extended_index_file = "SUGGIDX.BIN";

// The whole of a file of the current drive, in one read; empty when it
// cannot be read whole or holds more than limit bytes.
std::vector<uint8_t> read_disk_file(const char* name, size_t limit);

// A file of the current drive mapped read-only (dos_map): bytes null when
// it cannot be, is empty or holds more than limit bytes. unmap_disk_file
// releases it.
struct mapped_disk_file {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
};
mapped_disk_file map_disk_file(const char* name, size_t limit);
void unmap_disk_file(mapped_disk_file& file);

// The checksum of the named files of the current drive, each read whole in
// this order; false when one cannot be read.
bool checksum_disk_files(const char* const* names, size_t count, uint64_t& sum);
// checksum_disk_files over check_table_sources, taken once a session: the
// check table and the extended index both ask for it, the index's sources
// being these files and WORDLVL.BIN. SPELL_INIT and SPELL_TERM forget it.
bool checksum_dictionary_files(uint64_t& sum);
void forget_dictionary_checksum();

// A built index with its sound buckets (and no user words) as SUGGIDX.BIN's
// bytes, stamped with sources, the checksum of the files it was made from;
// beside it exact, the exact-form table's index (empty when the disk has
// none), stamped with exact_sum, the table's exact_forms_checksum.
std::vector<uint8_t> encode_extended_index(const extended_index& index, uint64_t sources,
                                           const extended_index& exact, uint64_t exact_sum);
// The index over such bytes, read where they are: its arrays view data,
// which must stay as it is while the index (or anything moved from it) is in
// use; a copy of the index owns its arrays. True when the bytes are whole
// (their own checksum, sizes and every offset), were made from sources and
// start at a multiple of 8 bytes (as a mapping does); false with index
// untouched otherwise.
bool view_extended_index(const uint8_t* data, size_t size, uint64_t sources, extended_index& index);
// The exact-form table's index over the same bytes, once
// view_extended_index has taken them: true when it was made from the table
// whose checksum is exact_sum and holds words; false with exact untouched
// otherwise (the table's index is then built from the loaded table).
bool view_exact_index(const uint8_t* data, size_t size, uint64_t exact_sum, extended_index& exact);

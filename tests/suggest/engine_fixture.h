// A loaded engine over a small dictionary written into a temporary program
// disk, for the suggestion tests.
#pragma once

#include "dict_writer.h"
#include "program_run.h"

#include <string>
#include <vector>

struct engine_fixture {
  temp_dir disk;
  bool loaded = false;

  // Writes the dictionaries (the fast one holds only "aa" and "zz", which
  // the main list gets too: the words of the first and the last letter),
  // starts the headless machine with drive A on the disk and runs
  // SPELL_INIT. False, with a message, when anything fails.
  bool load(const std::vector<std::string>& main_words, uint32_t block_size,
            std::string& error);
  ~engine_fixture();
};

// SPELL_SUGGEST for word (copied into a 31-byte field) with count.
std::vector<std::string> suggest(const char* word, int count);
// The words of a list of candidates, head to end node.
std::vector<std::string> candidate_words(const struct candidate* list);

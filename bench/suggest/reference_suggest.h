// The reference suggestion generator (reference_suggest.cpp): the engine's
// make_suggestions as it was, for the differential run of suggest_diff.
#pragma once

#include "dictionary.h"

// The engine's common-misspelling table (src/engine/suggest.h, which is not
// included: its generator's names would clash with the reference's).
using missp_node = tree_node;
const char* missp_lookup(const missp_node* root, const char* word);

namespace reference {

struct candidate {
  char* word;
  char* skeleton;
  int8_t score;
  candidate* prev;
  candidate* next;
};

list_node* make_suggestions(const letter_index& index, const char* data_name, const tree_node* tree,
                            const missp_node* missp, char* first, char* last, int16_t n);

}  // namespace reference

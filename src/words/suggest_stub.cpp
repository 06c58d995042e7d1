// Stand-ins while the suggestion generator is not in the tree: no
// suggestions, and a misspelling table of one empty entry (so that SPELL_INIT
// can succeed meanwhile). Built only when suggest.cpp is absent.
#include "suggest.h"

namespace {
const char* const empty_table[] = {""};
}  // namespace

const char* const* const comm_missp_table = empty_table;

list_node* make_suggestions(const letter_index&, const char*, const tree_node*, const tree_node*,
                            char*, char*, int16_t) {
  return nullptr;
}

tree_node* build_comm_missp(const char* const*) {
  tree_node* root = new_tree_node();
  if (root) *root = tree_node{"", nullptr, nullptr};
  return root;
}

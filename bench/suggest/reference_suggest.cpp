// The suggestion generator as it was before the request was made faster
// (src/engine/suggest.cpp at the time), kept verbatim in a namespace of its
// own: the reference that suggest_diff compares the engine's SPELL_SUGGEST
// with, list for list. Not part of the engine.
#include "reference_suggest.h"

#include "platform.h"

#include <array>
#include <cstring>

namespace reference {

void word_skeleton(const char* word, char* buffer);
bool insert_candidate(candidate** list, const char* word, const char* skeleton, candidate** hint = nullptr);
void free_candidates(candidate* list);
candidate* gather_candidates(const letter_index& index, const char* data_name, const tree_node* tree,
                             const char* word);
int8_t score_candidate(const char* word, const candidate* c);
candidate* pick_candidates(candidate** list, const char* word, int16_t n);

namespace {

constexpr int pick_window_blocks = 3;

uint8_t byte_at(const char* s, size_t i) { return static_cast<uint8_t>(s[i]); }

bool is_end_node(const candidate* c) { return c->next == nullptr; }

// A heap copy of text, or null.
char* copy_text(const char* text) {
  size_t n = std::strlen(text);
  char* copy = heap_text(n);
  if (copy != nullptr) std::memcpy(copy, text, n + 1);
  return copy;
}

// Releases a node with the copies it owns (they share its allocation; the
// end node's texts are the constant end key).
void free_candidate(candidate* c) { heap_free(c); }

// A new end node, or null.
candidate* new_end_node() {
  auto* end = static_cast<candidate*>(heap_alloc(sizeof(candidate)));
  if (end == nullptr) return nullptr;
  end->word = const_cast<char*>(end_key);
  end->skeleton = const_cast<char*>(end_key);
  end->score = 0;
  end->prev = nullptr;
  end->next = nullptr;
  return end;
}

// A new candidate holding copies of word and skeleton, unlinked; null when
// it cannot be had. The copies live in the node's own allocation, right
// behind it, so that a candidate costs one allocation rather than three:
// requests handle thousands of candidates.
candidate* new_candidate(const char* word, const char* skeleton) {
  size_t word_len = std::strlen(word);
  size_t skeleton_len = std::strlen(skeleton);
  auto* c = static_cast<candidate*>(heap_alloc(sizeof(candidate) + word_len + skeleton_len + 2));
  if (c == nullptr) return nullptr;
  c->word = reinterpret_cast<char*>(c + 1);
  std::memcpy(c->word, word, word_len + 1);
  c->skeleton = c->word + word_len + 1;
  std::memcpy(c->skeleton, skeleton, skeleton_len + 1);
  c->score = 0;
  c->prev = nullptr;
  c->next = nullptr;
  return c;
}

// Links c in front of node, updating *head when node was the head.
void link_before(candidate** head, candidate* node, candidate* c) {
  c->next = node;
  c->prev = node->prev;
  if (node->prev != nullptr)
    node->prev->next = c;
  else
    *head = c;
  node->prev = c;
}

// Takes c out of its list, updating *head when c was the head.
void unlink(candidate** head, candidate* c) {
  if (c->prev != nullptr)
    c->prev->next = c->next;
  else
    *head = c->next;
  c->next->prev = c->prev;
  c->prev = nullptr;
  c->next = nullptr;
}

// s without its character at position k (when it has one there) equals t.
bool equal_without(const char* s, size_t k, const char* t) {
  if (s[k] == 0) return std::strcmp(s, t) == 0;
  return std::strncmp(s, t, k) == 0 && std::strcmp(s + k + 1, t + k) == 0;
}

// What follows position k of s: empty when s has no character at k.
const char* after(const char* s, size_t k) { return s[k] == 0 ? s + k : s + k + 1; }

// Scans one block: every word of the right initial and a length within one
// of the word's becomes a candidate. Stops at the block's end or at the
// first word of a later initial.
void scan_block(candidate** list, candidate** hint, const tree_node* tree, bit_reader* reader,
                const char* word) {
  size_t len = std::strlen(word);
  uint8_t initial = byte_at(word, 0) | 0x20;
  char d[word_buf_size];
  char skeleton[word_buf_size];
  for (;;) {
    int n = decode_word(tree, reader, d);
    if (n <= 0) return;
    size_t dlen = static_cast<size_t>(n);
    uint8_t first = byte_at(d, 0) | 0x20;
    if (dlen + 1 >= len && dlen <= len + 1 && first == initial) {
      word_skeleton(d, skeleton);
      insert_candidate(list, d, skeleton, hint);
    }
    if (first > initial) return;
  }
}

}  // namespace

void word_skeleton(const char* word, char* buffer) {
  // Byte classes, from the word tests: 1 vowel, 2 token joiner, 0 other.
  static const auto classes = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = is_vowel(static_cast<uint8_t>(c)) ? 1 : is_token_joiner(static_cast<uint8_t>(c)) ? 2 : 0;
    return t;
  }();
  std::memset(buffer, 0, word_buf_size);
  if (word[0] == 0) return;
  buffer[0] = static_cast<char>(byte_at(word, 0) | 0x20);
  // taken: the bytes in the skeleton from its second character on (the first
  // character takes no part in the duplicate test).
  uint64_t taken[4] = {};
  size_t n = 1;
  auto append = [&](uint8_t c) {
    c |= 0x20;
    uint64_t bit = uint64_t{1} << (c & 63);
    if (taken[c >> 6] & bit) return;
    taken[c >> 6] |= bit;
    buffer[n++] = static_cast<char>(c);
  };
  // Consonants as they come; the vowels, kept in order, follow them.
  uint8_t vowels[word_buf_size];
  size_t v = 0;
  for (size_t i = 1; i < word_buf_size && word[i] != 0; ++i) {
    uint8_t c = byte_at(word, i);
    if (classes[c] == 0)
      append(c);
    else if (classes[c] == 1)
      vowels[v++] = c;
  }
  for (size_t i = 0; i < v; ++i) append(vowels[i]);
}

bool insert_candidate(candidate** list, const char* word, const char* skeleton,
                      candidate** hint) {
  candidate* c = new_candidate(word, skeleton);
  if (c == nullptr) return false;
  if (*list == nullptr) {
    *list = new_end_node();
    if (*list == nullptr) {
      free_candidate(c);
      return false;
    }
  }
  // The place is in front of the first node whose skeleton is not below the
  // new one. Words of a block come in alphabetical order, so their skeletons
  // lie close together: the walk starts at the node inserted last, forward or
  // back, and ends where a walk from the head would.
  candidate* node = hint != nullptr && *hint != nullptr ? *hint : *list;
  if (!is_end_node(node) && std::strcmp(skeleton, node->skeleton) > 0) {
    do node = node->next;
    while (!is_end_node(node) && std::strcmp(skeleton, node->skeleton) > 0);
  } else {
    while (node->prev != nullptr && std::strcmp(skeleton, node->prev->skeleton) <= 0)
      node = node->prev;
  }
  link_before(list, node, c);
  if (hint != nullptr) *hint = c;
  return true;
}

void free_candidates(candidate* list) {
  while (list != nullptr) {
    candidate* next = list->next;
    free_candidate(list);
    list = next;
  }
}

candidate* gather_candidates(const letter_index& index, const char* data_name, const tree_node* tree,
                             const char* word) {
  // A word that begins with an apostrophe has no slot: no candidates, and no
  // file is opened.
  letter_slot* slot = slot_for(index, word);
  if (slot == nullptr || tree == nullptr) return nullptr;
  int file = dos_open(data_name, dos_access_read);
  if (file < 0) {
    spell_error = spell_open_failed;
    return nullptr;
  }
  slot->handle = file;

  const index_entry* first_end = slot->first_table + (slot->first_count - 1);
  const index_entry* home = find_block(slot, word);
  const index_entry* entry;
  if (home == slot->first_table)
    entry = home;
  else if (home == slot->second_table)
    entry = first_end - 1;
  else
    entry = home - 1;
  bool in_first = entry < first_end && entry >= slot->first_table;

  candidate* list = nullptr;
  candidate* hint = nullptr;
  int attempts = 0;
  for (;;) {
    while (entry->key != end_key && attempts < pick_window_blocks) {
      ++attempts;
      bit_reader* reader = open_block(slot, entry);
      if (reader == nullptr) continue;  // the next attempt reads this block again
      scan_block(&list, &hint, tree, reader, word);
      close_block(slot, reader);
      ++entry;
    }
    if (!in_first || attempts >= pick_window_blocks) break;
    in_first = false;
    entry = slot->second_table;
  }
  engine_close(file);
  return list;
}

int8_t score_candidate(const char* word, const candidate* c) {
  if (word_cmp_nocase(c->word, word) == 0) return 5;
  char a[word_buf_size];
  word_skeleton(word, a);
  const char* b = c->skeleton;
  size_t k = 0;
  while (a[k] != 0 && a[k] == b[k]) ++k;
  if (a[k] == b[k]) return 4;
  size_t wlen = std::strlen(word);
  size_t clen = std::strlen(c->word);
  if (clen > wlen) return equal_without(b, k, a) ? 3 : 0;
  if (clen < wlen) return equal_without(a, k, b) ? 2 : 0;
  // Equal lengths: a with its characters at k and k+1 exchanged. When a's
  // character at k is its last (or a has none there), the exchanged
  // remainder is empty.
  if (a[k] != 0 && a[k + 1] != 0) {
    if (b[k] == a[k + 1] && b[k + 1] == a[k] && std::strcmp(b + k + 2, a + k + 2) == 0) return 4;
  } else if (b[k] == 0) {
    return 4;
  }
  if (a[k] == 0 || a[k + 1] == 0) return 1;
  return std::strcmp(after(a, k), after(b, k)) == 0 ? 1 : 0;
}

candidate* pick_candidates(candidate** list, const char* word, int16_t n) {
  if (*list == nullptr) return nullptr;
  char s[word_buf_size];
  word_skeleton(word, s);
  candidate* pos = *list;
  while (!is_end_node(pos) && std::strcmp(pos->skeleton, s) < 0) pos = pos->next;
  if (is_end_node(pos)) pos = pos->prev;  // a list that exists holds a candidate

  candidate* result = nullptr;
  candidate* above = pos->next;  // next on the side after pos
  candidate* below = pos->prev;  // next on the side before pos
  candidate* take = pos;
  bool take_above = true;  // after pos: above, then below, alternating
  for (int16_t taken = 0; taken < n && take != nullptr; ++taken) {
    if (take == above) above = above->next;
    if (take == below) below = below->prev;
    unlink(list, take);
    take->score = score_candidate(word, take);
    if (result == nullptr) result = new_end_node();
    if (result == nullptr) {
      free_candidate(take);  // cannot be moved: dropped
    } else {
      candidate* node = result;
      while (!is_end_node(node) && node->score >= take->score) node = node->next;
      link_before(&result, node, take);
    }
    // The next node: alternate sides, one side alone once the other is used up.
    bool above_left = !is_end_node(above);
    bool below_left = below != nullptr;
    if (above_left && (take_above || !below_left)) {
      take = above;
      take_above = false;
    } else if (below_left) {
      take = below;
      take_above = true;
    } else {
      take = nullptr;
    }
  }
  return result;
}

list_node* make_suggestions(const letter_index& index, const char* data_name, const tree_node* tree,
                            const missp_node* missp, char* first, char* last, int16_t n) {
  char word[word_buf_size];
  const char* word_start;
  const char* resume;
  next_word(first, first, last, word, &word_start, &resume);
  if (std::strlen(word) < 2) return nullptr;

  candidate* list = gather_candidates(index, data_name, tree, word);
  candidate* result = pick_candidates(&list, word, n);
  free_candidates(list);

  const char* correction = missp_lookup(missp, word);
  if (correction != nullptr) {
    bool present = false;
    int16_t looked = 0;
    for (candidate* c = result; c != nullptr && !is_end_node(c) && looked < n; c = c->next, ++looked)
      if (word_cmp_nocase(c->word, correction) == 0) present = true;
    if (!present) {
      // Not scored: it goes in front of every scored result.
      char none[1] = {0};
      candidate* c = new_candidate(correction, none);
      if (c != nullptr && result == nullptr) result = new_end_node();
      if (c != nullptr && result == nullptr) {
        free_candidate(c);  // cannot be stored: not offered
      } else if (c != nullptr) {
        c->score = 5;
        link_before(&result, result, c);
      }
    }
  }

  // Every attempt counts towards n: a word whose copy cannot be had is tried
  // again by the next attempt.
  list_node* sugg = nullptr;
  list_node* tail = nullptr;
  candidate* c = result;
  for (int16_t attempt = 0; attempt < n && c != nullptr && !is_end_node(c); ++attempt) {
    char* text = copy_text(c->word);
    auto* node = text == nullptr ? nullptr : static_cast<list_node*>(heap_alloc(sizeof(list_node)));
    if (node == nullptr) {
      heap_free(text);
      continue;
    }
    node->value = text;
    node->link = nullptr;
    if (tail == nullptr)
      sugg = node;
    else
      tail->link = node;
    tail = node;
    c = c->next;
  }
  free_candidates(result);

  if (is_all_caps(word)) {
    for (list_node* s = sugg; s != nullptr; s = s->link) upcase_word(s->value);
  } else if (is_capitalised(word)) {
    for (list_node* s = sugg; s != nullptr; s = s->link)
      if (s->value[0] >= 'a' && s->value[0] <= 'z') s->value[0] = static_cast<char>(s->value[0] - 0x20);
  }
  return sugg;
}

}  // namespace reference

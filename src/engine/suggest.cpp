// Suggestion generation: candidates from the main dictionary's blocks about
// the word's place, ordered by skeleton, picked nearest first, scored, and
// given the input word's letter case; the common-misspelling table's
// correction goes in front.
#include "suggest.h"

#include "platform.h"

#include <array>
#include <cstring>

namespace {

constexpr int pick_window_blocks = 3;

uint8_t byte_at(const char* s, size_t i) { return static_cast<uint8_t>(s[i]); }

bool is_end_node(const candidate* c) { return c->next == nullptr; }

// Byte classes of skeletons, from the word tests: 1 vowel, 2 token joiner
// (left out), 0 other (taken as a consonant).
const std::array<uint8_t, 256> skeleton_classes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = is_vowel(static_cast<uint8_t>(c)) ? 1 : is_token_joiner(static_cast<uint8_t>(c)) ? 2 : 0;
  return t;
}();

uint64_t order_of(const char* skeleton) {
  uint64_t k = 0;
  int i = 0;
  for (; i < 8 && skeleton[i] != 0; ++i) k = k << 8 | byte_at(skeleton, static_cast<size_t>(i));
  return i == 0 ? 0 : k << (8 * (8 - i));
}

// Orders a skeleton (with its order number) against a node's as strcmp
// would: equal numbers that do not end in a zero byte leave the skeletons'
// bytes from the ninth on to decide; any other two equal numbers stand for
// equal skeletons. Only the sign is meaningful.
int skeleton_order(uint64_t order, const char* skeleton, uint64_t other_order, const char* other) {
  if (order != other_order) return order < other_order ? -1 : 1;
  return (order & 0xff) != 0 ? std::strcmp(skeleton + 8, other + 8) : 0;
}

int skeleton_order(uint64_t order, const char* skeleton, const candidate* c) {
  return skeleton_order(order, skeleton, c->order, c->skeleton);
}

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
  end->order = UINT64_MAX;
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
  c->order = order_of(skeleton);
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

// Where insert_candidate's search starts, which decides only how long it
// takes: the node inserted last among those whose skeletons share the new
// one's second and third bytes (they lie together in the list), else the
// node inserted last. Indexed by the low five bits of each byte, which
// tell the letters apart.
struct insert_hints {
  candidate* last = nullptr;
  std::array<candidate*, 1024> by_bytes{};
};

size_t hint_index(const char* skeleton) {
  if (skeleton[1] == 0) return 0;
  return (byte_at(skeleton, 1) & 31u) << 5 | (byte_at(skeleton, 2) & 31u);
}

// The initial a word is filed under: its first letter folded (é as e), or
// its first byte with bit 0x20 set when that is no letter.
uint8_t folded_initial(const char* word) {
  const latin_letter l = latin_letter_at(word);
  return l.length > 0 ? static_cast<uint8_t>(l.folded[0]) : static_cast<uint8_t>(byte_at(word, 0) | 0x20);
}

// The characters of a word of n bytes (UTF-8: its bytes that begin one).
size_t characters(const char* word, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) count += (byte_at(word, i) & 0xC0) != 0x80;
  return count;
}

// Scans one block: every word of the right initial and a length within one
// of the word's is a candidate, handed to visit. Stops at the block's end or
// at the first word of a later initial.
template <class Visit>
void scan_block(const tree_node* tree, bit_reader* reader, const char* word, Visit& visit) {
  size_t len = characters(word, std::strlen(word));
  uint8_t initial = folded_initial(word);
  char d[word_buf_size];
  for (;;) {
    int n = decode_word(tree, reader, d);
    if (n <= 0) return;
    size_t dlen = characters(d, static_cast<size_t>(n));
    uint8_t first = folded_initial(d);
    if (dlen + 1 >= len && dlen <= len + 1 && first == initial) visit(d);
    if (first > initial) return;
  }
}

// The candidates of the blocks about word's place (see gather_candidates),
// each handed to visit in the order the blocks give them.
template <class Visit>
void walk_window(const letter_index& index, const char* data_name, const tree_node* tree, const char* word,
                 Visit& visit) {
  // A word that begins with an apostrophe has no slot: no candidates, and no
  // file is opened.
  letter_slot* slot = slot_for(index, word);
  if (slot == nullptr || tree == nullptr) return;
  int file = dos_open(data_name, dos_access_read);
  if (file < 0) {
    spell_error = spell_open_failed;
    return;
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

  int attempts = 0;
  for (;;) {
    while (entry->key != end_key && attempts < pick_window_blocks) {
      ++attempts;
      bit_reader* reader = open_block(slot, entry);
      if (reader == nullptr) continue;  // the next attempt reads this block again
      scan_block(tree, reader, word, visit);
      close_block(slot, reader);
      ++entry;
    }
    if (!in_first || attempts >= pick_window_blocks) break;
    in_first = false;
    entry = slot->second_table;
  }
  engine_close(file);
}

// ---- The pick without the whole list ----
//
// pick_candidates takes the count candidates nearest the word's skeleton in
// the list's order: the first not below it, then alternately after and
// before. Those are among the count first candidates not below the word's
// skeleton and the count last below it, so a request for at most
// nearest_cap suggestions keeps only those two runs while the window is
// scanned, in the list's order (ascending skeletons, a later candidate in
// front of equal ones), and makes nodes for the candidates taken alone.
constexpr int16_t nearest_cap = 32;

struct held_candidate {
  uint64_t order;
  char skeleton[word_buf_size];
  char word[word_buf_size];
};

struct nearest_runs {
  uint64_t order;        // the word's skeleton's order number
  const char* skeleton;  // the word's skeleton
  int16_t cap;
  int16_t after_count = 0;
  int16_t before_count = 0;
  held_candidate after[nearest_cap];   // the first ones not below the word's skeleton
  held_candidate before[nearest_cap];  // the last ones below it
};

int held_order(uint64_t order, const char* skeleton, const held_candidate& h) {
  return skeleton_order(order, skeleton, h.order, h.skeleton);
}

// Where a new candidate goes in a run: in front of the first held one not
// below it.
int16_t run_place(const held_candidate* run, int16_t count, uint64_t order, const char* skeleton) {
  int16_t i = 0;
  while (i < count && held_order(order, skeleton, run[i]) > 0) ++i;
  return i;
}

void hold(held_candidate& h, uint64_t order, const char* word, const char* skeleton) {
  h.order = order;
  std::memcpy(h.skeleton, skeleton, word_buf_size);
  std::strcpy(h.word, word);
}

void keep_nearest(nearest_runs& r, const char* word, const char* skeleton) {
  if (r.cap <= 0) return;
  uint64_t order = order_of(skeleton);
  if (skeleton_order(order, skeleton, r.order, r.skeleton) >= 0) {
    // After the word's skeleton: a full run drops its last.
    if (r.after_count == r.cap && held_order(order, skeleton, r.after[r.cap - 1]) > 0) return;
    int16_t at = run_place(r.after, r.after_count, order, skeleton);
    if (r.after_count == r.cap) --r.after_count;
    std::memmove(&r.after[at + 1], &r.after[at], sizeof(held_candidate) * static_cast<size_t>(r.after_count - at));
    hold(r.after[at], order, word, skeleton);
    ++r.after_count;
  } else {
    // Below it: a full run drops its first.
    if (r.before_count == r.cap && held_order(order, skeleton, r.before[0]) <= 0) return;
    int16_t at = run_place(r.before, r.before_count, order, skeleton);
    if (r.before_count == r.cap) {
      std::memmove(&r.before[0], &r.before[1], sizeof(held_candidate) * static_cast<size_t>(at - 1));
      --at;
    } else {
      std::memmove(&r.before[at + 1], &r.before[at],
                   sizeof(held_candidate) * static_cast<size_t>(r.before_count - at));
      ++r.before_count;
    }
    hold(r.before[at], order, word, skeleton);
  }
}

// The skeleton of a word a byte at a time, as word_skeleton makes it, so
// that a comparison can stop at the first byte that decides it.
struct skeleton_stream {
  const char* word;
  size_t at = 0;          // next byte of word to look at
  bool vowels = false;    // the consonants are done: the vowels, from the start
  uint64_t taken[4] = {};

  explicit skeleton_stream(const char* w) : word(w) {}

  // The next byte of the skeleton; 0 at its end.
  uint8_t next() {
    if (at == 0) {
      at = 1;
      return word[0] == 0 ? 0 : folded_initial(word);
    }
    if (word[0] == 0) return 0;
    for (;;) {
      if (at >= word_buf_size || word[at] == 0) {
        if (vowels) return 0;
        vowels = true;
        at = 1;
        continue;
      }
      uint8_t c = byte_at(word, at++);
      if (skeleton_classes[c] != (vowels ? 1 : 0)) continue;
      c |= 0x20;
      uint64_t bit = uint64_t{1} << (c & 63);
      if (taken[c >> 6] & bit) continue;
      taken[c >> 6] |= bit;
      return c;
    }
  }
};

// True when the candidate d cannot go into a full run: its skeleton at or
// before the before run's first, or after the after run's last. Only as
// much of its skeleton is made as the comparisons need.
bool out_of_reach(const nearest_runs& r, const char* d) {
  bool before_full = r.cap > 0 && r.before_count == r.cap;
  bool after_full = r.cap > 0 && r.after_count == r.cap;
  if (!before_full && !after_full) return r.cap <= 0;
  const char* low = before_full ? r.before[0].skeleton : nullptr;
  const char* high = after_full ? r.after[r.cap - 1].skeleton : nullptr;
  skeleton_stream stream(d);
  for (size_t i = 0; i < word_buf_size; ++i) {
    uint8_t c = stream.next();
    if (low) {
      uint8_t b = byte_at(low, i);
      if (c < b) return true;                // below the low bound
      if (c > b) low = nullptr;              // above it: decided
      else if (c == 0) return true;          // equal to it
    }
    if (high) {
      uint8_t b = byte_at(high, i);
      if (c > b) return true;                // past the high bound
      if (c < b || c == 0) high = nullptr;   // not past it: decided
    }
    if (!low && !high) return false;
  }
  return false;
}

// Scores a taken candidate into the result list (descending scores, equal
// ones in the order taken), as pick_candidates does; a node that cannot be
// had leaves the candidate out.
void add_to_result(candidate** result, const char* word, const held_candidate& h) {
  candidate* take = new_candidate(h.word, h.skeleton);
  if (take == nullptr) return;
  take->score = score_candidate(word, take);
  if (*result == nullptr) *result = new_end_node();
  if (*result == nullptr) {
    free_candidate(take);  // cannot be moved: dropped
    return;
  }
  candidate* node = *result;
  while (!is_end_node(node) && node->score >= take->score) node = node->next;
  link_before(result, node, take);
}

// The result of gather_candidates and then pick_candidates for at most
// nearest_cap suggestions.
candidate* pick_nearest(const letter_index& index, const char* data_name, const tree_node* tree, const char* word,
                        int16_t n) {
  char s[word_buf_size];
  word_skeleton(word, s);
  nearest_runs runs;
  runs.order = order_of(s);
  runs.skeleton = s;
  runs.cap = n;
  char skeleton[word_buf_size];
  auto keep = [&runs, &skeleton](const char* d) {
    if (out_of_reach(runs, d)) return;
    word_skeleton(d, skeleton);
    keep_nearest(runs, d, skeleton);
  };
  walk_window(index, data_name, tree, word, keep);

  // The first not below the word's skeleton, then alternately after and
  // before it; with none after, the last below it and on down.
  candidate* result = nullptr;
  int16_t next_after = 0, next_before = static_cast<int16_t>(runs.before_count - 1);
  bool take_after = true;
  for (int16_t taken = 0; taken < n; ++taken) {
    bool after_left = next_after < runs.after_count;
    bool before_left = next_before >= 0;
    if (after_left && (take_after || !before_left)) {
      add_to_result(&result, word, runs.after[next_after++]);
      take_after = taken == 0;
    } else if (before_left) {
      add_to_result(&result, word, runs.before[next_before--]);
      take_after = true;
    } else {
      break;
    }
  }
  return result;
}

}  // namespace

void word_skeleton(const char* word, char* buffer) {
  const auto& classes = skeleton_classes;
  std::memset(buffer, 0, word_buf_size);
  if (word[0] == 0) return;
  buffer[0] = static_cast<char>(folded_initial(word));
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
  const uint64_t order = c->order;
  if (!is_end_node(node) && skeleton_order(order, skeleton, node) > 0) {
    do node = node->next;
    while (!is_end_node(node) && skeleton_order(order, skeleton, node) > 0);
  } else {
    while (node->prev != nullptr && skeleton_order(order, skeleton, node->prev) <= 0)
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
  candidate* list = nullptr;
  insert_hints hints;
  char skeleton[word_buf_size];
  auto insert = [&list, &hints, &skeleton](const char* d) {
    word_skeleton(d, skeleton);
    candidate*& near = hints.by_bytes[hint_index(skeleton)];
    candidate* hint = near != nullptr ? near : hints.last;
    if (insert_candidate(&list, d, skeleton, &hint)) {
      near = hint;
      hints.last = hint;
    }
  };
  walk_window(index, data_name, tree, word, insert);
  return list;
}

int8_t score_candidate(const char* word, const candidate* c) {
  if (word_cmp_folded(c->word, word) == 0) return 5;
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
  const uint64_t order = order_of(s);
  while (!is_end_node(pos) && skeleton_order(order, s, pos) > 0) pos = pos->next;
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

void take_request_word(const char* first, const char* last, char* word) {
  if (!dict_utf8_words) {
    const char* word_start;
    const char* resume;
    next_word(first, first, last, word, &word_start, &resume);
    return;
  }
  const auto word_byte = [](uint8_t c) { return is_letter(c) || is_word_joiner(c) || c >= 0x80; };
  const char* p = first;
  while (p <= last && !word_byte(static_cast<uint8_t>(*p))) ++p;
  size_t n = 0;
  for (; p <= last && n < static_cast<size_t>(max_word_len) && word_byte(static_cast<uint8_t>(*p)); ++p)
    word[n++] = *p;
  word[n] = 0;
}

list_node* make_suggestions(const letter_index& index, const char* data_name, const tree_node* tree,
                            const missp_node* missp, char* first, char* last, int16_t n) {
  char word[word_buf_size];
  take_request_word(first, last, word);
  if (std::strlen(word) < 2) return nullptr;

  candidate* result;
  if (n <= nearest_cap) {
    result = pick_nearest(index, data_name, tree, word, n);
  } else {
    candidate* list = gather_candidates(index, data_name, tree, word);
    result = pick_candidates(&list, word, n);
    free_candidates(list);
  }

  const char* correction = missp_lookup(missp, word);
  if (correction != nullptr) {
    bool present = false;
    int16_t looked = 0;
    for (candidate* c = result; c != nullptr && !is_end_node(c) && looked < n; c = c->next, ++looked)
      if (word_cmp_folded(c->word, correction) == 0) present = true;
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

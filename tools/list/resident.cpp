// The resident table: open addressing over an arena of folded words.
#include "resident.h"

#include "engine.h"
#include "words.h"

#include <cstdint>
#include <cstring>

namespace {

// An arena entry: one byte of length (low 5 bits) and form (the bits
// above), then the folded word. Offset 0 is never an entry, so a slot of 0
// is empty.
constexpr unsigned form_shift = 5;
constexpr uint8_t length_mask = (1u << form_shift) - 1;

struct resident_table {
  std::vector<char> arena;
  std::vector<uint32_t> slots;  // arena offsets; size a power of two
  uint32_t mask = 0;
};

resident_table* table = nullptr;

uint8_t fold(uint8_t c) { return is_letter(c) ? static_cast<uint8_t>(c | 0x20) : c; }

// Folds word into out (30 bytes) and returns its hash; *length gets its
// length.
uint32_t fold_and_hash(const char* word, char* out, size_t* length) {
  uint32_t h = 2166136261u;
  size_t n = 0;
  for (; word[n]; ++n) {
    uint8_t c = fold(static_cast<uint8_t>(word[n]));
    out[n] = static_cast<char>(c);
    h = (h ^ c) * 16777619u;
  }
  out[n] = 0;
  *length = n;
  return h ^ (h >> 15);
}

// The slot holding the folded key, or the empty slot where it would go.
uint32_t* find_slot(resident_table& t, uint32_t hash, const char* key, size_t length) {
  for (uint32_t i = hash & t.mask;; i = (i + 1) & t.mask) {
    uint32_t at = t.slots[i];
    if (at == 0) return &t.slots[i];
    const char* e = t.arena.data() + at;
    if ((static_cast<uint8_t>(*e) & length_mask) == length && std::memcmp(e + 1, key, length) == 0)
      return &t.slots[i];
  }
}

struct walk_state {
  resident_table* table;
  size_t entries;
};

void take_word(void* context, const walk_word& w) {
  if (!w.decides) return;
  auto* s = static_cast<walk_state*>(context);
  std::vector<char>& arena = s->table->arena;
  arena.push_back(static_cast<char>(w.length | w.form << form_shift));
  for (int16_t i = 0; i < w.length; ++i) arena.push_back(static_cast<char>(fold(static_cast<uint8_t>(w.text[i]))));
  ++s->entries;
}

// The table over the arena's entries; an entry whose word is there already
// widens that one's form (the forms are nested: any case, then capitalised,
// then capitals) and is left out.
void build_slots(resident_table& t, size_t entries) {
  size_t size = 1024;
  while (size < entries * 2) size *= 2;
  t.slots.assign(size, 0);
  t.mask = static_cast<uint32_t>(size - 1);
  char key[word_buf_size];
  for (size_t at = 1; at < t.arena.size();) {
    size_t length = static_cast<uint8_t>(t.arena[at]) & length_mask;
    uint8_t form = static_cast<uint8_t>(t.arena[at]) >> form_shift;
    std::memcpy(key, t.arena.data() + at + 1, length);
    key[length] = 0;
    size_t n;
    uint32_t* slot = find_slot(t, fold_and_hash(key, key, &n), key, length);
    if (*slot == 0) {
      *slot = static_cast<uint32_t>(at);
    } else {
      char& held = t.arena[*slot];
      uint8_t held_form = static_cast<uint8_t>(held) >> form_shift;
      if (form < held_form) held = static_cast<char>(length | form << form_shift);
    }
    at += 1 + length;
  }
}

// The fast and user dictionaries, through the engine, for a word alone.
bool fast_or_user_accepts(const char* word) {
  char field[word_buf_size + 1] = {};
  size_t n = std::strlen(word);
  std::memcpy(field, word, n);
  list_node* misses = spell_cmd(SPELL_CHECK_FAST, field, field + n - 1, 0);
  bool accepted = misses == nullptr;
  free_list(misses);
  return accepted;
}

bool accepts(const resident_table& t, const char* word) {
  if (!is_letter(static_cast<uint8_t>(word[0])) || !is_regular_case(word)) return fast_or_user_accepts(word);
  char key[word_buf_size];
  size_t length;
  uint32_t hash = fold_and_hash(word, key, &length);
  for (uint32_t i = hash & t.mask;; i = (i + 1) & t.mask) {
    uint32_t at = t.slots[i];
    if (at == 0) break;
    const char* e = t.arena.data() + at;
    if ((static_cast<uint8_t>(*e) & length_mask) == length && std::memcmp(e + 1, key, length) == 0) {
      if (form_accepts(static_cast<uint8_t>(*e) >> form_shift, word)) return true;
      break;
    }
  }
  return fast_or_user_accepts(word);
}

const char* walk_failure(int16_t result) {
  switch (result) {
    case spell_open_failed: return "MAINDICT.HUF could not be opened";
    case spell_short_read: return "a block of MAINDICT.HUF could not be read";
    case spell_close_failed: return "MAINDICT.HUF could not be closed";
    default: return "a dictionary could not be read";
  }
}

}  // namespace

bool resident_load(std::string& error) {
  resident_release();
  auto* t = new resident_table;
  // Room for a large dictionary without copying the arena as it grows; pages
  // not written are not taken.
  t->arena.reserve(size_t{1} << 23);
  t->arena.push_back(0);
  walk_state state{t, 0};
  for (int16_t dictionary : {walk_fast, walk_main}) {
    int16_t result = spell_walk(dictionary, take_word, &state);
    if (result != spell_ok || t->arena.size() > UINT32_MAX) {
      error = walk_failure(result);
      delete t;
      return false;
    }
  }
  build_slots(*t, state.entries);
  table = t;
  return true;
}

void resident_release() {
  delete table;
  table = nullptr;
}

bool resident_loaded() { return table != nullptr; }

void find_misses(char* first, char* last, std::vector<const char*>& misses) {
  if (!table) {
    list_node* list = spell_cmd(SPELL_CHECK, first, last, 0);
    for (list_node* n = list; n; n = n->link) misses.push_back(n->value);
    free_list(list);
    return;
  }
  if (first > last) return;
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, first, last, word, &start, &resume);
  while (start < last) {
    if (!accepts(*table, word)) misses.push_back(start);
    next_word(first, resume, last, word, &start, &resume);
  }
}

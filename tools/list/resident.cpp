// The resident table: open addressing over an arena of folded words.
#include "resident.h"

#include "engine.h"
#include "host_file.h"
#include "index_file.h"
#include "out_of_memory.h"
#include "words.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// An arena entry: one byte of length (low 5 bits) and form (the bits
// above), then the folded word. A slot holds an entry's arena offset in its
// high 24 bits and 8 bits of the word's hash below, so that most probes
// that miss never read the arena. Offset 0 is never an entry, so a slot of
// 0 is empty.
constexpr unsigned form_shift = 5;
constexpr uint8_t length_mask = (1u << form_shift) - 1;
constexpr size_t max_arena = size_t{1} << 24;

// The arena: malloc'd so that the room it keeps ahead is never touched
// (and not part of the process's memory) until words are written there.
struct word_arena {
  char* bytes = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  word_arena() = default;
  word_arena(const word_arena&) = delete;
  word_arena& operator=(const word_arena&) = delete;
  ~word_arena() { std::free(bytes); }
  // Room for n more bytes at bytes + used.
  char* room(size_t n) {
    if (used + n > capacity) {
      size_t grown = capacity == 0 ? size_t{1} << 23 : capacity * 2;
      while (grown < used + n) grown *= 2;
      auto* more = static_cast<char*>(std::realloc(bytes, grown));
      if (!more) out_of_memory();
      bytes = more;
      capacity = grown;
    }
    return bytes + used;
  }
};

// CHECKTBL.BIN's body (the slots, the arena and its spare bytes) is summed
// in blocks of this size.
constexpr unsigned block_shift = 12;
constexpr size_t block_size = size_t{1} << block_shift;

void put_u32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }
void put_u64(uint8_t* at, uint64_t v) { std::memcpy(at, &v, sizeof v); }
uint32_t get_u32(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
uint64_t get_u64(const uint8_t* at) {
  uint64_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Built in memory (arena and slots owned), or mapped from CHECKTBL.BIN
// (map owned, words and slot_view pointing into it); lookups read the views.
struct resident_table {
  word_arena arena;
  std::vector<uint32_t> slots;  // size a power of two
  const char* words = nullptr;
  const uint32_t* slot_view = nullptr;
  uint32_t mask = 0;
  size_t entries = 0;
  void* map = nullptr;
  size_t map_size = 0;
  // Mapped: each block of the body is compared with its sum when a lookup
  // first reads it; a block that differs, or an entry outside the arena,
  // makes the table damaged, and a damaged table is given up for the walk.
  const uint8_t* body = nullptr;
  const uint8_t* block_sums = nullptr;
  size_t body_size = 0;
  size_t arena_size = 0;
  mutable std::vector<uint8_t> verified;  // a byte a block: 1 once compared with its sum
  mutable bool damaged = false;
  resident_table() = default;
  resident_table(const resident_table&) = delete;
  resident_table& operator=(const resident_table&) = delete;
  ~resident_table() {
    if (map) munmap(map, map_size);
  }
};

uint32_t slot_tag(uint32_t hash) { return hash >> 24; }

resident_table* table = nullptr;

uint8_t fold(uint8_t c) { return static_cast<uint8_t>(c | (is_letter(c) ? 0x20 : 0)); }

// Keys are hashed eight bytes at a time: every key lies in at least
// key_room readable bytes (the arena ends in that many spare bytes).
constexpr size_t key_room = 32;

uint32_t hash_key(const char* key, size_t length) {
  uint64_t h = length * 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < length; i += 8) {
    uint64_t v;
    std::memcpy(&v, key + i, sizeof v);
    if (length - i < 8) v &= (uint64_t{1} << (8 * (length - i))) - 1;
    h = (h ^ v) * 0x9E3779B97F4A7C15u;
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h ^ h >> 32);
}

// Whether the length bytes at entry (an arena word, with key_room bytes
// readable from it) are key's; eight bytes at a time, as hash_key reads.
bool same_key(const char* entry, const char* key, size_t length) {
  for (size_t i = 0; i < length; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, entry + i, sizeof a);
    std::memcpy(&b, key + i, sizeof b);
    uint64_t diff = a ^ b;
    if (length - i < 8) diff &= (uint64_t{1} << (8 * (length - i))) - 1;
    if (diff != 0) return false;
  }
  return true;
}

// Folds word into out (key_room bytes) and returns its length.
size_t fold_word(const char* word, char* out) {
  size_t n = 0;
  for (; word[n]; ++n) out[n] = static_cast<char>(fold(static_cast<uint8_t>(word[n])));
  std::memset(out + n, 0, key_room - n);
  return n;
}

// Whether n bytes of a mapped table's body from from are as the disk build
// wrote them: each block they lie in compared with its sum the first time.
// False, the table marked damaged, when one is not.
[[gnu::noinline]] bool check_blocks(const resident_table& t, size_t from, size_t n) {
  const size_t last = (from + n - 1) >> block_shift;
  for (size_t b = from >> block_shift; b <= last; ++b) {
    if (t.verified[b]) continue;
    const size_t at = b << block_shift;
    const size_t size = std::min(block_size, t.body_size - at);
    if (spell_checksum_add(spell_checksum_start, t.body + at, size) != get_u64(t.block_sums + 8 * b)) {
      t.damaged = true;
      return false;
    }
    t.verified[b] = 1;
  }
  return true;
}

// check_blocks, at once when the first and last blocks are checked already
// (the bytes span two blocks at most).
[[gnu::always_inline]] inline bool body_read(const resident_table& t, size_t from, size_t n) {
  const size_t first = from >> block_shift, last = (from + n - 1) >> block_shift;
  if (t.verified[first] & t.verified[last]) return true;
  return check_blocks(t, from, n);
}

// The slot holding the folded key, or the empty slot where it would go; in
// a damaged mapped table, an empty slot of none.
const uint32_t* find_slot(const resident_table& t, uint32_t hash, const char* key, size_t length) {
  static constexpr uint32_t none = 0;
  const uint32_t tag = slot_tag(hash);
  const size_t slot_bytes = (size_t{t.mask} + 1) * 4;
  for (uint32_t i = hash & t.mask, probes = 0; probes <= t.mask; i = (i + 1) & t.mask, ++probes) {
    if (t.map && !body_read(t, size_t{i} * 4, 4)) return &none;
    uint32_t slot = t.slot_view[i];
    if (slot == 0) return &t.slot_view[i];
    if ((slot & 0xff) != tag) continue;
    const size_t at = slot >> 8;
    // An entry is read with the key_room bytes after it (same_key).
    if (t.map && (at == 0 || at >= t.arena_size || !body_read(t, slot_bytes + at, 1 + key_room))) {
      t.damaged = true;
      return &none;
    }
    const char* e = t.words + at;
    if ((static_cast<uint8_t>(*e) & length_mask) == length && same_key(e + 1, key, length))
      return &t.slot_view[i];
  }
  t.damaged = true;  // no empty slot: the build always leaves some
  return &none;
}

struct walk_state {
  resident_table* table;
  size_t entries;
  int16_t dictionary;  // the one being walked
};

void take_word(void* context, const walk_word& w) {
  if (!w.decides) return;
  auto* s = static_cast<walk_state*>(context);
  spell_extended_take(s->dictionary, w);  // the same walk builds the extended index
  const size_t length = static_cast<size_t>(w.length);
  word_arena& arena = s->table->arena;
  char* e = arena.room(1 + length);
  e[0] = static_cast<char>(length | static_cast<size_t>(w.form) << form_shift);
  for (size_t i = 0; i < length; ++i) e[1 + i] = static_cast<char>(fold(static_cast<uint8_t>(w.text[i])));
  arena.used += 1 + length;
  ++s->entries;
}

// The table over the arena's entries; an entry whose word is there already
// widens that one's form (the forms are nested: any case, then capitalised,
// then capitals) and is left out.
void build_slots(resident_table& t, size_t entries) {
  size_t size = 1024;
  while (size < entries + entries / 2) size *= 2;
  t.slots.assign(size, 0);
  t.slot_view = t.slots.data();
  t.mask = static_cast<uint32_t>(size - 1);
  t.entries = 0;
  // The slots are read in hash order, which the cache cannot follow: the
  // entries are hashed a few ahead and their first slots fetched early.
  constexpr size_t ahead = 16;
  struct pending {
    size_t at;
    uint32_t hash;
  } ring[ahead];
  size_t next = 1;  // arena offset of the next entry to hash
  size_t queued = 0, done = 0;
  const size_t end = t.arena.used;
  std::memset(t.arena.room(key_room), 0, key_room);  // the spare bytes hash_key may read
  t.words = t.arena.bytes;  // the arena grows no more
  auto hash_next = [&] {
    size_t length = static_cast<uint8_t>(t.arena.bytes[next]) & length_mask;
    uint32_t hash = hash_key(t.arena.bytes + next + 1, length);
    __builtin_prefetch(&t.slots[hash & t.mask], 1);
    ring[queued++ % ahead] = {next, hash};
    next += 1 + length;
  };
  while (next < end && queued < ahead) hash_next();
  while (done < queued) {
    const pending p = ring[done++ % ahead];
    if (next < end) hash_next();
    const char* e = t.arena.bytes + p.at;
    size_t length = static_cast<uint8_t>(*e) & length_mask;
    uint8_t form = static_cast<uint8_t>(*e) >> form_shift;
    auto* slot = const_cast<uint32_t*>(find_slot(t, p.hash, e + 1, length));
    if (*slot == 0) {
      *slot = static_cast<uint32_t>(p.at) << 8 | slot_tag(p.hash);
      ++t.entries;
    } else {
      char& held = t.arena.bytes[*slot >> 8];
      uint8_t held_form = static_cast<uint8_t>(held) >> form_shift;
      if (form < held_form) held = static_cast<char>(length | form << form_shift);
    }
  }
}

// Whether the table holds the folded key in a form that the case accepts
// (capitals: no lower-case letter; capitalised: an upper-case one).
bool holds(const resident_table& t, const char* key, size_t length, bool upper, bool lower) {
  const uint32_t* slot = find_slot(t, hash_key(key, length), key, length);
  if (*slot == 0) return false;
  switch (static_cast<uint8_t>(t.words[*slot >> 8]) >> form_shift) {
    case form_capitals: return !lower;
    case form_capitalised: return upper;
    default: return true;
  }
}

// The table holds every word the fast and main dictionaries decide, so a
// word it does not accept can only be one of the user's: the engine's user
// dictionary and personal list decide that (a probe in memory, no check
// pass), and words added during the session count at once. A word of
// irregular case or beginning with an apostrophe is the user's words' alone,
// as in SPELL_CHECK.
bool accepts(const resident_table& t, const char* word) {
  if (!is_letter(static_cast<uint8_t>(word[0])) || !is_regular_case(word)) return spell_user_accepts(word);
  char key[key_room];
  size_t length = fold_word(word, key);
  const uint32_t* slot = find_slot(t, hash_key(key, length), key, length);
  if (*slot != 0 && form_accepts(static_cast<uint8_t>(t.words[*slot >> 8]) >> form_shift, word)) return true;
  return spell_user_accepts(word);
}

// An all-capitals word holding SS, which a UTF-8 disk's dictionaries may
// spell with ß: spell_check_words looks such a word up itself.
bool capitals_with_ss(const char* key, size_t length, bool lower) {
  return !lower && std::string_view(key, length).find("ss") != std::string_view::npos;
}

// ---- CHECKTBL.BIN (its layout: engine.h) ----

constexpr char table_magic[4] = {'O', 'C', 'T', '2'};
constexpr uint32_t table_byte_order = 0x01020304;
constexpr size_t table_header_size = 40;
constexpr size_t covered_from = 24;  // the header's checksum covers the file from here to the body

size_t block_count(size_t body_size) { return (body_size + block_size - 1) >> block_shift; }


// Maps dir's CHECKTBL.BIN when it was made from exactly these dictionary
// files (their checksum) and its header and block sums are whole (their
// checksum) and agree with its size; null otherwise. The body is checked
// block by block as lookups read it (body_read): a start reads only the
// header and the sums.
resident_table* map_table(const std::string& dir, uint64_t dictionaries) {
  const std::string path = dir + "/" + check_table_file;
  int fd = host_open_regular(path.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat st;
  void* map = MAP_FAILED;
  size_t size = 0;
  if (fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(table_header_size)) {
    size = static_cast<size_t>(st.st_size);
    map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  close(fd);
  if (map == MAP_FAILED) return nullptr;
  const auto* b = static_cast<const uint8_t*>(map);
  const uint32_t slot_count = get_u32(b + 28);
  const uint32_t arena_size = get_u32(b + 32);
  const size_t body_size = size_t{slot_count} * 4 + arena_size + key_room;
  const size_t blocks = block_count(body_size);
  const size_t body_at = table_header_size + 8 * blocks;
  bool ok = std::memcmp(b, table_magic, sizeof table_magic) == 0 && get_u32(b + 4) == table_byte_order &&
            get_u64(b + 8) == dictionaries && slot_count >= 2 && (slot_count & (slot_count - 1)) == 0 &&
            slot_count <= (size_t{1} << 28) && arena_size >= 1 && arena_size <= max_arena &&
            get_u32(b + 36) == blocks && size == body_at + body_size;
  if (ok) ok = spell_checksum_add(spell_checksum_start, b + covered_from, body_at - covered_from) == get_u64(b + 16);
  if (!ok) {
    munmap(map, size);
    return nullptr;
  }
  auto* t = new resident_table;
  t->map = map;
  t->map_size = size;
  t->body = b + body_at;
  t->body_size = body_size;
  t->block_sums = b + table_header_size;
  t->arena_size = arena_size;
  t->verified.assign(blocks, 0);
  t->slot_view = reinterpret_cast<const uint32_t*>(t->body);
  t->words = reinterpret_cast<const char*>(t->body + size_t{slot_count} * 4);
  t->mask = slot_count - 1;
  t->entries = get_u32(b + 24);
  return t;
}

// The checksum of the loaded disk's dictionary files (drive A current).
bool dictionaries_checksum(uint64_t& sum) {
  return checksum_dictionary_files(sum);
}

}  // namespace

bool resident_write(const std::string& dir) {
  uint64_t dictionaries;
  if (!table || table->map || !dictionaries_checksum(dictionaries)) return false;
  const resident_table& t = *table;
  const size_t arena_size = t.arena.used;
  const size_t body_size = t.slots.size() * 4 + arena_size + key_room;
  const size_t blocks = block_count(body_size);
  const size_t body_at = table_header_size + 8 * blocks;
  std::string file(body_at + body_size, '\0');
  auto* b = reinterpret_cast<uint8_t*>(file.data());
  std::memcpy(b, table_magic, sizeof table_magic);
  put_u32(b + 4, table_byte_order);
  put_u64(b + 8, dictionaries);
  put_u32(b + 24, static_cast<uint32_t>(t.entries));
  put_u32(b + 28, static_cast<uint32_t>(t.slots.size()));
  put_u32(b + 32, static_cast<uint32_t>(arena_size));
  put_u32(b + 36, static_cast<uint32_t>(blocks));
  std::memcpy(b + body_at, t.slots.data(), t.slots.size() * 4);
  std::memcpy(b + body_at + t.slots.size() * 4, t.words, arena_size);
  for (size_t k = 0; k < blocks; ++k) {
    const size_t at = k << block_shift;
    put_u64(b + table_header_size + 8 * k,
            spell_checksum_add(spell_checksum_start, b + body_at + at, std::min(block_size, body_size - at)));
  }
  put_u64(b + 16, spell_checksum_add(spell_checksum_start, b + covered_from, body_at - covered_from));
  // Written beside and renamed into place, so a program starting meanwhile
  // maps the old file or the new one, never half of one.
  const std::string path = dir + "/" + check_table_file;
  const std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

bool resident_mapped() { return table != nullptr && table->map != nullptr; }

bool resident_load(const char* disk_dir) {
  resident_release();
  uint64_t dictionaries;
  if (disk_dir && dictionaries_checksum(dictionaries)) {
    table = map_table(disk_dir, dictionaries);
    if (table) return true;
  }
  return resident_walk();
}

bool resident_walk() {
  resident_release();
  auto* t = new resident_table;
  *t->arena.room(1) = 0;  // offset 0: no entry
  t->arena.used = 1;
  walk_state state{t, 0, 0};
  for (int16_t dictionary : {walk_fast, walk_main}) {
    state.dictionary = dictionary;
    if (spell_walk(dictionary, take_word, &state) != spell_ok) {
      delete t;
      return false;
    }
  }
  if (t->arena.used > max_arena) {
    // Beyond what a slot can address: the engine's lookups serve.
    delete t;
    return true;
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

namespace {

// The table's answer for word (length bytes) folded into key (key_room
// bytes, zero after the word), its capitals and lower-case letters
// counted: false for irregular case and for capitals holding SS, as
// resident_accepts_plain says. A damaged mapped table is given up for the
// walk, which then answers.
bool accepts_folded(const char* word, size_t length, const char* key, size_t uppers, size_t lowers) {
  const bool first_upper = word[0] >= 'A' && word[0] <= 'Z';
  // Irregular case (McDonald) is for the user's words alone.
  if (uppers != 0 && lowers != 0 && !(first_upper && uppers == 1)) return false;
  if (capitals_with_ss(key, length, lowers != 0)) return false;
  const bool held = holds(*table, key, length, uppers != 0, lowers != 0);
  if (!table->damaged) return held;
  resident_walk();  // the answers are the walked table's from here on (or the engine's)
  return resident_accepts_plain(word, length);
}

}  // namespace

bool resident_accepts_plain(const char* word, size_t length) {
  if (!table || length < 2 || length > static_cast<size_t>(max_word_len)) return false;
  // Folded as it is read; the case classes of ASCII letters counted on the way.
  char key[key_room] = {};
  size_t uppers = 0, lowers = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(word[i]);
    const bool upper = static_cast<uint8_t>(c - 'A') < 26, lower = static_cast<uint8_t>(c - 'a') < 26;
    if (!upper && !lower && (c != '\'' || i == 0)) return false;
    uppers += upper;
    lowers += lower;
    key[i] = static_cast<char>(c | (upper ? 0x20 : 0));
  }
  return accepts_folded(word, length, key, uppers, lowers);
}

bool resident_accepts_letters(const char* word, size_t length) {
  if (!table || length < 2 || length > static_cast<size_t>(max_word_len)) return false;
  // Every byte a letter: folding sets its 0x20 bit, and a capital is one
  // without it.
  char key[key_room] = {};
  size_t uppers = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(word[i]);
    uppers += (c & 0x20) == 0;
    key[i] = static_cast<char>(c | 0x20);
  }
  return accepts_folded(word, length, key, uppers, length - uppers);
}

bool find_misses(char* first, char* last, std::vector<const char*>& misses) {
  if (!table) {
    list_node* list = spell_cmd(SPELL_CHECK, first, last, 0);
    for (list_node* n = list; n; n = n->link) misses.push_back(n->value);
    free_list(list);
    return spell_error == spell_ok;
  }
  if (first > last) return true;
  const size_t before = misses.size();
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, first, last, word, &start, &resume);
  while (start < last) {
    if (!accepts(*table, word)) misses.push_back(start);
    if (table->damaged) {
      // Given up for the walked table (or, when that walk fails, the
      // engine's lookups), which answer the whole range again.
      misses.resize(before);
      if (!resident_walk()) return false;
      return find_misses(first, last, misses);
    }
    next_word(first, resume, last, word, &start, &resume);
  }
  return true;  // the table and the user's words read no file
}

list_node* resident_check(char* first, char* last) {
  std::vector<const char*> misses;
  const bool ok = find_misses(first, last, misses);
  list_node* list = nullptr;
  list_node* tail = nullptr;  // appended after the last node, never walked from the first
  for (const char* m : misses) {
    list_node* grown = list_append(const_cast<char*>(m), tail);
    if (tail == nullptr) list = tail = grown;
    else if (tail->link != nullptr) tail = tail->link;
  }
  spell_error = ok ? spell_ok : (spell_error != spell_ok ? spell_error : spell_short_read);
  return list;
}

// The resident table: open addressing over slots that hold short words
// whole, and the longer ones' rest in an arena.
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
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// A walk entry: one byte of length (low 5 bits) and form (the bits above),
// then the folded word. A slot's first byte is the same.
constexpr unsigned form_shift = 5;
constexpr uint8_t length_mask = (1u << form_shift) - 1;
constexpr size_t max_arena = size_t{1} << 24;

// The walk's entries, until the slots are built from them: malloc'd so
// that the room it keeps ahead is never touched (and not part of the
// process's memory) until words are written there.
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
  void release() {
    std::free(bytes);
    bytes = nullptr;
    used = capacity = 0;
  }
};

// A slot: byte 0 the word's length (low 5 bits; 0 in an empty slot) and
// its form (the bits above); then a word of up to inline_max bytes itself,
// zero-filled, so that the lookup of such a word (nearly every word of
// running text) reads one slot and nothing else. A longer word has its
// first long_prefix bytes there and, at byte 8, the u32 offset of the whole
// word in the arena, which is read only when the length and those bytes
// are the key's. Four slots fill a cache line.
struct alignas(16) table_slot {
  uint8_t bytes[16];
};
constexpr size_t slot_size = sizeof(table_slot);
constexpr size_t inline_max = slot_size - 1;
constexpr size_t long_prefix = 7;
constexpr size_t long_offset_at = 8;

// A key laid out as a slot holds it: the length, the folded word, zeros up
// to key_room bytes (a word is 29 bytes at most).
constexpr size_t key_room = 32;
struct probe_key {
  alignas(8) uint8_t bytes[key_room];
  size_t length() const { return bytes[0]; }
  const uint8_t* word() const { return bytes + 1; }
};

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

// The bits of a slot's first eight bytes that a key must match: all but
// the form's, whatever the byte order.
constexpr uint64_t match_bits =
    std::bit_cast<uint64_t>(std::array<uint8_t, 8>{length_mask, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});

// CHECKTBL.BIN's body (the slots, then the arena) is summed in blocks of
// this size: small, because a lookup reads one slot and the first lookup
// in a block sums the whole block (a short file's run touches a few
// hundred blocks, each once).
constexpr unsigned block_shift = 9;
constexpr size_t block_size = size_t{1} << block_shift;

// Built in memory (slots and arena owned), or mapped from CHECKTBL.BIN
// (map owned, slot_view and words pointing into it); lookups read the
// views.
struct resident_table {
  word_arena walked;  // the walk's entries, released once the slots hold them
  std::vector<table_slot> slots;  // size a power of two
  std::string long_words;         // the arena: the words longer than inline_max, folded
  const table_slot* slot_view = nullptr;
  const char* words = nullptr;
  uint32_t mask = 0;
  size_t entries = 0;
  void* map = nullptr;
  size_t map_size = 0;
  // Mapped: each block of the body is compared with its sum when a lookup
  // first reads it; a block that differs, or a word outside the arena,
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

resident_table* table = nullptr;

uint8_t fold(uint8_t c) { return static_cast<uint8_t>(c | (is_letter(c) ? 0x20 : 0)); }

// The hash of a key: its first sixteen bytes (the length and up to fifteen
// letters: the slot's own), and the next sixteen for a longer word.
[[gnu::always_inline]] inline uint32_t hash_key(const probe_key& k) {
  constexpr uint64_t mix = 0x9E3779B97F4A7C15u;
  uint64_t h = get_u64(k.bytes) * mix;
  h = (h ^ h >> 29 ^ get_u64(k.bytes + 8)) * mix;
  if (k.length() > inline_max) {
    h = (h ^ h >> 29 ^ get_u64(k.bytes + 16)) * mix;
    h = (h ^ h >> 29 ^ get_u64(k.bytes + 24)) * mix;
  }
  return static_cast<uint32_t>(h ^ h >> 32);
}

// The key of word (zero-ended), folded.
probe_key fold_word(const char* word) {
  probe_key k{};
  size_t n = 0;
  for (; word[n]; ++n) k.bytes[1 + n] = fold(static_cast<uint8_t>(word[n]));
  k.bytes[0] = static_cast<uint8_t>(n);
  return k;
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

// body_read for slot i: a slot lies in one block (a block is whole slots),
// so one byte says whether it was compared.
static_assert(block_size % slot_size == 0);
[[gnu::always_inline]] inline bool slot_read(const resident_table& t, uint32_t i) {
  const size_t from = size_t{i} * slot_size;
  if (t.verified[from >> block_shift]) return true;
  return check_blocks(t, from, slot_size);
}

// Whether the long word of slot s (its length and prefix the key's) is the
// key's: the arena's bytes compared, in a mapped table only once they are
// known to lie in the arena as built.
bool long_word_is(const resident_table& t, const table_slot& s, const probe_key& k) {
  const size_t at = get_u32(s.bytes + long_offset_at), length = k.length();
  if (t.map && (at > t.arena_size || t.arena_size - at < length ||
                !body_read(t, (size_t{t.mask} + 1) * slot_size + at, length))) {
    t.damaged = true;
    return false;
  }
  return std::memcmp(t.words + at, k.word(), length) == 0;
}

// The slot holding the key, or the empty slot where it would go; in a
// damaged mapped table, an empty slot of none.
[[gnu::always_inline]] inline const table_slot* find_slot(const resident_table& t, uint32_t hash,
                                                          const probe_key& k) {
  static constexpr table_slot none{};
  const uint64_t head = get_u64(k.bytes), tail = get_u64(k.bytes + 8);
  for (uint32_t i = hash & t.mask, probes = 0; probes <= t.mask; i = (i + 1) & t.mask, ++probes) {
    if (t.map && !slot_read(t, i)) return &none;
    const table_slot& s = t.slot_view[i];
    const uint64_t first = get_u64(s.bytes);
    if (((first ^ head) & match_bits) == 0) {
      // The length and the first seven letters are the key's.
      if (k.length() <= inline_max ? get_u64(s.bytes + 8) == tail : long_word_is(t, s, k)) return &s;
      if (t.damaged) return &none;
    } else if (s.bytes[0] == 0) {
      return &s;
    }
  }
  t.damaged = true;  // no empty slot: the build always leaves some
  return &none;
}

uint8_t slot_form(const table_slot& s) { return static_cast<uint8_t>(s.bytes[0] >> form_shift); }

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
  word_arena& arena = s->table->walked;
  char* e = arena.room(1 + length);
  e[0] = static_cast<char>(length | static_cast<size_t>(w.form) << form_shift);
  for (size_t i = 0; i < length; ++i) e[1 + i] = static_cast<char>(fold(static_cast<uint8_t>(w.text[i])));
  arena.used += 1 + length;
  ++s->entries;
}

// The slots over the walk's entries, which are released after; an entry
// whose word is there already widens that one's form (the forms are nested:
// any case, then capitalised, then capitals) and is left out.
void build_slots(resident_table& t, size_t entries) {
  size_t size = 1024;
  while (size < entries + entries / 2) size *= 2;
  t.slots.assign(size, table_slot{});
  t.slot_view = t.slots.data();
  t.mask = static_cast<uint32_t>(size - 1);
  t.entries = 0;
  // The slots are read in hash order, which the cache cannot follow: the
  // entries are hashed a few ahead and their first slots fetched early.
  constexpr size_t ahead = 16;
  struct pending {
    probe_key key;
    uint8_t form;
    uint32_t hash;
  } ring[ahead];
  size_t next = 0;  // offset of the next entry to hash
  size_t queued = 0, done = 0;
  const char* entry = t.walked.bytes;
  const size_t end = t.walked.used;
  auto hash_next = [&] {
    pending& p = ring[queued++ % ahead];
    const size_t length = static_cast<uint8_t>(entry[next]) & length_mask;
    p.key = probe_key{};
    p.key.bytes[0] = static_cast<uint8_t>(length);
    std::memcpy(p.key.bytes + 1, entry + next + 1, length);
    p.form = static_cast<uint8_t>(static_cast<uint8_t>(entry[next]) >> form_shift);
    p.hash = hash_key(p.key);
    __builtin_prefetch(&t.slots[p.hash & t.mask], 1);
    next += 1 + length;
  };
  while (next < end && queued < ahead) hash_next();
  while (done < queued) {
    const pending p = ring[done++ % ahead];
    if (next < end) hash_next();
    auto& slot = const_cast<table_slot&>(*find_slot(t, p.hash, p.key));
    const size_t length = p.key.length();
    if (slot.bytes[0] == 0) {
      if (length <= inline_max) {
        std::memcpy(slot.bytes, p.key.bytes, slot_size);
      } else {
        std::memcpy(slot.bytes, p.key.bytes, 1 + long_prefix);
        put_u32(slot.bytes + long_offset_at, static_cast<uint32_t>(t.long_words.size()));
        t.long_words.append(reinterpret_cast<const char*>(p.key.word()), length);
        t.words = t.long_words.data();
      }
      slot.bytes[0] = static_cast<uint8_t>(length | p.form << form_shift);
      ++t.entries;
    } else if (p.form < slot_form(slot)) {
      slot.bytes[0] = static_cast<uint8_t>(length | p.form << form_shift);
    }
  }
  t.words = t.long_words.data();
  t.arena_size = t.long_words.size();
  t.walked.release();
}

// Whether the table holds the folded key in a form that the case accepts
// (capitals: no lower-case letter; capitalised: an upper-case one).
[[gnu::always_inline]] inline bool holds(const resident_table& t, const probe_key& k, uint32_t hash, bool upper,
                                         bool lower) {
  const table_slot& s = *find_slot(t, hash, k);
  if (s.bytes[0] == 0) return false;
  switch (slot_form(s)) {
    case form_capitals: return !lower;
    case form_capitalised: return upper;
    default: return true;
  }
}


// Whether the folded key holds ss: in an all-capitals word, which a UTF-8
// disk's dictionaries may spell with ß, spell_check_words looks it up
// itself.
bool holds_ss(const probe_key& k) {
  return std::string_view(reinterpret_cast<const char*>(k.word()), k.length()).find("ss") != std::string_view::npos;
}

// ---- CHECKTBL.BIN (its layout: engine.h) ----

constexpr char table_magic[4] = {'O', 'C', 'T', '3'};
constexpr uint32_t table_byte_order = 0x01020304;
constexpr size_t table_header_size = 40;
constexpr size_t covered_from = 24;  // the header's checksum covers the file from here to the body
constexpr size_t body_alignment = 64;  // a cache line: four slots in each, none across two

size_t block_count(size_t body_size) { return (body_size + block_size - 1) >> block_shift; }

// Where the body starts: after the header and the block sums, zero-filled
// up to a cache line.
size_t body_offset(size_t blocks) {
  return (table_header_size + 8 * blocks + body_alignment - 1) / body_alignment * body_alignment;
}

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
  const size_t body_size = size_t{slot_count} * slot_size + arena_size;
  const size_t blocks = block_count(body_size);
  const size_t body_at = body_offset(blocks);
  bool ok = std::memcmp(b, table_magic, sizeof table_magic) == 0 && get_u32(b + 4) == table_byte_order &&
            get_u64(b + 8) == dictionaries && slot_count >= 2 && (slot_count & (slot_count - 1)) == 0 &&
            slot_count <= (size_t{1} << 28) && arena_size <= max_arena && get_u32(b + 36) == blocks &&
            size == body_at + body_size;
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
  t->slot_view = reinterpret_cast<const table_slot*>(t->body);
  t->words = reinterpret_cast<const char*>(t->body + size_t{slot_count} * slot_size);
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
  const size_t slots_size = t.slots.size() * slot_size;
  const size_t body_size = slots_size + t.long_words.size();
  const size_t blocks = block_count(body_size);
  const size_t body_at = body_offset(blocks);
  std::string file(body_at + body_size, '\0');
  auto* b = reinterpret_cast<uint8_t*>(file.data());
  std::memcpy(b, table_magic, sizeof table_magic);
  put_u32(b + 4, table_byte_order);
  put_u64(b + 8, dictionaries);
  put_u32(b + 24, static_cast<uint32_t>(t.entries));
  put_u32(b + 28, static_cast<uint32_t>(t.slots.size()));
  put_u32(b + 32, static_cast<uint32_t>(t.long_words.size()));
  put_u32(b + 36, static_cast<uint32_t>(blocks));
  std::memcpy(b + body_at, t.slots.data(), slots_size);
  std::memcpy(b + body_at + slots_size, t.long_words.data(), t.long_words.size());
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

namespace {

// The engine's lookups cost some 30 to 50 us a word on the other
// languages' disks, the table's a fraction of one; a walk costs 0.09 s
// (French, German, Dutch, Portuguese) to 0.25 s (Spanish, Swedish): as
// much as 2,000 to 5,400 words' lookups (bench/README.md). Put off until
// this many, the walk is never made for a small file (an 8 KB one is some
// 1,500 words) and costs a large one about one walk more than today.
constexpr uint64_t default_walk_after = 4'000;

// Words the engine's lookups may still answer before the walk: none
// pending when a table is held, or after the walk was made or given up.
bool walk_pending = false;
uint64_t words_before_walk = 0;

// ORTHOVA_LIST_WALK_AFTER, when set to a count, in place of the default
// (0: the walk at the start, as the tests and benchmarks compare).
uint64_t walk_after() {
  const char* setting = std::getenv("ORTHOVA_LIST_WALK_AFTER");
  if (!setting || !*setting) return default_walk_after;
  char* end;
  errno = 0;
  const unsigned long long n = std::strtoull(setting, &end, 10);
  return *end || errno || setting[0] == '-' ? default_walk_after : n;
}

// No table for now: the engine's lookups answer, and the walk is made once
// walk_after() words have been checked through them (at once when that is
// none).
bool defer_walk() {
  resident_release();
  words_before_walk = walk_after();
  walk_pending = words_before_walk > 0;
  return walk_pending || resident_walk();
}

// Where in first..last the walk is due: the start of the word that uses up
// the words left before it (the walk made, or given up when it fails), or
// last when the range's words do not.
char* walk_point(char* first, char* last) {
  if (!walk_pending || first > last) return last;
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, first, last, word, &start, &resume);
  for (; start < last; next_word(first, resume, last, word, &start, &resume)) {
    if (words_before_walk == 0) {
      walk_pending = false;
      // A walk that fails leaves the engine's lookups, which report the
      // failure themselves when they meet it.
      resident_walk();
      return const_cast<char*>(start);
    }
    --words_before_walk;
  }
  return last;
}

}  // namespace

bool resident_load(const char* disk_dir) {
  resident_release();
  uint64_t dictionaries;
  if (disk_dir && dictionaries_checksum(dictionaries)) {
    table = map_table(disk_dir, dictionaries);
    if (table) return true;
  }
  return defer_walk();
}

bool resident_walk() {
  resident_release();
  auto* t = new resident_table;
  walk_state state{t, 0, 0};
  for (int16_t dictionary : {walk_fast, walk_main}) {
    state.dictionary = dictionary;
    if (spell_walk(dictionary, take_word, &state) != spell_ok) {
      delete t;
      return false;
    }
  }
  if (t->walked.used > max_arena) {
    // More than the table is made to hold: the engine's lookups serve.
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
  walk_pending = false;
}

bool resident_loaded() { return table != nullptr; }

namespace {

// How a word's letters are written, which decides the forms that accept it.
enum class letter_case : uint8_t { lower, capitalised, capitals, irregular };

letter_case case_of(bool first_upper, size_t uppers, size_t lowers) {
  if (uppers == 0) return letter_case::lower;
  if (lowers == 0) return letter_case::capitals;
  return first_upper && uppers == 1 ? letter_case::capitalised : letter_case::irregular;
}

// Whether the table can decide a word of case c folded into k: not one of
// irregular case (McDonald), the user's words' alone, nor capitals holding
// SS.
[[gnu::always_inline]] inline bool table_decides(letter_case c, const probe_key& k) {
  return c != letter_case::irregular && !(c == letter_case::capitals && holds_ss(k));
}

// The table's answer for word (length bytes) folded into k (of that hash),
// of case c, which table_decides: false when the table lacks it. A damaged
// mapped table is given up for the walk, which then answers.
[[gnu::always_inline]] inline bool accepts_folded(const char* word, size_t length, const probe_key& k,
                                                  uint32_t hash, letter_case c) {
  const bool held = holds(*table, k, hash, c != letter_case::lower, c != letter_case::capitals);
  if (!table->damaged) return held;
  // The engine's lookups answer from here on, as on a disk without the
  // file, until the walk is due.
  defer_walk();
  return resident_accepts_plain(word, length);
}

}  // namespace

bool resident_accepts_plain(const char* word, size_t length) {
  if (!table || length < 2 || length > static_cast<size_t>(max_word_len)) return false;
  // Folded as it is read; the case classes of ASCII letters counted on the way.
  probe_key k{};
  k.bytes[0] = static_cast<uint8_t>(length);
  size_t uppers = 0, lowers = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(word[i]);
    const bool upper = static_cast<uint8_t>(c - 'A') < 26, lower = static_cast<uint8_t>(c - 'a') < 26;
    if (!upper && !lower && (c != '\'' || i == 0)) return false;
    uppers += upper;
    lowers += lower;
    k.bytes[1 + i] = static_cast<uint8_t>(c | (upper ? 0x20 : 0));
  }
  const letter_case c = case_of(word[0] >= 'A' && word[0] <= 'Z', uppers, lowers);
  return table_decides(c, k) && accepts_folded(word, length, k, hash_key(k), c);
}

namespace {

// The key of a word of length ASCII letters (2 to max_word_len), and its
// case. Every byte a letter: folding sets its 0x20 bit, and a capital is
// one without it.
[[gnu::always_inline]] inline letter_case fold_letters(const char* word, size_t length, probe_key& k) {
  k = probe_key{};
  k.bytes[0] = static_cast<uint8_t>(length);
  const auto first = static_cast<uint8_t>(word[0]);
  k.bytes[1] = static_cast<uint8_t>(first | 0x20);
  uint8_t all_after = 0xff, any_after = 0;  // the bytes after the first, and-ed and or-ed
  for (size_t i = 1; i < length; ++i) {
    const auto c = static_cast<uint8_t>(word[i]);
    all_after &= c;
    any_after |= c;
    k.bytes[1 + i] = static_cast<uint8_t>(c | 0x20);
  }
  if (all_after & 0x20) return first & 0x20 ? letter_case::lower : letter_case::capitalised;
  return (any_after | first) & 0x20 ? letter_case::irregular : letter_case::capitals;
}

// fold_letters for a word held in its slot whole (up to inline_max letters)
// that has sixteen bytes of text from its start: read eight bytes at a
// time and stored as the key's two halves, which the hash then reads back
// as they were stored (a key stored a byte at a time keeps the hash's reads
// waiting on the stores). Every byte a letter, as for fold_letters.
[[gnu::always_inline]] inline letter_case fold_short_letters(const char* word, size_t length, probe_key& k) {
  constexpr uint64_t case_bits = 0x2020202020202020u;  // a letter's 0x20 bit: set in lower case
  const auto* bytes = reinterpret_cast<const uint8_t*>(word);
  const uint64_t low_mask = length >= 8 ? ~uint64_t{0} : (uint64_t{1} << 8 * length) - 1;
  const uint64_t high_mask = length <= 8 ? 0 : (uint64_t{1} << 8 * (length - 8)) - 1;
  const uint64_t low = get_u64(bytes) & low_mask, high = get_u64(bytes + 8) & high_mask;
  const uint64_t low_folded = low | (case_bits & low_mask), high_folded = high | (case_bits & high_mask);
  k = probe_key{};
  put_u64(k.bytes, length | low_folded << 8);
  put_u64(k.bytes + 8, low_folded >> 56 | high_folded << 8);
  // The case bits of the letters after the first, all of them and those set.
  const uint64_t after_low = case_bits & low_mask & ~uint64_t{0xFF}, after_high = case_bits & high_mask;
  const uint64_t set_low = low & after_low, set_high = high & after_high;
  const bool first_lower = (low & 0x20) != 0;
  if (set_low == after_low && set_high == after_high) return first_lower ? letter_case::lower : letter_case::capitalised;
  return (set_low | set_high) != 0 || first_lower ? letter_case::irregular : letter_case::capitals;
}

bool letters_length_fits(size_t length) { return length >= 2 && length <= static_cast<size_t>(max_word_len); }

// The table holds every word the fast and main dictionaries decide, so a
// word it does not accept can only be one of the user's: the engine's user
// dictionary and personal list decide that (a probe in memory, no check
// pass), and words added during the session count at once. A word of
// irregular case or beginning with an apostrophe is the user's words' alone,
// as in SPELL_CHECK.
bool accepts(const resident_table& t, const char* word) {
  // A word of ASCII letters alone (most of them) has its case read as it
  // is folded, as a plain token's word has.
  size_t letters = 0;
  while (is_letter(static_cast<uint8_t>(word[letters]))) ++letters;
  if (word[letters] == 0 && letters_length_fits(letters)) {
    probe_key k;
    const letter_case c = fold_letters(word, letters, k);
    if (table_decides(c, k))
      return holds(t, k, hash_key(k), c != letter_case::lower, c != letter_case::capitals) || spell_user_accepts(word);
  }
  if (!is_letter(static_cast<uint8_t>(word[0])) || !is_regular_case(word)) return spell_user_accepts(word);
  const probe_key k = fold_word(word);
  const table_slot& s = *find_slot(t, hash_key(k), k);
  if (s.bytes[0] != 0 && form_accepts(slot_form(s), word)) return true;
  return spell_user_accepts(word);
}

}  // namespace

bool resident_accepts_letters(const char* word, size_t length) {
  if (!table || !letters_length_fits(length)) return false;
  probe_key k;
  const letter_case c = fold_letters(word, length, k);
  return table_decides(c, k) && accepts_folded(word, length, k, hash_key(k), c);
}

void resident_accepts_letter_words(std::string_view text, const text_range* words, size_t count, uint8_t* accepted) {
  // A ring of the words folded and hashed ahead, their first slots fetched:
  // word k is probed when word k + ahead has been fetched. A word the table
  // cannot decide is not fetched.
  constexpr size_t ahead = 16;
  struct pending {
    probe_key key;
    uint32_t hash;
    bool decides;
    letter_case c;
  } ring[ahead];
  for (size_t k = 0; k < count + ahead; ++k) {
    if (k >= ahead) {
      const size_t j = k - ahead;
      const pending& p = ring[j % ahead];
      // A damaged mapped table is given up during a call: table is read anew.
      accepted[j] =
          p.decides && table && accepts_folded(text.data() + words[j].start, words[j].length, p.key, p.hash, p.c);
    }
    if (k < count) {
      pending& p = ring[k % ahead];
      const size_t length = words[k].length;
      p.decides = false;
      if (!table || !letters_length_fits(length)) continue;
      const char* word = text.data() + words[k].start;
      const bool eight_at_a_time = std::endian::native == std::endian::little && length <= inline_max &&
                                   text.size() - words[k].start >= 2 * sizeof(uint64_t);
      p.c = eight_at_a_time ? fold_short_letters(word, length, p.key) : fold_letters(word, length, p.key);
      if (!table_decides(p.c, p.key)) continue;
      p.decides = true;
      p.hash = hash_key(p.key);
      __builtin_prefetch(&table->slot_view[p.hash & table->mask]);
    }
  }
}

bool find_misses(char* first, char* last, std::vector<const char*>& misses) {
  // The words before the walk, if it is due in this range, or all of them
  // without a table: the engine's lookups.
  char* from = first;
  if (!table) {
    from = walk_point(first, last);
    if (!table) from = last;  // the walk given up: the engine answers the rest as well
    if (from != first) {
      list_node* list = spell_cmd(SPELL_CHECK, first, from, 0);
      for (list_node* n = list; n; n = n->link) misses.push_back(n->value);
      free_list(list);
      if (spell_error != spell_ok || from == last) return spell_error == spell_ok;
    }
  }
  if (first > last) return true;
  const size_t before = misses.size();
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, from, last, word, &start, &resume);
  while (start < last) {
    if (!accepts(*table, word)) misses.push_back(start);
    if (table->damaged) {
      // Given up for the engine's lookups (the walk put off as on a disk
      // without the file), which answer the table's words of the range
      // again.
      misses.resize(before);
      defer_walk();
      return find_misses(first, last, misses);  // a mapped table: from is first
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

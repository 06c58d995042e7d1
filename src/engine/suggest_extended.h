// The extended suggester: a second way to answer a suggestion request, beside
// the classic one (make_suggestions), over every word the loaded dictionaries
// hold (fast, main and user), for any first letter and any length.
//
// Design:
// - The index (built once, from a plain list of words with their size levels,
//   at SPELL_INIT when the extended suggestions are wanted or at the first
//   request that needs it) holds each distinct word folded to lower case
//   (accented capitals too), in byte order, packed into one text buffer,
//   with how many bytes it shares with the word before it, its dictionary form (the case it is
//   written in: "John", "NASA") and its size level. The sorted keys with
//   their shared-prefix lengths are a trie laid flat: a depth-first walk of
//   the trie is a pass over the keys in order.
// - Candidates: (1) every word within a small edit distance of the request
//   (insertions, deletions, substitutions, neighbouring letters exchanged,
//   each of a whole character: the keys are UTF-8),
//   found by that walk with one row of the edit-distance table per trie
//   level, a subtree being passed over as soon as its row exceeds the bound
//   (1 to 3 by the word's length in characters; 1 under another first
//   letter, accents left off);
//   (2) every word with the request's sound-alike key (sound_key), from a hash
//   table of the keys, whatever its distance ("nite" finds "night"; the
//   engine fills it at the first request, to keep start-up short); (3) user
//   words, few and added at any time, compared one by one. The sound-alike
//   key follows English spelling: for other languages it is left out.
// - Ranking: a weighted edit distance (edit_cost) that knows the keyboard and
//   the common letter confusions, plus a penalty when the sound-alike keys
//   differ, plus a prior from the word's size level (level 10 words are the
//   commonest and cost nothing). The common-misspelling table's correction
//   goes first where it applies.
// - Levels reach the program from the program disk: the disk build writes
//   WORDLVL.BIN beside the dictionaries (tools/levels, orthova-levels, from
//   the scowl lists the disk is made of; read by apply_word_levels), one
//   size level per distinct lower-case word in this index's order, guarded
//   by the word count and a checksum of the words; a disk without the file,
//   or whose file does not match its words, ranks every word as if of one
//   middle level.
//
// Memory: an index built in memory lives on the general C++ heap, not in
// the engine's pool or its 64 KiB heap budget, from its build to SPELL_TERM:
// the keys' text, 7 bytes an entry (shared prefix, length, level, sound
// chain), the forms that differ from their keys, 1/32 of the keys' offsets,
// the groups and the sound buckets: about 2.5 MB for the shipped disk.
// Building adds no copy of the word list when the words come in order, as a
// dictionary walk gives them. An index read from the disk's SUGGIDX.BIN
// takes no heap for its arrays: they are views of the mapped file, read in
// place, its pages the system's file cache's rather than copies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A word as the index takes it: its text as the dictionary holds it and its
// size level (10 the commonest, up to 95; level_unknown when not known).
struct dictionary_word {
  std::string text;
  uint8_t level;
};
constexpr uint8_t level_unknown = 0;
constexpr uint8_t level_user = 1;  // a word of the user dictionary

// An array of the index: elements of its own while the index is built in
// memory, or a view of elements that lie elsewhere (a mapped SUGGIDX.BIN)
// and are read where they are. Reading is the same either way. Whatever
// changes a viewed array (writable and the growing calls) first copies its
// elements into storage of its own, and a copy of an array owns its
// elements, so that the copy outlives the view's memory; a move keeps the
// view.
template <typename T>
struct index_array {
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const T*;

  index_array() = default;
  index_array(const index_array& other) : own(other.begin(), other.end()) {}
  index_array(index_array&&) = default;
  index_array& operator=(const index_array& other) {
    if (this != &other) {
      own.assign(other.begin(), other.end());
      viewed = nullptr;
      viewed_size = 0;
    }
    return *this;
  }
  index_array& operator=(index_array&&) = default;

  // Reads n elements at at (which stay valid while this array views them)
  // instead of its own.
  void view(const T* at, size_t n) {
    own = std::vector<T>();
    viewed = at;
    viewed_size = n;
  }
  bool is_view() const { return viewed != nullptr; }

  const T* data() const { return viewed != nullptr ? viewed : own.data(); }
  size_t size() const { return viewed != nullptr ? viewed_size : own.size(); }
  bool empty() const { return size() == 0; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  const T& operator[](size_t i) const { return data()[i]; }
  const T& back() const { return data()[size() - 1]; }

  // Changing the elements: storage of its own first. Reading never copies
  // (data and [] are read-only even on an array that may change).
  T* writable() { return owned().data(); }
  void reserve(size_t n) { owned().reserve(n); }
  void resize(size_t n) { owned().resize(n); }
  void clear() { owned().clear(); }
  void push_back(T v) { owned().push_back(v); }
  void pop_back() { owned().pop_back(); }
  void assign(size_t n, T v) { owned().assign(n, v); }
  template <typename It>
  void assign(It first, It last) {
    std::vector<T> copy(first, last);  // first..last may be this array's own
    owned() = std::move(copy);
  }
  // Appends first..last (the only place the index inserts).
  template <typename It>
  void append(It first, It last) {
    owned().insert(owned().end(), first, last);
  }

  friend bool operator==(const index_array& a, const index_array& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const index_array& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::vector<T>& owned() {
    if (viewed != nullptr) {
      own.assign(viewed, viewed + viewed_size);
      viewed = nullptr;
      viewed_size = 0;
    }
    return own;
  }
  std::vector<T> own;
  const T* viewed = nullptr;
  size_t viewed_size = 0;
};

struct extended_index {
  index_array<char> keys;            // the keys in order, each closed by a zero byte
  index_array<uint32_t> key_marks;   // the offset of every key_mark_step-th key
  index_array<uint8_t> shared;       // per entry: characters shared with the key before
  index_array<uint8_t> length;       // per entry: the key's length
  index_array<uint8_t> level;        // per entry
  index_array<uint32_t> sound_next;  // per entry: the next entry of its sound bucket + 1
  index_array<uint32_t> sound_head;  // per bucket: its first entry + 1, 0 empty
  // The groups: runs of entries that share their first group_prefix
  // characters (a walk passes a closed subtree group by group).
  index_array<uint32_t> group_entry;  // ascending: each group's first entry
  index_array<uint32_t> group_at;     // its key's offset
  index_array<uint32_t> form_entry;   // ascending: the entries whose form differs from the key
  index_array<uint32_t> form_at;      // for each: its form's offset in forms
  index_array<char> forms;
  std::vector<dictionary_word> extra;  // user words, compared one by one
  size_t count = 0;                  // entries
  bool built = false;
  bool sounds_built = false;         // the sound buckets are filled
  // While building: the last key's offset, whether keys came in order, and
  // words to add only when the index lacks them.
  uint32_t last_at = 0;
  bool ordered = true;
  std::vector<dictionary_word> if_missing;
};
constexpr size_t key_mark_step = 32;
constexpr size_t group_prefix = 3;

// Building: begin, add words (any case; a word equal to the last one added
// ignoring case is merged with it: the lower-case form and the lowest known
// level win), finish. Words that come in order cost nothing more; out of
// order, finish sorts. Words that are empty or longer than 29 characters are
// left out.
void begin_extended_index(extended_index& index);
void add_index_word(extended_index& index, std::string_view word, uint8_t level);
// A word added at finish only when no word equal to it ignoring case is in.
void add_index_word_if_missing(extended_index& index, std::string_view word, uint8_t level);
// The sound buckets take about a quarter of the build: without with_sound
// they are left to add_sound_buckets (the engine adds them at the first
// request, so that start-up stays short). Until then only the edit-distance
// walk finds candidates.
void finish_extended_index(extended_index& index, bool with_sound = true);
void add_sound_buckets(extended_index& index);
// All three over a plain list of words.
void build_extended_index(extended_index& index, const std::vector<dictionary_word>& words);
// The same over words of one level, in any order, without copying them or
// sorting the index built (a small index: the exact-form table's).
void build_extended_index(extended_index& index, const std::vector<std::string_view>& words, uint8_t level);
// Adds a word (a user word added during a session) to the index's extra words.
void add_extended_word(extended_index& index, std::string_view word, uint8_t level);
void clear_extended_index(extended_index& index);

// The languages the ranking knows: each one's keyboard for the neighbouring
// keys, and for English alone its spelling of sounds (the sound-alike key,
// its buckets and its penalty, and the other spellings of a sound that
// edit_cost prices). A disk says its language in LANGUAGE.TXT
// (load_disk_language); without one it is English.
enum class suggest_language : uint8_t { english, german, french, spanish, italian, portuguese, dutch, swedish };
// The language of a disk's name (german, french, spanish, italian,
// portuguese, brazilian, dutch, swedish; brazilian types on the Portuguese
// letters' keys); english for any other name.
suggest_language suggest_language_named(std::string_view name);

// The characters of the keys: the suggester counts its edits in them, so
// that no candidate differs from the typed word by part of a character. One
// character of s from at: its code point and its length in bytes (a byte
// that begins no whole UTF-8 sequence is a character of its own, 0xDC00
// plus the byte).
struct key_char {
  char32_t code;
  uint8_t length;
};
key_char utf8_key_char_at(std::string_view s, size_t at);
// Inline: the trie walk asks it of every character it reads.
inline key_char key_char_at(std::string_view s, size_t at) {
  const auto c = static_cast<uint8_t>(s[at]);
  return c < 0x80 ? key_char{c, 1} : utf8_key_char_at(s, at);
}
// The characters of s into out (at most cap); their count.
size_t key_chars(std::string_view s, char32_t* out, size_t cap);
// The letter a character is written with when its accents are left off
// (é, è, ê e; Ä a; ñ n), as an ASCII letter in lower case; the code itself
// for any other character (ß, æ, œ, whose folded forms are two letters).
char32_t latin_base_letter(char32_t c);
inline char32_t base_letter(char32_t c) {
  if (c >= 0x80) return latin_base_letter(c);
  return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}
// The two ASCII letters a character folds to (ß ss, æ ae, œ oe, ĳ ij, þ
// th), or nullptr.
const char* two_letter_fold(char32_t c);

// At most count suggestions for word, best first, as dictionary forms given
// the word's letter case (all capitals: all capitals; capitalised: the first
// letter a capital). correction, when not null, is the common-misspelling
// table's entry for the word: it goes first. beside, when not null, is a
// second index whose words are candidates too, ranked with the first's (the
// exact-form table's words, kept apart so that the first stays the one its
// levels file was written for). language chooses the keyboard and whether
// the sound-alike key counts (English only: another language's index needs
// no sound buckets). Empty for a word of fewer than two characters or more
// than 29 bytes.
std::vector<std::string> extended_suggestions(const extended_index& index, std::string_view word,
                                              int count, const char* correction,
                                              const extended_index* beside = nullptr,
                                              suggest_language language = suggest_language::english);

// The sound-alike key of word (lower or upper case letters; other bytes are
// passed over) in out: consonant sounds by rules of English spelling
// ("phone" and "fone" give FN, "night" and "nite" NT), a leading vowel as A.
void sound_key(std::string_view word, std::string& out);
// The same into key (sound_key_size bytes, not closed); returns its length.
constexpr size_t sound_key_size = 64;
size_t sound_key_chars(std::string_view word, char* key);

// The weighted edit distance from typed to intended (both lower case,
// UTF-8), in tenths of an edit, over their characters: substitutions,
// insertions, deletions and neighbouring letters exchanged, cheaper where
// typists err: an accent left off, put on or wrong (and ß for ss) cheapest
// of all, then keyboard neighbours on the language's keyboard, vowels for
// vowels, letters that sound alike, a letter doubled or undoubled.
int edit_cost(std::string_view typed, std::string_view intended,
              suggest_language language = suggest_language::english);

// The size levels of a built index's entries, as the disk build writes them
// (WORDLVL.BIN): "OWL1", the count of entries (u32 big-endian), a hash of
// the keys in order, each closed by a zero byte (u32: FNV-1a over 64-bit
// little-endian words, folded to 32 bits), then one
// level byte per entry. The checksum and count let a reader refuse a file
// made for other words.
std::vector<uint8_t> encode_word_levels(const extended_index& index);
// Applies such a file's levels to the index. False, and the index unchanged,
// when the file does not match its words.
bool apply_word_levels(extended_index& index, const uint8_t* data, size_t size);

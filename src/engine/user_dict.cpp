// The user dictionary: a table of 16-bit tags probed by double hashing, and
// the file USERDICT.TXT it is loaded from and appended to.
#include "dictionary.h"

#include "platform.h"

#include <array>
#include <cstring>
#include <ctime>

uint16_t* user_dict = nullptr;
int16_t user_count = 0;

namespace {

constexpr uint8_t end_of_text = 0x1A;
constexpr uint8_t file_tail[] = {0x20, 0x20, end_of_text};
constexpr int dos_no_such_file = 18;  // find-first: no more files
// The most bytes after the words' ending 1A that an add moves on behind the
// new word; a file with more is not written to.
constexpr long max_kept_after_end = 4096;
// The file's size when the add in hand began (a take-back restores it).
long size_before_add = -1;

int home_slot(uint32_t h) { return static_cast<int>(h % user_slots); }
int probe_step(uint32_t h) { return static_cast<int>(h % (user_slots - 2)) + 1; }

// One byte, or false at the end of the file. A failed read also ends the
// content, and sets spell_error to 3 so that SPELL_INIT does not pass off a
// partly read dictionary as loaded.
bool read_byte(int file, uint8_t* c) {
  long n = dos_read(file, c, 1);
  if (n < 0) spell_error = spell_short_read;
  return n == 1;
}

// Whether the file is known to be absent (find-first says no such file), so
// that creating it loses nothing.
bool surely_absent(const char* name) {
  static uint8_t search_area[43];
  dos_set_dta(search_area);
  return dos_find_first(name, 0) == dos_no_such_file;
}

// Writes the bytes; false (spell_error 4) when fewer were written.
bool write_all(int file, const void* bytes, size_t n) {
  if (dos_write(file, bytes, n) == static_cast<long>(n)) return true;
  spell_error = spell_short_write;
  return false;
}

// Walks the word's probe path to the slot that holds its tag or to the first
// empty slot. The table never fills (at most 1,500 tags), so the walk ends.
int probe(const uint16_t* table, uint32_t h, uint16_t tag) {
  int i = home_slot(h);
  int step = probe_step(h);
  while (table[i] != 0 && table[i] != tag) {
    i -= step;
    if (i < 0) i += user_slots;
  }
  return i;
}

// Enters word and its case forms. The forms are judged from the first letter
// on, so that a word beginning with apostrophes ('tis) gets the forms 'Tis and
// 'TIS like tis gets Tis and TIS.
void enter_forms(uint16_t* table, const char* word) {
  if (!table) return;
  user_insert(table, word);
  char form[word_buf_size];
  std::strncpy(form, word, max_word_len);
  form[max_word_len] = 0;
  size_t lead = 0;
  while (form[lead] && !is_letter(static_cast<uint8_t>(form[lead]))) ++lead;
  char* rest = form + lead;
  if (*rest == 0) return;
  if (is_capitalised(rest)) {
    upcase_word(form);
    user_insert(table, form);
  } else if (is_all_lower(rest)) {
    *rest = static_cast<char>(*rest & ~0x20);
    user_insert(table, form);
    upcase_word(form);
    user_insert(table, form);
  }
}

// Where the words of the open file end as load_user_dict reads them: the
// offset of the 1A that ends them when bytes follow it, or -1 when the words
// run to the file's end (or to a final 1A). -2 when the file could not be read.
long words_end(int file, long size) {
  if (dos_seek(file, 0, dos_origin_start) != 0) return -2;
  char word[word_buf_size];
  int16_t error = spell_error;
  spell_error = 0;
  while (read_user_word(file, word)) {
  }
  bool failed = spell_error != 0;
  spell_error = error;
  long pos = dos_seek(file, 0, dos_origin_current);
  if (failed || pos < 0) return -2;
  return pos < size ? pos - 1 : -1;
}

// Appends word to the file in one write: over the 1A that ends the words,
// otherwise after the last byte, then 20 20 1A. Bytes after an ending 1A
// that is not the file's last byte (an editor's final newline) follow the
// new 1A as they were, so that the word is read by the next run. The word is
// put apart from a word the file ends in by two spaces, so that neither
// changes. One write means an add cut short at any point (a kill, a full
// disk) leaves every earlier word whole; a failed read or seek writes
// nothing (spell_error 4).
void append_to_file(const char* name, const char* word) {
  int file = dos_open(name, dos_access_read_write);
  if (file < 0) {
    spell_error = spell_open_failed;
    return;
  }
  static uint8_t record[2 + word_buf_size + sizeof file_tail + max_kept_after_end];
  long size = dos_seek(file, 0, dos_origin_end);
  size_before_add = size;
  long end = size < 0 ? -2 : words_end(file, size);
  long kept = end >= 0 ? size - end - 1 : 0;
  long tail_at = end >= 0 ? end : size;  // where the bytes looked at end
  long have = tail_at < 0 ? 0 : (tail_at < 2 ? tail_at : 2);
  uint8_t last[2] = {0, 0};
  bool ok = end != -2 && kept <= max_kept_after_end &&
            dos_seek(file, tail_at - have, dos_origin_start) == tail_at - have &&
            dos_read(file, last, static_cast<size_t>(have)) == have;
  long at = tail_at;
  int before = have > 0 ? last[have - 1] : -1;
  if (end < 0 && have > 0 && last[have - 1] == end_of_text) {
    at = tail_at - 1;
    before = have > 1 ? last[0] : -1;
  }
  size_t n = 0;
  if (ok) {
    if (before >= 0 && (is_letter(static_cast<uint8_t>(before)) || is_word_joiner(static_cast<uint8_t>(before)))) {
      record[n++] = ' ';
      record[n++] = ' ';
    }
    size_t length = strnlen(word, max_word_len);
    std::memcpy(record + n, word, length);
    n += length;
    std::memcpy(record + n, file_tail, sizeof file_tail);
    n += sizeof file_tail;
    if (kept > 0) {
      ok = dos_seek(file, end + 1, dos_origin_start) == end + 1 &&
           dos_read(file, record + n, static_cast<size_t>(kept)) == kept;
      n += static_cast<size_t>(kept);
    }
  }
  if (ok && dos_seek(file, at, dos_origin_start) == at) {
    if (dos_write(file, record, n) != static_cast<long>(n)) spell_error = spell_short_write;
  } else {
    spell_error = spell_short_write;  // nothing could be written
  }
  dos_close(file);
}


// The adds of this run, newest last, with the file's size before each: what
// a take-back needs to remove exactly the bytes the add wrote.
struct add_record {
  char word[word_buf_size];
  long size_before;  // -1: the file refused the add (the word is known for this run only)
};
std::array<add_record, user_max_words> adds;
int add_count = 0;

void remember_add(const char* word, long size_before) {
  if (add_count == static_cast<int>(adds.size())) return;
  add_record& r = adds[static_cast<size_t>(add_count++)];
  std::memset(r.word, 0, sizeof r.word);
  std::memcpy(r.word, word, strnlen(word, max_word_len));
  r.size_before = size_before;
}

// The file's advisory lock, the one every add takes: waited for up to about
// two seconds (another checker's add holds it for a moment only).
bool lock_file(int file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (dos_lock_file(file) == 0) return true;
    if (dos_extended_error() != dos_error_lock_violation) return false;
    timespec pause{0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

bool is_word_byte(uint8_t c) { return is_letter(c) || is_word_joiner(c); }

// The largest file a take-back reads whole: 500 words of 29 letters with
// their separators, and the bytes an add keeps after the ending 1A.
constexpr long max_take_back_size = 32768;

// Where the add of word (of length n) stands in the file's bytes, when it is
// the last word written: the range to remove, [*from, *to), such that the
// file keeps size_before bytes. An add writes [two spaces] word 20 20 1A
// over the 1A that ended the words (or after the last byte), so the ranges
// that may be its own are the word and its two blanks, with or without the
// two spaces before it, with or without a 1A that is the file's last byte.
bool find_add(const uint8_t* bytes, long size, const char* word, long n, long size_before, long* from,
              long* to) {
  const void* marker = std::memchr(bytes, end_of_text, static_cast<size_t>(size));
  if (marker == nullptr) return false;
  long end = static_cast<const uint8_t*>(marker) - bytes;
  long start = end - 2 - n;
  if (start < 0 || bytes[end - 1] != ' ' || bytes[end - 2] != ' ') return false;
  if (std::memcmp(bytes + start, word, static_cast<size_t>(n)) != 0) return false;
  if (start > 0 && is_word_byte(bytes[start - 1])) return false;
  bool spaces_before = start >= 2 && bytes[start - 1] == ' ' && bytes[start - 2] == ' ';
  bool marker_last = end == size - 1;
  const long starts[] = {start, spaces_before ? start - 2 : -1};
  const long ends[] = {end, marker_last ? end + 1 : -1};
  for (long s : starts) {
    for (long e : ends) {
      if (s < 0 || e < 0 || size - (e - s) != size_before) continue;
      *from = s;
      *to = e;
      return true;
    }
  }
  return false;
}

// Reads the words of the file into the table afresh (emptied first).
void reload_table(uint16_t* table, const char* name) {
  std::memset(table, 0, user_slots * sizeof(uint16_t));
  user_count = 0;
  int file = dos_open(name, dos_access_read);
  if (file < 0) return;
  char word[word_buf_size];
  while (user_count < user_max_words && read_user_word(file, word)) add_case_forms(word);
  dos_close(file);
}

// Removes [from, to) of the open file of size bytes: the bytes after the
// range move up in one write, then the file is cut to its new length.
bool remove_range(int file, const uint8_t* bytes, long size, long from, long to) {
  long rest = size - to;
  if (dos_seek(file, from, dos_origin_start) != from) return false;
  if (rest > 0 && dos_write(file, bytes + to, static_cast<size_t>(rest)) != rest) return false;
  return dos_truncate(file, size - (to - from)) == 0;
}

}  // namespace

uint32_t user_hash(const char* word) {
  uint32_t h = 0;
  size_t len = std::strlen(word);
  size_t i = 0;
  for (; i + 4 <= len; i += 4) {
    h ^= uint32_t{static_cast<uint8_t>(word[i])} << 24 |
         uint32_t{static_cast<uint8_t>(word[i + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(word[i + 2])} << 8 | static_cast<uint8_t>(word[i + 3]);
  }
  uint32_t tail = 0;
  for (; i < len; ++i) tail = tail << 8 | static_cast<uint8_t>(word[i]);
  return h ^ tail;
}

uint16_t user_tag(const char* word) {
  const auto* w = reinterpret_cast<const uint8_t*>(word);
  int32_t h = w[0];
  size_t len = 0;
  for (; w[len]; ++len) {
    // The product modulo 2^32 as a signed number, then an arithmetic shift.
    uint32_t product = static_cast<uint32_t>(h) * w[len];
    h = static_cast<int32_t>(product) >> 4;
  }
  h += static_cast<int32_t>(len);
  return static_cast<uint16_t>(h % 65521);
}

bool user_find(const uint16_t* table, const char* word) {
  if (!table) return false;
  uint32_t h = user_hash(word);
  uint16_t tag = user_tag(word);
  return tag != 0 && table[probe(table, h, tag)] == tag;
}

void user_insert(uint16_t* table, const char* word) {
  uint32_t h = user_hash(word);
  uint16_t tag = user_tag(word);
  if (tag == 0) return;  // 0 marks an empty slot: such a word cannot be held
  int i = probe(table, h, tag);
  table[i] = tag;
}

void add_case_forms(const char* word) {
  if (user_count >= user_max_words) return;
  enter_forms(user_dict, word);
  ++user_count;
}

bool read_user_word(int file, char* buffer) {
  std::memset(buffer, 0, word_buf_size);
  uint8_t c;
  if (!read_byte(file, &c) || c == end_of_text) return false;
  while (!is_letter(c))
    if (!read_byte(file, &c) || c == end_of_text) return false;
  int n = 0;
  while ((is_letter(c) || is_word_joiner(c)) && n < max_word_len) {
    buffer[n++] = static_cast<char>(c);
    if (!read_byte(file, &c)) return false;
  }
  return true;
}

bool load_user_dict(const char* name) {
  user_dict = static_cast<uint16_t*>(heap_alloc(user_slots * sizeof(uint16_t)));
  if (!user_dict) return false;
  std::memset(user_dict, 0, user_slots * sizeof(uint16_t));
  user_count = 0;
  // A file that exists but does not open is not recreated: that would wipe
  // the user's words. The creation is exclusive, so that of two checkers
  // starting at the same moment the second reads what the first created
  // instead of wiping a word the first has just added.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int file = dos_open(name, dos_access_read);
    if (file >= 0) {
      // A full table takes no more words: the rest of the file is not read.
      char word[word_buf_size];
      while (user_count < user_max_words && read_user_word(file, word)) add_case_forms(word);
      engine_close(file);
      return true;
    }
    if (!surely_absent(name)) break;
    file = dos_create_new(name);
    if (file >= 0) {
      write_all(file, file_tail, sizeof file_tail);
      dos_close(file);
      return true;
    }
    if (dos_extended_error() != dos_error_file_exists) break;
  }
  spell_error = spell_open_failed;
  heap_free(user_dict);
  user_dict = nullptr;
  return false;
}

list_node* user_add(uint16_t* table, const char* name, char* first, char* last) {
  if (user_count >= user_max_words) {
    spell_error = spell_user_dict_full;
    return nullptr;
  }
  if (first > last) return list_append(last, nullptr);
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, first, last, word, &start, &resume);
  if (std::strlen(word) < 2) return list_append(const_cast<char*>(start), nullptr);
  size_before_add = -1;
  append_to_file(name, word);
  remember_add(word, spell_error == spell_ok ? size_before_add : -1);
  enter_forms(table, word);
  ++user_count;
  return nullptr;
}

take_back_result user_take_back(uint16_t* table, const char* name, const char* word) {
  if (table == nullptr) return take_back_result::kept;
  bool recorded = add_count > 0 && std::strcmp(adds[static_cast<size_t>(add_count - 1)].word, word) == 0;
  if (!recorded) return take_back_result::kept;
  const add_record& r = adds[static_cast<size_t>(add_count - 1)];
  if (r.size_before < 0) {
    // Never written: the word was known for this run only, and the table
    // forgets it.
    --add_count;
    reload_table(table, name);
    return take_back_result::taken_back;
  }
  int file = dos_open(name, dos_access_read_write);
  if (file < 0) return take_back_result::kept;
  static uint8_t bytes[max_take_back_size];
  take_back_result result = take_back_result::kept;
  long size = dos_seek(file, 0, dos_origin_end);
  long from = 0, to = 0;
  if (lock_file(file) && size > 0 && size <= max_take_back_size && dos_seek(file, 0, dos_origin_start) == 0 &&
      dos_read(file, bytes, static_cast<size_t>(size)) == size &&
      find_add(bytes, size, word, static_cast<long>(std::strlen(word)), r.size_before, &from, &to) &&
      remove_range(file, bytes, size, from, to))
    result = take_back_result::taken_back;
  dos_close(file);
  if (result == take_back_result::taken_back) {
    --add_count;
    reload_table(table, name);
  }
  return result;
}

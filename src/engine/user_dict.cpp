// The user dictionary: a table of 16-bit tags probed by double hashing, and
// the file USERDICT.TXT it is loaded from and appended to.
#include "dictionary.h"

#include "platform.h"

#include <cstring>
#include <vector>

uint16_t* user_dict = nullptr;
int16_t user_count = 0;

namespace {

constexpr int dos_no_such_file = 18;  // find-first: no more files
constexpr uint8_t end_of_text = 0x1A;
constexpr uint8_t file_tail[] = {0x20, 0x20, end_of_text};
// The most bytes after the words' ending 1A that an add moves on behind the
// new word; a file with more is not written to.
constexpr long max_kept_after_end = 4096;

}  // namespace

bool surely_absent(const char* name) {
  static uint8_t search_area[43];
  dos_set_dta(search_area);
  return dos_find_first(name, 0) == dos_no_such_file;
}

namespace {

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

// One add of this run, kept so that the latest can be taken back.
struct run_add {
  std::string word;
  bool personal = false;  // PERSONAL.TXT, else USERDICT.TXT
  bool written = false;   // false: known for the run only
  file_record record;
};
std::vector<run_add> run_adds;
// The words in the tag table, as they were taken in: tags cannot be taken
// out of the table, so taking a word back makes it again from these.
std::vector<std::string> table_words;

// Enters word and its case forms. The forms are judged from the first letter
// on, so that a word beginning with apostrophes ('tis) gets the forms 'Tis and
// 'TIS like tis gets Tis and TIS.
void enter_forms(uint16_t* table, const char* word) {
  if (!table) return;
  std::string forms[3];
  const int n = case_forms(std::string(word, strnlen(word, max_word_len)), forms);
  for (int i = 0; i < n; ++i) user_insert(table, forms[i].c_str());
}

void take_into_table(uint16_t* table, const char* word) {
  enter_forms(table, word);
  table_words.emplace_back(word, strnlen(word, max_word_len));
  ++user_count;
}

// Where the words of the open file end as load_user_dict reads them: the
// offset of the 1A that ends them when bytes follow it, or -1 when the words
// run to the file's end (or to a final 1A). -2 when the file could not be read.
// count is the number of words a load takes from it.
long words_end(int file, long size, long* count) {
  *count = 0;
  if (dos_seek(file, 0, dos_origin_start) != 0) return -2;
  char word[word_buf_size];
  int16_t error = spell_error;
  spell_error = 0;
  while (read_user_word(file, word)) ++*count;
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
//
// The whole add is under the file's exclusive lock, so that an add by
// another program never comes between finding the end and writing there.
// record says what was written (for taking the add back). The words are
// counted again under the lock too: a file that other programs have filled
// to 500 words meanwhile takes no more (a 501st would never be read), and
// then nothing is written and false returned (spell_error unchanged).
bool append_to_file(const char* name, const char* word, file_record* written) {
  int file = dos_open(name, dos_access_read_write);
  if (file < 0) {
    spell_error = spell_open_failed;
    return true;
  }
  // Without locks on this file system the add still goes ahead, as alone.
  dos_lock_file_wait(file, false);
  static uint8_t record[2 + word_buf_size + sizeof file_tail + max_kept_after_end];
  long size = dos_seek(file, 0, dos_origin_end);
  long count = 0;
  long end = size < 0 ? -2 : words_end(file, size, &count);
  if (end != -2 && count >= user_max_words) {
    dos_close(file);
    return false;
  }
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
  size_t lead = 0;
  if (ok) {
    if (before >= 0 && (is_letter(static_cast<uint8_t>(before)) || is_word_joiner(static_cast<uint8_t>(before)))) {
      record[n++] = ' ';
      record[n++] = ' ';
      lead = 2;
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
    written->at = at;
    written->lead = lead;
    written->written.assign(reinterpret_cast<const char*>(record), n);
    // What the record went over: the final 1A it replaced, then the bytes
    // it moved on behind itself.
    written->replaced.assign(at < size ? 1 : 0, static_cast<char>(end_of_text));
    if (kept > 0) written->replaced.append(reinterpret_cast<const char*>(record) + n - kept, static_cast<size_t>(kept));
  } else {
    spell_error = spell_short_write;  // nothing could be written
  }
  dos_close(file);
  return true;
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
  take_into_table(user_dict, word);
}

const std::vector<std::string>& user_table_words() { return table_words; }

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
  table_words.clear();
  // A file that exists but does not open is not recreated: that would wipe
  // the user's words. The creation is exclusive, so that of two checkers
  // starting at the same moment the second reads what the first created
  // instead of wiping a word the first has just added; a file that another
  // checker made after the open failed is opened again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int file = dos_open(name, dos_access_read);
    if (file >= 0) {
      dos_lock_file_wait(file, true);  // never half an add
      // A full table takes no more words: the rest of the file is not read.
      char word[word_buf_size];
      while (user_count < user_max_words && read_user_word(file, word)) add_case_forms(word);
      engine_close(file);
      return true;
    }
    const bool was_absent = dos_extended_error() == dos_error_file_not_found;
    if (!surely_absent(name)) {
      if (was_absent) continue;
      break;
    }
    file = dos_create_new(name);
    if (file >= 0) {
      // Another program may open the new file and add to it before its
      // first bytes are there: they are written only into a file still
      // empty under the lock, never over that program's word.
      dos_lock_file_wait(file, false);
      if (dos_seek(file, 0, dos_origin_end) == 0) write_all(file, file_tail, sizeof file_tail);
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
  const bool full = user_count >= user_max_words;
  if (full && !personal_list_chosen()) {
    spell_error = spell_user_dict_full;
    return nullptr;
  }
  if (first > last) return list_append(last, nullptr);
  char word[word_buf_size];
  const char* start;
  const char* resume;
  next_word(first, first, last, word, &start, &resume);
  if (std::strlen(word) < 2) return list_append(const_cast<char*>(start), nullptr);
  if (full) {
    spell_add_personal(word, std::strlen(word));
    return nullptr;
  }
  run_add add;
  add.word = word;
  if (!append_to_file(name, word, &add.record)) {
    // Other programs filled the file since it was loaded.
    if (personal_list_chosen()) {
      spell_add_personal(word, std::strlen(word));
      return nullptr;
    }
    spell_error = spell_user_dict_full;
  }
  add.written = spell_error == spell_ok;
  run_adds.push_back(add);
  take_into_table(table, word);
  return nullptr;
}

bool last_run_add_is(const char* word) { return !run_adds.empty() && run_adds.back().word == word; }

void forget_run_adds() {
  run_adds.clear();
  table_words.clear();
}

int16_t spell_add_personal(const char* word, size_t length) {
  spell_error = spell_ok;
  if (!user_dict || !personal_list_chosen()) return spell_error = spell_open_failed;
  run_add add;
  add.word.assign(word, length);
  add.personal = true;
  spell_error = append_word_line(personal_list_name, add.word, &add.record);
  add.written = spell_error == spell_ok;
  run_adds.push_back(add);
  remember_personal_word(add.word);
  return spell_error;
}

namespace {

bool is_word_byte(char c) { return is_letter(static_cast<uint8_t>(c)) || is_word_joiner(static_cast<uint8_t>(c)); }

// Where in content the bytes of add to take out are: [*from, *to), replaced
// by *with. The add's own record when it is still where it was written
// (restoring the file exactly when nothing came after it); otherwise the
// last whole occurrence of the word (another program changed the file
// before it). False when the word is not in the file.
bool place_of(const std::string& content, const run_add& add, size_t* from, size_t* to, std::string* with) {
  const file_record& r = add.record;
  // The record up to its end mark (20 20 1A in USERDICT.TXT): what stays
  // in the file when another add is written over that mark.
  const size_t own = add.personal ? r.written.size() : r.lead + add.word.size() + 2;
  const size_t at = static_cast<size_t>(r.at);
  with->clear();
  if (at <= content.size() && content.compare(at, r.written.size(), r.written) == 0 &&
      at + r.written.size() == content.size()) {
    *from = at;
    *to = content.size();
    *with = r.replaced;
    return true;
  }
  if (at + own <= content.size() && content.compare(at, own, r.written, 0, own) == 0) {
    // The word and the separator after it go; what came before stays apart.
    *from = at + r.lead;
    *to = at + own;
    return true;
  }
  const std::string& w = add.word;
  for (size_t p = content.rfind(w); p != std::string::npos; p = p == 0 ? std::string::npos : content.rfind(w, p - 1)) {
    const size_t end = p + w.size();
    if (add.personal) {
      if ((p == 0 || content[p - 1] == '\n') && (end == content.size() || content[end] == '\n')) {
        *from = p;
        *to = end < content.size() ? end + 1 : end;
        return true;
      }
    } else if ((p == 0 || !is_word_byte(content[p - 1])) && (end == content.size() || !is_word_byte(content[end]))) {
      size_t stop = end;
      while (stop < content.size() && stop < end + 2 && content[stop] == ' ') ++stop;
      *from = p;
      *to = stop;
      return true;
    }
  }
  return false;
}

// Takes add's bytes out of its file, under the lock. A spell_error code.
int16_t take_out_of_file(const run_add& add) {
  const char* name = add.personal ? personal_list_name : "USERDICT.TXT";
  int file = dos_open(name, dos_access_read_write);
  if (file < 0) return spell_open_failed;
  dos_lock_file_wait(file, false);
  std::string content;
  int16_t result = spell_ok;
  size_t from = 0, to = 0;
  std::string with;
  if (!read_whole_file(file, content)) {
    result = spell_short_read;
  } else if (place_of(content, add, &from, &to, &with)) {
    // The bytes from the cut on are written in one piece, then the file is
    // ended after them: a reader between the two sees the words end where
    // they did (the tail repeats bytes after the words' end mark).
    const std::string rest = with + content.substr(to);
    if (!write_at(file, static_cast<long>(from), rest, true)) result = spell_short_write;
  }
  dos_close(file);
  return result;
}

// The tag table made again from the words that stay.
void rebuild_table() {
  std::memset(user_dict, 0, user_slots * sizeof(uint16_t));
  for (const std::string& w : table_words) enter_forms(user_dict, w.c_str());
  user_count = static_cast<int16_t>(table_words.size());
}

}  // namespace

bool spell_take_back_last_add() {
  spell_error = spell_ok;
  if (!user_dict || run_adds.empty()) return false;
  const run_add add = run_adds.back();
  run_adds.pop_back();
  if (add.written) spell_error = take_out_of_file(add);
  if (add.personal) {
    forget_personal_word(add.word);
    return true;
  }
  for (size_t i = table_words.size(); i-- > 0;) {
    if (table_words[i] == add.word) {
      table_words.erase(table_words.begin() + static_cast<long>(i));
      break;
    }
  }
  rebuild_table();
  return true;
}

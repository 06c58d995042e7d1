// The personal list: the words a program keeps beyond USERDICT.TXT's 500
// (PERSONAL.TXT on the program disk), and the one-word-a-line files it and
// orthova-list's personal file are, read under a shared lock and appended to
// under an exclusive one.
#include "dictionary.h"

#include "platform.h"

#include <unordered_set>
#include <vector>

namespace {

bool list_chosen = false;  // chosen by the program before SPELL_INIT
bool list_loaded = false;  // from SPELL_INIT to SPELL_TERM
std::unordered_set<std::string> accepted_forms;
std::vector<std::string> entered;  // the words, as they were taken in

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void accept_forms(const std::string& word) {
  std::string forms[3];
  const int n = case_forms(word, forms);
  for (int i = 0; i < n; ++i) accepted_forms.insert(forms[i]);
}

}  // namespace

int case_forms(const std::string& word, std::string forms[3]) {
  forms[0] = word;
  size_t lead = 0;
  while (lead < word.size() && !is_letter(static_cast<uint8_t>(word[lead]))) ++lead;
  if (lead == word.size()) return 1;
  const std::string rest = word.substr(lead);
  if (is_capitalised(rest.c_str())) {
    forms[1] = word;
    upcase_word(forms[1].data());
    return 2;
  }
  if (!is_all_lower(rest.c_str())) return 1;
  forms[1] = word;
  forms[1][lead] = static_cast<char>(forms[1][lead] & ~0x20);
  forms[2] = forms[1];
  upcase_word(forms[2].data());
  return 3;
}

bool read_whole_file(int file, std::string& content) {
  const long size = dos_seek(file, 0, dos_origin_end);
  if (size < 0 || dos_seek(file, 0, dos_origin_start) != 0) return false;
  content.assign(static_cast<size_t>(size), '\0');
  long got = size == 0 ? 0 : dos_read(file, content.data(), content.size());
  if (got < 0) return false;
  content.resize(static_cast<size_t>(got));
  return true;
}

int open_for_adding(const char* name) {
  // Another program may make the file between any two of these calls: a
  // file that was not there at the open but is by the time of the
  // find-first or the creation is opened again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int file = dos_open(name, dos_access_read_write);
    if (file >= 0) return file;
    const bool was_absent = dos_extended_error() == dos_error_file_not_found;
    if (!surely_absent(name)) {
      if (was_absent) continue;
      return -1;
    }
    file = dos_create_new(name);
    if (file >= 0 || dos_extended_error() != dos_error_file_exists) return file;
  }
  return -1;
}

bool write_at(int file, long at, const std::string& bytes, bool truncate) {
  if (dos_seek(file, at, dos_origin_start) != at) return false;
  if (!bytes.empty() && dos_write(file, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) return false;
  return !truncate || dos_truncate(file) == 0;
}

int16_t append_word_line(const char* name, const std::string& word, file_record* record) {
  int file = open_for_adding(name);
  if (file < 0) return spell_open_failed;
  // Without locks on this file system the add still goes ahead, as alone.
  dos_lock_file_wait(file, false);
  int16_t result = spell_ok;
  const long size = dos_seek(file, 0, dos_origin_end);
  uint8_t last = '\n';
  if (size < 0 || (size > 0 && (dos_seek(file, size - 1, dos_origin_start) != size - 1 ||
                                 dos_read(file, &last, 1) != 1))) {
    result = spell_short_read;
  } else {
    // A last line without its line end (written by hand) is ended first, so
    // that the word never joins it.
    file_record r;
    r.at = size;
    r.lead = last == '\n' ? 0 : 1;
    r.written = (r.lead ? "\n" : "") + word + "\n";
    if (!write_at(file, size, r.written, false)) {
      // A disk that filled up part-way: the piece written goes again, so
      // that no fragment of the word stays as a word of its own.
      result = spell_short_write;
      write_at(file, size, std::string(), true);
    }
    if (record) *record = r;
  }
  dos_close(file);
  return result;
}

int16_t read_word_lines(const char* name, void (*take)(void* context, const std::string& word), void* context) {
  int file = dos_open(name, dos_access_read);
  if (file < 0) return surely_absent(name) ? spell_ok : spell_open_failed;
  dos_lock_file_wait(file, true);  // never half an add
  std::string content;
  const bool read = read_whole_file(file, content);
  dos_close(file);
  if (!read) return spell_short_read;
  size_t from = 0;
  while (from < content.size()) {
    size_t end = content.find('\n', from);
    if (end == std::string::npos) end = content.size();
    size_t stop = end;
    while (stop > from && (content[stop - 1] == '\r' || is_blank(content[stop - 1]))) --stop;
    std::string word = content.substr(from, stop - from);
    bool one_word = !word.empty();
    for (char c : word)
      if (static_cast<uint8_t>(c) < 0x20 || is_blank(c)) one_word = false;
    if (one_word) take(context, word);
    from = end + 1;
  }
  return spell_ok;
}

void spell_use_personal_list(bool on) { list_chosen = on; }

bool personal_list_chosen() { return list_chosen; }

bool load_personal_list() {
  accepted_forms.clear();
  entered.clear();
  list_loaded = list_chosen;
  if (!list_chosen) return true;
  const int16_t result = read_word_lines(
      personal_list_name, [](void*, const std::string& word) { remember_personal_word(word); }, nullptr);
  return result == spell_ok;
}

void release_personal_list() {
  accepted_forms.clear();
  entered.clear();
  list_loaded = false;
}

void remember_personal_word(const std::string& word) {
  if (!list_loaded) return;
  entered.push_back(word);
  accept_forms(word);
}

void forget_personal_word(const std::string& word) {
  for (size_t i = entered.size(); i-- > 0;) {
    if (entered[i] != word) continue;
    entered.erase(entered.begin() + static_cast<long>(i));
    // Forms are shared between words (Smith and smith both give SMITH): the
    // set is made again from the words that stay.
    accepted_forms.clear();
    for (const std::string& w : entered) accept_forms(w);
    return;
  }
}

bool personal_find(const char* word, size_t length) {
  return list_loaded && !accepted_forms.empty() && accepted_forms.count(std::string(word, length)) != 0;
}

bool spell_personal_accepts(const char* word, size_t length) { return personal_find(word, length); }

int16_t spell_append_word_line(const char* name, const char* word, size_t length) {
  return append_word_line(name, std::string(word, length), nullptr);
}

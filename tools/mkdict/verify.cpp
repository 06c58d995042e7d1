// Verify mode: the compiled dictionaries seen through the engine itself.
//
// Session 1 runs on copies of the five files: every form of every fast word
// passes SPELL_CHECK_FAST, and near misses and wrong-case forms, which no
// kept word accepts, are listed by SPELL_CHECK. Session 2 replaces the fast
// dictionary by an empty one (same tree), so that SPELL_CHECK can find the
// main words only in the main dictionary. Each session runs in a child
// process, since the engine keeps its state in globals.
#include "verify.h"

#include "dict_reader.h"
#include "dict_writer.h"
#include "engine.h"
#include "exact_forms.h"
#include "headless.h"
#include "platform.h"
#include "word_lists.h"
#include "words.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace {

const char* const dict_files[] = {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"};

bool copy_file(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  char buffer[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = ok && std::fwrite(buffer, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  return std::fclose(out) == 0 && ok;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// An empty fast dictionary for the given end-of-word code: letter a with two
// tables of one empty block each, no other letter.
bool write_empty_fast(const std::string& dir, const std::string& end_code) {
  std::vector<uint8_t> block;
  int bit = 0;
  auto put = [&](bool b) {
    if (bit == 0) block.push_back(0);
    if (b) block.back() |= static_cast<uint8_t>(0x80 >> bit);
    bit = (bit + 1) & 7;
  };
  for (int i = 0; i < 4; ++i) put(false);
  for (char c : end_code) put(c == '1');
  std::vector<uint8_t> data = block;
  data.insert(data.end(), block.begin(), block.end());
  std::vector<uint8_t> index;
  auto u16 = [&](uint32_t v) {
    index.push_back(static_cast<uint8_t>(v >> 8));
    index.push_back(static_cast<uint8_t>(v));
  };
  auto record = [&](uint32_t offset) {
    index.insert(index.end(), 30, 0);
    for (int s = 24; s >= 0; s -= 8) index.push_back(static_cast<uint8_t>(offset >> s));
  };
  const uint32_t n = static_cast<uint32_t>(block.size());
  u16(2);
  record(0);
  record(n);
  u16(2);
  record(n);
  record(2 * n);
  for (int letter = 1; letter < 26; ++letter) u16(0);
  return write_bytes(dir + "/FASTDICT.HUF", data) && write_bytes(dir + "/FASTDICT.IDX", index);
}

// What the lookup applies after a match ignoring case.
bool fits(const std::string& dict_word, const std::string& text_word) {
  if (is_all_caps(dict_word.c_str()) && !is_all_caps(text_word.c_str())) return false;
  if (is_capitalised(dict_word.c_str()) && is_all_lower(text_word.c_str())) return false;
  return true;
}

// w with every letter in lower case (accents kept).
std::string folded(std::string w) {
  for (size_t i = 0; i < w.size();) {
    const latin_letter l = latin_letter_at(w.c_str() + i);
    if (l.length == 1 && l.upper) w[i] = static_cast<char>(w[i] | 0x20);
    if (l.length == 2 && l.upper && l.partner >= 0x80 && l.partner < 0x800) {
      w[i] = static_cast<char>(0xC0 | (l.partner >> 6));
      w[i + 1] = static_cast<char>(0x80 | (l.partner & 0x3F));
    }
    i += l.length > 0 ? static_cast<size_t>(l.length) : 1;
  }
  return w;
}

bool ascii(const std::string& w) { return std::none_of(w.begin(), w.end(), [](char c) { return c & 0x80; }); }
bool holds_high_byte(const std::string& w) { return !ascii(w); }
std::string upcase_ascii(std::string w) {
  for (char& c : w)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c & ~0x20);
  return w;
}

// The engine's error when a check could not read the dictionary (nothing it
// listed then counts), or spell_ok.
int16_t check_failure = spell_ok;

// The words of the list that one check command lists as misspelled, the
// words given in chunks of text separated by blanks.
std::vector<std::string> listed(int16_t code, const std::vector<std::string>& words) {
  std::vector<std::string> missed;
  std::string text;
  std::vector<size_t> starts;
  auto run = [&] {
    if (text.empty()) return;
    std::vector<char> buffer(text.begin(), text.end());
    list_node* list = spell_cmd(code, buffer.data(), buffer.data() + buffer.size() - 1, 0);
    if (spell_error != spell_ok) check_failure = spell_error;
    for (list_node* n = list; n; n = n->link) {
      size_t at = static_cast<size_t>(n->value - buffer.data());
      auto it = std::upper_bound(starts.begin(), starts.end(), at);
      size_t k = static_cast<size_t>(it - starts.begin()) - 1;
      missed.push_back(text.substr(starts[k], text.find(' ', starts[k]) - starts[k]));
    }
    free_list(list);
    text.clear();
    starts.clear();
  };
  // Words of UTF-8 letters, which the pass's scanner would cut, are asked
  // the way every program but the data-disk document asks them.
  std::vector<const char*> high;
  std::vector<size_t> high_lengths;
  for (const std::string& w : words) {
    if (holds_high_byte(w)) {
      high.push_back(w.c_str());
      high_lengths.push_back(w.size());
      continue;
    }
    starts.push_back(text.size());
    text += w;
    text += ' ';
    if (text.size() > 60000) run();
  }
  run();
  if (!high.empty()) {
    std::unique_ptr<bool[]> accepted(new bool[high.size()]());
    if (spell_check_words(high.data(), high_lengths.data(), high.size(), accepted.get()) != spell_ok)
      check_failure = spell_error;
    for (size_t i = 0; i < high.size(); ++i)
      if (!accepted[i]) missed.push_back(high[i]);
  }
  return missed;
}

void report(std::FILE* out, const char* what, const std::vector<std::string>& words, int max_report) {
  if (words.empty()) return;
  std::fprintf(out, "orthova-mkdict: %zu %s:", words.size(), what);
  for (size_t i = 0; i < words.size() && static_cast<int>(i) < max_report; ++i) std::fprintf(out, " %s", words[i].c_str());
  std::fprintf(out, "%s\n", words.size() > static_cast<size_t>(max_report) ? " ..." : "");
}

// Starts the engine on the directory; false (with a message) when
// SPELL_INIT fails.
bool start_engine(const std::string& dir, std::FILE* out) {
  headless_start();
  platform_map_drive(0, dir.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (!failed && spell_error == spell_ok) return true;
  std::fprintf(out, "orthova-mkdict: the engine could not load %s (error %d):", dir.c_str(), spell_error);
  for (list_node* n = failed; n; n = n->link) std::fprintf(out, " %s", n->value);
  std::fprintf(out, "\n");
  free_list(failed);
  return false;
}

// Runs session in a child; its result is the child's exit status.
template <typename F>
int in_child(F session) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    int status = session();
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The near misses and wrong-case forms that no kept word accepts.
std::vector<std::string> non_words(const std::vector<std::string>& words, uint32_t every) {
  std::map<std::string, std::vector<std::string>> by_fold;
  for (const std::string& w : words) by_fold[folded(w)].push_back(w);
  auto accepted = [&](const std::string& t) {
    auto it = by_fold.find(folded(t));
    if (it == by_fold.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const std::string& w) { return fits(w, t); });
  };
  std::vector<std::string> result;
  uint32_t seed = 1;
  for (size_t k = 0; k < words.size(); k += every) {
    const std::string& w = words[k];
    // One letter changed, keeping its case.
    seed = seed * 1103515245 + 12345;
    size_t at = (seed >> 8) % w.size();
    size_t tries = 0;
    while (!is_letter(static_cast<uint8_t>(w[at])) && tries++ < w.size()) at = (at + 1) % w.size();
    for (int step = 1; step < 26 && is_letter(static_cast<uint8_t>(w[at])); ++step) {
      std::string v = w;
      char base = (w[at] >= 'a') ? 'a' : 'A';
      v[at] = static_cast<char>(base + (w[at] - base + step) % 26);
      if (by_fold.count(folded(v)) == 0) {
        result.push_back(v);
        break;
      }
    }
    // The forms of the same letters that the word's case does not allow.
    std::string lower = folded(w);
    const int first = latin_letter_at(lower.c_str()).length;
    std::string cap = lower;
    if (first > 0) {
      std::string head = lower.substr(0, static_cast<size_t>(first));
      upcase_word(head.data());
      cap = head + lower.substr(static_cast<size_t>(first));
    }
    for (const std::string& f : {lower, cap})
      if (f != w && !accepted(f)) result.push_back(f);
  }
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

std::vector<std::string> all_forms(const std::vector<std::string>& words, uint32_t every = 1) {
  std::vector<std::string> forms;
  for (size_t k = 0; k < words.size(); k += every)
    for (const std::string& f : accepted_forms(words[k])) forms.push_back(f);
  return forms;
}

struct temp_copy {
  std::string path;
  bool make(const std::string& from) {
    char pattern[] = "/tmp/orthova-verify-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    path = pattern;
    for (const char* f : dict_files)
      if (!copy_file(from + "/" + f, path + "/" + f)) return false;
    copy_file(from + "/" + exact_form_file, path + "/" + exact_form_file);  // when the disk has one
    return true;
  }
  ~temp_copy() {
    if (path.empty()) return;
    for (const char* f : dict_files) std::remove((path + "/" + f).c_str());
    std::remove((path + "/" + exact_form_file).c_str());
    std::remove((path + "/USERDICT.TXT").c_str());
    rmdir(path.c_str());
  }
};

}  // namespace

std::vector<std::string> verify_forms(const std::vector<std::string>& words) { return all_forms(words); }
std::vector<std::string> verify_non_words(const std::vector<std::string>& words, uint32_t every) {
  return non_words(words, every);
}
bool verify_write_empty_fast(const std::string& dir, const std::string& end_code) {
  return write_empty_fast(dir, end_code);
}

// True, with the file named, when a check could not read the main
// dictionary: what the checks listed proves nothing then.
static bool check_unreadable(const std::string& dir, std::FILE* out) {
  if (check_failure == spell_ok) return false;
  std::fprintf(out, "orthova-mkdict: %s/MAINDICT.HUF: %s\n", dir.c_str(),
               check_failure == spell_open_failed ? "cannot be opened" : "cannot be read (damaged)");
  check_failure = spell_ok;
  return true;
}

int verify_fast_session(const std::string& dir, const std::vector<std::string>& fast_forms,
                        const std::vector<std::string>& wrong, std::FILE* out, int max_report) {
  if (!start_engine(dir, out)) return 1;
  std::vector<std::string> missed = listed(SPELL_CHECK_FAST, fast_forms);
  std::vector<std::string> listed_wrong = listed(SPELL_CHECK, wrong);
  std::set<std::string> listed_set(listed_wrong.begin(), listed_wrong.end());
  std::vector<std::string> passed;
  for (const std::string& w : wrong)
    if (!listed_set.count(w)) passed.push_back(w);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  if (check_unreadable(dir, out)) return 1;
  report(out, "fast-dictionary forms not found", missed, max_report);
  report(out, "non-words accepted", passed, max_report);
  return missed.empty() && passed.empty() ? 0 : 1;
}

int verify_main_session(const std::string& dir, const std::vector<std::string>& main_forms, std::FILE* out,
                        int max_report) {
  if (!start_engine(dir, out)) return 1;
  std::vector<std::string> missed = listed(SPELL_CHECK, main_forms);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  if (check_unreadable(dir, out)) return 1;
  report(out, "main-dictionary forms not found", missed, max_report);
  return missed.empty() ? 0 : 1;
}

std::vector<std::string> verify_exact_forms(const std::vector<std::string>& exact) {
  std::vector<std::string> forms;
  for (const std::string& w : exact) {
    forms.push_back(w);
    forms.push_back(w + "'s");
    if (ascii(w)) forms.push_back(upcase_ascii(w));  // the capitals of é are the engine's tests' business
  }
  return forms;
}

std::vector<std::string> verify_exact_non_words(const std::vector<std::string>& exact) {
  std::set<std::string> accepted;
  for (const std::string& f : verify_exact_forms(exact)) accepted.insert(f);
  for (const std::string& w : exact)
    if (is_all_lower(w.c_str())) accepted.insert(std::string(1, static_cast<char>(w[0] & ~0x20)) + w.substr(1));  // café: Café
  std::vector<std::string> result;
  for (const std::string& w : exact) {
    // Of McCarthy: mccarthy and Mccarthy; of iPhone: iphone and Iphone.
    std::string lower = folded(w);
    std::string cap = lower;
    cap[0] = static_cast<char>(cap[0] & ~0x20);
    for (const std::string& f : {lower, cap})
      if (!accepted.count(f)) result.push_back(f);
  }
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

int verify_exact_session(const std::string& dir, const std::vector<std::string>& exact_forms,
                         const std::vector<std::string>& non_words, std::FILE* out, int max_report) {
  if (!start_engine(dir, out)) return 1;
  if (!exact_forms.empty() && !spell_exact_available()) {
    std::fprintf(out, "orthova-mkdict: %s/%s: missing\n", dir.c_str(), exact_form_file);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    return 1;
  }
  std::vector<std::string> missed, passed;
  for (const std::string& f : exact_forms)
    if (!spell_exact_accepts(f.data(), f.size())) missed.push_back(f);
  for (const std::string& f : non_words)
    if (spell_exact_accepts(f.data(), f.size())) passed.push_back(f);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  report(out, "exact forms not found", missed, max_report);
  report(out, "wrong-case forms of exact forms accepted", passed, max_report);
  return missed.empty() && passed.empty() ? 0 : 1;
}

// The forms that no word of the decoded dictionary accepts (a match
// ignoring case that the lookup lets through, as fits says). With a sample,
// this judges every form, so that a word the compiler lost is found
// whichever forms the engine's lookups take.
static std::vector<std::string> forms_not_stored(const dict_contents& contents, const std::vector<std::string>& forms) {
  std::unordered_map<std::string, std::vector<const std::string*>> by_fold;
  for (const dict_letter_info& letter : contents.letters)
    for (const std::vector<dict_block_info>& table : letter.tables)
      for (const dict_block_info& block : table)
        for (const std::string& w : block.words) by_fold[folded(w)].push_back(&w);
  std::vector<std::string> missing;
  for (const std::string& f : forms) {
    auto it = by_fold.find(folded(f));
    if (it == by_fold.end() ||
        std::none_of(it->second.begin(), it->second.end(), [&](const std::string* w) { return fits(*w, f); }))
      missing.push_back(f);
  }
  return missing;
}

// Every nth of items, from the first.
static std::vector<std::string> every_nth(const std::vector<std::string>& items, size_t n) {
  if (n <= 1) return items;
  std::vector<std::string> kept;
  for (size_t i = 0; i < items.size(); i += n) kept.push_back(items[i]);
  return kept;
}

int verify_dictionaries(const std::string& dir, const std::vector<std::string>& fast,
                        const std::vector<std::string>& main, std::FILE* out, int max_report, size_t sample,
                        const std::vector<std::string>& exact) {
  // The files as a reader independent of the engine sees them.
  dict_contents contents[2];
  const char* names[2] = {"FASTDICT", "MAINDICT"};
  for (int k = 0; k < 2; ++k) {
    std::string error;
    if (!read_dictionary(dir, names[k], contents[k], error) || !check_dictionary(contents[k], k == 0, error)) {
      std::fprintf(out, "orthova-mkdict: %s: %s\n", dir.c_str(), error.c_str());
      return 1;
    }
  }

  temp_copy first, second;
  if (!first.make(dir) || !second.make(dir) || !write_empty_fast(second.path, contents[0].end_code)) {
    std::fprintf(out, "orthova-mkdict: cannot copy the dictionaries of %s to a temporary directory\n", dir.c_str());
    return 1;
  }
  std::vector<std::string> everything = fast;
  everything.insert(everything.end(), main.begin(), main.end());
  std::sort(everything.begin(), everything.end());
  everything.erase(std::unique(everything.begin(), everything.end()), everything.end());
  const std::vector<std::string> all_fast_forms = all_forms(fast);
  const std::vector<std::string> all_main_forms = all_forms(main);
  int status = 0;
  if (sample > 1) {
    // The lookups take a sample; the decoded files still answer for every
    // form.
    const std::vector<std::string> fast_missing = forms_not_stored(contents[0], all_fast_forms);
    const std::vector<std::string> main_missing = forms_not_stored(contents[1], all_main_forms);
    report(out, "fast-dictionary forms not stored", fast_missing, max_report);
    report(out, "main-dictionary forms not stored", main_missing, max_report);
    status = fast_missing.empty() && main_missing.empty() ? 0 : 1;
  }
  const std::vector<std::string> fast_forms = every_nth(all_fast_forms, sample);
  const std::vector<std::string> main_forms = every_nth(all_main_forms, sample);
  const std::vector<std::string> wrong = every_nth(non_words(everything, 1), sample);

  status |= in_child([&] { return verify_fast_session(first.path, fast_forms, wrong, out, max_report); });
  status |= in_child([&] { return verify_main_session(second.path, main_forms, out, max_report); });
  const std::vector<std::string> exact_forms = verify_exact_forms(exact);
  const std::vector<std::string> exact_wrong = verify_exact_non_words(exact);
  status |= in_child([&] { return verify_exact_session(first.path, exact_forms, exact_wrong, out, max_report); });
  if (status == 0)
    std::fprintf(out,
                 "orthova-mkdict: %s verified: %zu fast and %zu main word forms found, %zu non-words listed; "
                 "%zu exact forms found, %zu wrong-case forms refused\n",
                 dir.c_str(), fast_forms.size(), main_forms.size(), wrong.size(), exact_forms.size(),
                 exact_wrong.size());
  return status == 0 ? 0 : 1;
}

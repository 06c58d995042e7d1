// Reading, filtering and case-form choice for the dictionary compiler.
#include "word_lists.h"

#include "dict_writer.h"
#include "exact_forms.h"
#include "text.h"
#include "words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The copy is changed in place and keeps its size, so this relies on upcase_word leaving the byte
// length as it was.
std::string upcase(std::string w) {
  upcase_word(w.data());
  return w;
}

}  // namespace

bool regular_case(const std::string& w) { return is_regular_case(w.c_str()); }

// Capitalised is what is left after the two tests, so a word of irregular case would land there
// too; select_words asks only after drop_reason has passed the word.
case_class case_of(const std::string& w) {
  if (is_all_lower(w.c_str())) return case_lower;
  if (is_all_caps(w.c_str())) return case_caps;
  return case_capitalised;
}

namespace {

// Every character of w a letter or an apostrophe.
bool letters_only(const std::string& w, bool utf8) {
  for (size_t i = 0; i < w.size();) {
    const int n = utf8 ? latin_letter_at(w.c_str() + i).length : is_letter(static_cast<uint8_t>(w[i]));
    if (n == 0 && w[i] != '\'') return false;
    // An apostrophe has n 0 and still moves on one byte; a letter of several bytes is stepped over
    // whole.
    i += n > 0 ? static_cast<size_t>(n) : 1;
  }
  return true;
}

}  // namespace

// The first test that fails names the reason, so a word with two faults is counted once. An empty
// word passes letters_only and ends as drop_length. The length is in bytes: with utf8 an accented
// letter takes more than one of the places allowed.
int drop_reason(const std::string& w, bool utf8) {
  if (!letters_only(w, utf8)) return drop_characters;
  if (!w.empty() && w[0] == '\'') return drop_apostrophe;
  if (w.size() < 2 || w.size() > static_cast<size_t>(dict_max_word_len)) return drop_length;
  if (!regular_case(w)) return drop_case;
  return -1;
}

// Words are appended as they are read, so after a read error lines still holds those that came
// before it.
bool read_word_file(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  int c;
  auto flush = [&] {
    size_t b = line.find_first_not_of(" \t\r");
    size_t e = line.find_last_not_of(" \t\r");
    if (b != std::string::npos) lines.push_back(line.substr(b, e - b + 1));
    line.clear();
  };
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n')
      flush();
    else
      line.push_back(static_cast<char>(c));
  }
  // The last line may lack its line end; when it has one, line is empty here and nothing is added.
  flush();
  // Asked before fclose, after which the stream may not be used.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) error = "cannot read " + path;
  return ok;
}

std::vector<std::string> select_words(const std::vector<std::string>& lines, word_counts& counts, bool utf8) {
  counts = word_counts();
  std::vector<std::string> words;
  for (const std::string& w : lines) {
    counts.lines++;
    int why = drop_reason(w, utf8);
    if (why >= 0)
      counts.dropped[why]++;
    else
      words.push_back(w);
  }
  // Sorted in the writer's order, forms equal ignoring case are neighbours.
  std::sort(words.begin(), words.end(), dict_word_less);
  std::vector<std::string> kept;
  for (size_t i = 0; i < words.size();) {
    size_t j = i;
    size_t best = i;
    while (j < words.size() && dict_word_cmp(words[i], words[j]) == 0) {
      // Strictly less, so among equal forms the first stays best.
      if (case_of(words[j]) < case_of(words[best])) best = j;
      ++j;
    }
    // Of j - i lines, one is kept; the rest are repeats or weaker forms.
    for (size_t k = i; k < j; ++k) {
      if (k == best) continue;
      // For polish, Polish, Polish the first is kept, the second is a case form and the third,
      // equal to its neighbour, a duplicate. Thus lines is the sum of dropped, duplicates,
      // case_forms and kept.
      if (words[k] == words[best] || (k > i && words[k] == words[k - 1]))
        counts.duplicates++;
      else
        counts.case_forms++;
    }
    kept.push_back(words[best]);
    i = j;
  }
  counts.kept = static_cast<uint32_t>(kept.size());
  // Taken from the unfiltered lines, since words no longer holds the dropped ones.
  counts.exact_forms = static_cast<uint32_t>(select_exact_words(lines, utf8).size());
  return kept;
}

// polish gives polish, Polish and POLISH; Polish gives itself and POLISH; NATO only itself.
std::vector<std::string> accepted_forms(const std::string& w) {
  std::vector<std::string> forms{w};
  case_class c = case_of(w);
  const latin_letter first = latin_letter_at(w.c_str());
  if (c == case_lower && first.length > 0 && first.lower) {
    std::string cap = upcase(w.substr(0, static_cast<size_t>(first.length))) + w.substr(static_cast<size_t>(first.length));
    forms.push_back(cap);
  }
  if (c != case_caps) forms.push_back(upcase(w));
  // A one-letter word has the same capitalised and upper-case form; they are neighbours, so unique
  // needs no sort.
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

std::vector<std::string> select_exact_words(const std::vector<std::string>& lines, bool utf8) {
  std::vector<std::string> words;
  // With utf8 the dictionaries hold the words of accented letters: the
  // table takes only what they cannot (irregular case).
  for (const std::string& w : lines)
    if (exact_form_word(w) && (!utf8 || drop_reason(w, true) >= 0)) words.push_back(w);
  // Plain byte order, not dict_word_less: words differing only in case stay separate entries.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

namespace {

// Latin-1's letters U+00C0 to U+00FF without their accents; empty: none.
constexpr const char* latin1_plain[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",   // U+00C0
    "",  "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "",  "ss",  // U+00D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   // U+00E0
    "",  "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "",  "y",   // U+00F0
};

}  // namespace

// For café, c, a and f are copied and é (U+00E9, entry 41) adds e. Malformed UTF-8 gives an empty
// result, as does a letter without a plain form.
std::string accent_free(const std::string& w) {
  std::string out;
  bool high = false;
  const char* p = w.data();
  const char* limit = p + w.size();
  while (p < limit) {
    char32_t cp = 0;
    int len = utf8_sequence(p, limit, &cp);
    if (len <= 0) return {};
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else {
      // The range is tested first, as the table has just 64 entries.
      if (cp < 0xC0 || cp > 0xFF || latin1_plain[cp - 0xC0][0] == 0) return {};
      out += latin1_plain[cp - 0xC0];
      high = true;
    }
    p += len;
  }
  return high ? out : std::string();
}

void add_accent_free_spellings(std::vector<std::string>& lines) {
  // The size is fixed before the loop, so the spellings appended are not visited themselves.
  // Indexing stays valid when push_back moves the storage, where an iterator would not.
  size_t n = lines.size();
  for (size_t i = 0; i < n; ++i) {
    std::string plain = accent_free(lines[i]);
    if (!plain.empty()) lines.push_back(std::move(plain));
  }
}

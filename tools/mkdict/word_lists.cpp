// Reading, filtering and case-form choice for the dictionary compiler.
#include "word_lists.h"

#include "dict_writer.h"
#include "words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string upcase(std::string w) {
  upcase_word(w.data());
  return w;
}

}  // namespace

bool regular_case(const std::string& w) { return is_regular_case(w.c_str()); }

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
    i += n > 0 ? static_cast<size_t>(n) : 1;
  }
  return true;
}

}  // namespace

int drop_reason(const std::string& w, bool utf8) {
  if (!letters_only(w, utf8)) return drop_characters;
  if (!w.empty() && w[0] == '\'') return drop_apostrophe;
  if (w.size() < 2 || w.size() > static_cast<size_t>(dict_max_word_len)) return drop_length;
  if (!regular_case(w)) return drop_case;
  return -1;
}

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
  flush();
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
      if (case_of(words[j]) < case_of(words[best])) best = j;
      ++j;
    }
    // Of j - i lines, one is kept; the rest are repeats or weaker forms.
    for (size_t k = i; k < j; ++k) {
      if (k == best) continue;
      if (words[k] == words[best] || (k > i && words[k] == words[k - 1]))
        counts.duplicates++;
      else
        counts.case_forms++;
    }
    kept.push_back(words[best]);
    i = j;
  }
  counts.kept = static_cast<uint32_t>(kept.size());
  return kept;
}

std::vector<std::string> accepted_forms(const std::string& w) {
  std::vector<std::string> forms{w};
  case_class c = case_of(w);
  const latin_letter first = latin_letter_at(w.c_str());
  if (c == case_lower && first.length > 0 && first.lower) {
    std::string cap = upcase(w.substr(0, static_cast<size_t>(first.length))) + w.substr(static_cast<size_t>(first.length));
    forms.push_back(cap);
  }
  if (c != case_caps) forms.push_back(upcase(w));
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

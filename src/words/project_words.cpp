// Finding and reading a project's word lists.
#include "project_words.h"

#include "words.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

// Gathers the words of a project's list files into a set of accepted spellings. The folder walk
// supplies the paths, each file is parsed into plain words, and each word is stored with its case
// variants, so a later check is one exact lookup. Words must therefore be accepted before they are
// looked up.
bool read_project_words(const std::string& path, std::vector<std::string>& words) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno == ENOENT;
  std::vector<std::string> found;
  std::string line;
  int c;
  const auto take = [&] {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      const size_t last = line.find_last_not_of(" \t\r");
      std::string word = line.substr(first, last - first + 1);
      if (word.find_first_of(" \t") == std::string::npos) found.push_back(word);
    }
    line.clear();
  };
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') take();
    else line.push_back(static_cast<char>(c));
  }
  // The last line may end without a newline; after a final newline this sees an empty line and
  // adds nothing.
  take();
  // EOF also stands for a read error, so the stream is asked before it is closed.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (ok) words.insert(words.end(), found.begin(), found.end());
  return ok;
}

std::vector<std::string> project_word_lists(std::string_view file) {
  std::vector<std::string> lists;
  std::error_code error;
  std::filesystem::path at = std::filesystem::absolute(std::filesystem::path(file), error);
  if (error) return lists;
  // Normalised first, so that /a/b/../c.txt starts at /a and never visits /a/b.
  at = at.lexically_normal().parent_path();
  for (;;) {
    const std::string candidate = (at / project_words_file).string();
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) lists.push_back(candidate);
    // The root is its own parent, which ends the walk.
    if (!at.has_parent_path() || at.parent_path() == at) break;
    at = at.parent_path();
  }
  return lists;
}

void accept_word(accepted_words& words, std::string_view word) {
  const std::string w(word);
  words.forms.insert(w);
  std::string caps = w;
  upcase_word(caps.data());
  if (is_capitalised(w.c_str())) {
    words.forms.insert(caps);
  } else if (!w.empty() && is_all_lower(w.c_str()) && is_letter(static_cast<uint8_t>(w[0]))) {
    std::string cap = w;
    // Clearing bit 0x20 capitalises ASCII letters only ('p' 0x70 to 'P' 0x50), hence the is_letter
    // test.
    cap[0] = static_cast<char>(cap[0] & ~0x20);
    words.forms.insert(cap);
    words.forms.insert(caps);
  }
}

bool is_accepted(const accepted_words& words, std::string_view word) {
  return words.forms.find(std::string(word)) != words.forms.end();
}

bool accept_project_words(std::string_view file, accepted_words& words, std::string& failed) {
  bool ok = true;
  std::vector<std::string> found;
  for (const std::string& list : project_word_lists(file))
    if (!read_project_words(list, found)) {
      // With several failures, the last one, farthest up, is kept.
      failed = list;
      ok = false;
    }
  for (const std::string& w : found) accept_word(words, w);
  return ok;
}

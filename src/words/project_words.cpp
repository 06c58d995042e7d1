// Finding and reading a project's word lists.
#include "project_words.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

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
  take();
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
  at = at.lexically_normal().parent_path();
  for (;;) {
    const std::string candidate = (at / project_words_file).string();
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) lists.push_back(candidate);
    if (!at.has_parent_path() || at.parent_path() == at) break;
    at = at.parent_path();
  }
  return lists;
}

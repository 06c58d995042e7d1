// The --check report of one file.
#include "check_report.h"

#include "document_words.h"
#include "engine.h"
#include "project_words.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr int16_t suggestions_shown = 3;

// A read error ends the loop just as the end of the file does, since fread gives 0 for both; only
// ferror tells them apart.
bool read_all(std::FILE* in, std::string& text) {
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
  return !std::ferror(in);
}

}  // namespace

bool check_report(const std::string& name, const std::string& lists, std::FILE* in, const format_choice* forced,
                  const format_options& settings, check_format format, std::FILE* out, size_t& printed) {
  std::string text;
  if (!read_all(in, text)) return false;
  accepted_words accepted;
  std::string failed;
  // A word list that fails is reported on standard error and the check goes on, so its words may
  // show up as misspellings.
  if (!lists.empty() && !accept_project_words(lists, accepted, failed))
    std::fprintf(stderr, "orthova-list: %s: %s\n", failed.c_str(), std::strerror(errno));
  std::vector<misspelling> misses;
  const format_choice choice = forced != nullptr ? *forced : format_for_path(name);
  if (!find_misspellings(text, choice, text_encoding::by_line, accepted, misses, settings)) return false;
  for (const misspelling& m : misses) {
    const std::string word = text.substr(m.start, m.length);
    std::vector<std::string> suggestions;
    // A word that is not lookable skips the request and keeps an empty suggestion list; it is
    // still printed and counted.
    if (m.lookable && !word_suggestions(word, suggestions_shown, suggestions)) return false;
    if (format == check_format::json) {
      const nlohmann::ordered_json line = {{"file", name},     {"line", m.line + 1},        {"column", m.column + 1},
                                   {"word", word},     {"suggestions", suggestions}};
      // The replace handler puts U+FFFD for bytes that are not UTF-8, where dump would throw by
      // default; indent -1 keeps the object on one line.
      std::fprintf(out, "%s\n", line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    } else {
      std::fprintf(out, "%s:%zu:%zu: %s", name.c_str(), m.line + 1, m.column + 1, word.c_str());
      // The first suggestion opens the parenthesis and the others follow a comma: two give " (A,
      // B)", none leaves just the newline.
      for (size_t i = 0; i < suggestions.size(); ++i)
        std::fprintf(out, "%s%s", i == 0 ? " (" : ", ", suggestions[i].c_str());
      std::fputs(suggestions.empty() ? "\n" : ")\n", out);
    }
    ++printed;
  }
  return true;
}

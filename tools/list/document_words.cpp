// The misspelled words of a document: editor lines' words, one lookup for
// many of them, the accepted words' forms, suggestions.
#include "document_words.h"

#include "engine.h"
#include "resident.h"
#include "words.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

struct mode_name {
  text_mode mode;
  std::string_view name;
};

constexpr std::array<mode_name, 6> mode_names{{
    {text_mode::plain, "plain"},
    {text_mode::markdown, "markdown"},
    {text_mode::tex, "tex"},
    {text_mode::html, "html"},
    {text_mode::email, "email"},
    {text_mode::code, "code"},
}};

struct file_ending {
  std::string_view ending;
  text_mode mode;
};

constexpr std::array<file_ending, 33> file_endings{{
    {".md", text_mode::markdown},   {".markdown", text_mode::markdown}, {".tex", text_mode::tex},
    {".sty", text_mode::tex},       {".cls", text_mode::tex},           {".ltx", text_mode::tex},
    {".html", text_mode::html},     {".htm", text_mode::html},          {".xhtml", text_mode::html},
    {".eml", text_mode::email},     {".mbox", text_mode::email},        {".c", text_mode::code},
    {".h", text_mode::code},        {".cc", text_mode::code},           {".cpp", text_mode::code},
    {".hpp", text_mode::code},      {".cxx", text_mode::code},          {".py", text_mode::code},
    {".rs", text_mode::code},       {".go", text_mode::code},           {".js", text_mode::code},
    {".ts", text_mode::code},       {".java", text_mode::code},         {".sh", text_mode::code},
    {".lua", text_mode::code},      {".rb", text_mode::code},           {".pl", text_mode::code},
    {".el", text_mode::code},       {".cs", text_mode::code},           {".swift", text_mode::code},
    {".kt", text_mode::code},       {".php", text_mode::code},          {".cmake", text_mode::code},
}};

// The engine looks words up in one text of this size at most: words set
// apart by spaces, which its scanner takes back exactly as they are.
constexpr size_t lookup_text_size = 8192;

struct pending_word {
  size_t index;  // into the caller's candidates
  size_t start;  // in the lookup text
};

// Looks the candidates' words up in texts of lookup_text_size; marks those
// the dictionaries accept. False when the dictionaries could not be read.
bool look_up(std::string_view text, const std::vector<misspelling>& candidates, std::vector<bool>& accepted) {
  std::vector<char> buffer;
  std::vector<pending_word> pending;
  std::vector<const char*> misses;
  size_t next = 0;
  while (next < candidates.size()) {
    buffer.clear();
    pending.clear();
    for (; next < candidates.size(); ++next) {
      const misspelling& m = candidates[next];
      if (!m.lookable) continue;
      if (buffer.size() + m.length + 2 > lookup_text_size) break;
      pending.push_back({next, buffer.size()});
      buffer.insert(buffer.end(), text.begin() + static_cast<std::ptrdiff_t>(m.start),
                    text.begin() + static_cast<std::ptrdiff_t>(m.start + m.length));
      buffer.push_back(' ');
    }
    if (pending.empty()) continue;
    for (const pending_word& p : pending) accepted[p.index] = true;
    buffer.push_back(0);
    misses.clear();
    char* first = buffer.data();
    if (!find_misses(first, first + buffer.size() - 2, misses)) return false;
    size_t k = 0;
    for (const char* miss : misses) {
      const size_t at = static_cast<size_t>(miss - first);
      while (k < pending.size() && pending[k].start < at) ++k;
      if (k < pending.size() && pending[k].start == at) accepted[pending[k].index] = false;
    }
  }
  return true;
}

}  // namespace

const char* text_mode_name(text_mode mode) {
  for (const mode_name& m : mode_names)
    if (m.mode == mode) return m.name.data();
  return "plain";
}

bool text_mode_named(std::string_view name, text_mode& mode) {
  for (const mode_name& m : mode_names)
    if (m.name == name) {
      mode = m.mode;
      return true;
    }
  return false;
}

text_mode text_mode_for_file(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const file_ending& e : file_endings)
    if (name.size() > e.ending.size() && name.substr(name.size() - e.ending.size()) == e.ending) return e.mode;
  return text_mode::plain;
}

bool find_misspellings(std::string_view text, text_mode, line_encoding encoding, const accepted_words& accepted,
                       std::vector<misspelling>& out) {
  std::vector<misspelling> candidates;
  size_t line_start = 0;
  for (size_t line = 0; line_start <= text.size(); ++line) {
    size_t end = text.find('\n', line_start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(line_start, end - line_start);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    const bool utf8 = line_is_utf8(content, encoding);
    for (const line_word& w : scan_line(content, utf8, nullptr)) {
      if (w.foreign || w.length == 1 || is_accepted(accepted, content.substr(w.start, w.length))) continue;
      misspelling m;
      m.start = line_start + w.start;
      m.length = w.length;
      m.line = line;
      m.column = w.offset;
      m.lookable = w.length <= static_cast<size_t>(max_word_len);
      candidates.push_back(m);
    }
    if (end == text.size()) break;
    line_start = end + 1;
  }
  std::vector<bool> correct(candidates.size(), false);
  if (!look_up(text, candidates, correct)) return false;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (!correct[i]) out.push_back(candidates[i]);
  return true;
}

bool word_suggestions(std::string_view word, int16_t count, std::vector<std::string>& out) {
  if (word.empty() || word.size() > static_cast<size_t>(max_word_len)) return true;
  for (char c : word)
    if (static_cast<uint8_t>(c) >= 0x80) return true;
  // The word alone in a zero-filled field, as the suggestion picker asks.
  char field[word_buf_size + 1] = {};
  std::memcpy(field, word.data(), word.size());
  list_node* suggestions = spell_cmd(spell_suggest_code(), field, field + word.size() - 1, count);
  const bool ok = spell_error == spell_ok;
  for (list_node* s = suggestions; ok && s; s = s->link) out.emplace_back(s->value);
  free_list_texts(suggestions);
  return ok;
}

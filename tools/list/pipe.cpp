// The pipe protocol over the engine: one check and, for each misspelled
// word, one suggestion request per input line.
#include "pipe.h"

#include "engine.h"
#include "words.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int16_t suggestions_wanted = 20;  // as the suggestion picker asks

bool terse = false;
std::set<std::string> session_words;  // forms accepted with @

// The forms a word accepts, as the user dictionary enters them: lower case
// gives Capitalised and CAPS too, Capitalised gives CAPS.
void accept_for_session(std::string w) {
  session_words.insert(w);
  std::string caps = w;
  upcase_word(caps.data());
  if (is_capitalised(w.c_str())) {
    session_words.insert(caps);
  } else if (is_all_lower(w.c_str()) && is_letter(static_cast<uint8_t>(w[0]))) {
    std::string cap = w;
    cap[0] = static_cast<char>(cap[0] & ~0x20);
    session_words.insert(cap);
    session_words.insert(caps);
  }
}

// The first word of text (as the scanner takes words), or "".
std::string first_word(const std::string& text) {
  if (text.empty()) return "";
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  char word[word_buf_size];
  const char *start, *resume;
  next_word(buffer.data(), buffer.data(), buffer.data() + text.size() - 1, word, &start, &resume);
  return std::strlen(word) >= 2 ? word : "";
}

void add_user_word(const std::string& text) {
  if (text.empty()) return;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  free_list(spell_cmd(SPELL_ADD_USER, buffer.data(), buffer.data() + text.size() - 1, 0));
}

// Suggestions for one word, as the picker asks for them: the word alone in
// a zero-filled field.
void print_misspelled(std::FILE* out, const char* word, size_t offset) {
  char field[word_buf_size + 1] = {};
  std::memcpy(field, word, strnlen(word, max_word_len));
  list_node* suggestions = spell_cmd(spell_suggest_code(), field, field + std::strlen(field) - 1, suggestions_wanted);
  int n = 0;
  for (list_node* s = suggestions; s; s = s->link) ++n;
  if (n == 0) {
    std::fprintf(out, "# %s %zu\n", word, offset);
  } else {
    std::fprintf(out, "& %s %d %zu:", word, n, offset);
    for (list_node* s = suggestions; s; s = s->link) std::fprintf(out, "%s %s", s == suggestions ? "" : ",", s->value);
    std::fputc('\n', out);
  }
  free_list_texts(suggestions);
}

// Checks text, whose first byte stands at skip in the input line.
void check_line(std::FILE* out, const std::string& text, size_t skip) {
  if (!text.empty()) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    char* first = buffer.data();
    char* last = first + text.size() - 1;
    std::set<const char*> misses;
    list_node* list = spell_cmd(SPELL_CHECK, first, last, 0);
    for (list_node* n = list; n; n = n->link) misses.insert(n->value);
    free_list(list);
    char word[word_buf_size];
    const char *start, *resume;
    next_word(first, first, last, word, &start, &resume);
    while (start < last) {
      if (misses.count(start) == 0 || session_words.count(word)) {
        if (!terse) std::fputs("*\n", out);
      } else {
        print_misspelled(out, word, skip + static_cast<size_t>(start - first));
      }
      next_word(first, resume, last, word, &start, &resume);
    }
  }
  std::fputc('\n', out);
}

}  // namespace

void pipe_banner(std::FILE* out) {
  std::fputs("@(#) Orthova pipe protocol 1.0 (orthova-list -a)\n", out);
  std::fflush(out);
}

void pipe_reset() {
  terse = false;
  session_words.clear();
}

bool pipe_serve(std::FILE* in, std::FILE* out) {
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t got;
  while ((got = getline(&line, &capacity, in)) >= 0) {
    std::string text(line, static_cast<size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    char command = text.empty() ? 0 : text[0];
    switch (command) {
      case '^': check_line(out, text.substr(1), 1); break;
      case '*': add_user_word(text.substr(1)); break;
      case '@': {
        std::string w = first_word(text.substr(1));
        if (!w.empty()) accept_for_session(w);
        break;
      }
      case '#': break;  // every added word is already in USERDICT.TXT
      case '!': terse = true; break;
      case '%': terse = false; break;
      case '+':
      case '-':
      case '~': break;
      default: check_line(out, text, 0); break;
    }
    std::fflush(out);
  }
  std::free(line);
  return !std::ferror(in);
}

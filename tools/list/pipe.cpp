// The pipe protocol and list mode over lines: the words of a line, one
// dictionary check for them, one answer each; the personal dictionary.
#include "pipe.h"

#include "engine.h"
#include "resident.h"
#include "words.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

const char pipe_version_line[] = "@(#) Ispell pipe protocol 3.1.20 spoken by orthova-list (Orthova " ORTHOVA_VERSION ")";

namespace {

constexpr int16_t suggestions_wanted = 20;  // as the suggestion picker asks

struct session_state {
  pipe_options options;
  bool terse = false;
  bool tex = false;
  tex_state tex_at;
  format_state format_at;      // the session's format, from line to line
  format_state tex_format_at;  // TeX mode's, from + on
  std::set<std::string> accepted;  // forms accepted with @ and from the personal file
  // The engine could not read its dictionary: nothing more is answered, and
  // spell_error is left as the failed command set it.
  bool dictionary_failed = false;
};

session_state session;

// The forms a word accepts, as the user dictionary enters them: lower case
// gives Capitalised and CAPS too, Capitalised gives CAPS.
void accept_for_session(const std::string& w) {
  session.accepted.insert(w);
  std::string caps = w;
  upcase_word(caps.data());
  if (is_capitalised(w.c_str())) {
    session.accepted.insert(caps);
  } else if (is_all_lower(w.c_str()) && is_letter(static_cast<uint8_t>(w[0]))) {
    std::string cap = w;
    cap[0] = static_cast<char>(cap[0] & ~0x20);
    session.accepted.insert(cap);
    session.accepted.insert(caps);
  }
}

// Whether the dictionaries accept each of words (each of the dictionaries'
// alphabet, 2 to 29 characters): one check over the words set apart by
// spaces, which the engine's scanner takes back exactly as they are.
std::vector<bool> dictionary_accepts(const std::vector<std::string>& words) {
  std::vector<bool> correct(words.size(), true);
  if (words.empty()) return correct;
  std::vector<char> text;
  std::vector<size_t> starts;
  for (const std::string& w : words) {
    starts.push_back(text.size());
    text.insert(text.end(), w.begin(), w.end());
    text.push_back(' ');
  }
  text.push_back(0);
  char* first = text.data();
  std::vector<const char*> misses;
  if (!find_misses(first, first + text.size() - 2, misses)) session.dictionary_failed = true;
  size_t k = 0;
  for (const char* miss : misses) {
    const size_t at = static_cast<size_t>(miss - first);
    while (k < starts.size() && starts[k] < at) ++k;
    if (k < starts.size() && starts[k] == at) correct[k] = false;
  }
  return correct;
}

struct answer {
  line_word word;
  std::string text;
  bool correct = true;
  bool lookable = false;  // the engine can look it up (and suggest for it)
};

// The characters (as offsets count them) of line before byte at.
size_t characters_before(std::string_view line, size_t at, bool utf8) {
  if (!utf8) return at;
  size_t chars = 0;
  for (size_t i = 0; i < at; ++chars) {
    char32_t cp;
    int n = utf8_sequence(line.data() + i, line.data() + line.size(), &cp);
    i += n > 0 ? static_cast<size_t>(n) : 1;
  }
  return chars;
}

// The words of line inside the ranges its format checks, each range scanned
// alone so that no word runs out of it; a word touching an html entity read
// as a letter is foreign (passed over whole).
std::vector<line_word> words_in_ranges(format_state& format, std::string_view line, bool utf8) {
  format_ranges ranges;
  format_chunk(format, line, false, ranges);
  std::vector<line_word> words;
  for (const checked_range& r : ranges.checked) {
    const size_t chars = characters_before(line, r.start, utf8);
    for (line_word w : scan_line(line.substr(r.start, r.end - r.start), utf8, nullptr)) {
      w.start += r.start;
      w.offset += chars;
      w.foreign = w.foreign || touches_letter_entity(ranges.entities, w.start, w.start + w.length);
      words.push_back(w);
    }
  }
  return words;
}

// The words of a line to check, as the session's mode reads it.
std::vector<line_word> words_of_line(std::string_view line, bool utf8) {
  if (session.tex) return words_in_ranges(session.tex_format_at, line, utf8);
  if (session.format_at.choice.mode == text_mode::text) return scan_line(line, utf8, nullptr);
  return words_in_ranges(session.format_at, line, utf8);
}

// The words of one line and their verdicts.
std::vector<answer> judge_line(std::string_view line) {
  const bool utf8 = line_is_utf8(line, session.options.encoding);
  std::vector<answer> answers;
  std::vector<std::string> asked;
  std::vector<size_t> asked_for;
  for (const line_word& w : words_of_line(line, utf8)) {
    answer a;
    a.word = w;
    a.text = std::string(line.substr(w.start, w.length));
    if (w.foreign || w.length == 1 || session.accepted.count(a.text)) {
      a.correct = true;
    } else if (w.length > static_cast<size_t>(max_word_len)) {
      a.correct = false;
    } else {
      a.lookable = true;
      asked.push_back(a.text);
      asked_for.push_back(answers.size());
    }
    answers.push_back(a);
  }
  std::vector<bool> verdicts = dictionary_accepts(asked);
  for (size_t k = 0; k < asked.size(); ++k) answers[asked_for[k]].correct = verdicts[k];
  return answers;
}

// Suggestions for one word, as the picker asks for them: the word alone in
// a zero-filled field. Nothing is printed when the dictionary could not be
// read.
void print_misspelled(std::FILE* out, const answer& a, size_t offset) {
  list_node* suggestions = nullptr;
  if (a.lookable) {
    char field[word_buf_size + 1] = {};
    std::memcpy(field, a.text.data(), a.text.size());
    suggestions = spell_cmd(spell_suggest_code(), field, field + a.text.size() - 1, suggestions_wanted);
    if (spell_error != spell_ok) {
      session.dictionary_failed = true;
      free_list_texts(suggestions);
      return;
    }
  }
  int n = 0;
  for (list_node* s = suggestions; s; s = s->link) ++n;
  if (n == 0) {
    std::fprintf(out, "# %s %zu\n", a.text.c_str(), offset);
  } else {
    std::fprintf(out, "& %s %d %zu:", a.text.c_str(), n, offset);
    for (list_node* s = suggestions; s; s = s->link) std::fprintf(out, "%s %s", s == suggestions ? "" : ",", s->value);
    std::fputc('\n', out);
  }
  free_list_texts(suggestions);
}

// Checks text, whose first character stands at skip in the input line.
// A line whose dictionary look-ups failed gets no answer: no word of it is
// called correct or misspelled.
void check_line(std::FILE* out, std::string_view text, size_t skip) {
  std::vector<answer> answers = judge_line(text);
  if (session.dictionary_failed) return;
  for (const answer& a : answers) {
    if (!a.correct) {
      print_misspelled(out, a, skip + a.word.offset);
      if (session.dictionary_failed) return;
    } else if (!session.terse) {
      std::fputs("*\n", out);
    }
  }
  std::fputc('\n', out);
}

void refuse_add(const std::string& word, const char* why) {
  std::fprintf(stderr, "orthova-list: \"%s\" not added to the personal dictionary: %s; accepted for this session only\n",
               word.c_str(), why);
}

// Whether text is exactly one word, and that word.
bool one_word(std::string_view text, line_word& word) {
  const bool utf8 = line_is_utf8(text, session.options.encoding);
  std::vector<line_word> words = scan_line(text, utf8, nullptr);
  if (words.size() != 1 || words[0].start != 0 || words[0].length != text.size()) return false;
  word = words[0];
  return true;
}

// Appends the word on a line of its own: a file whose last line has no line
// end (written by hand) gets one first, so the word never joins that line.
bool append_personal(const std::string& word) {
  std::FILE* f = std::fopen(session.options.personal.c_str(), "a+b");
  if (!f) return false;
  bool line_open = std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) != '\n';
  bool ok = std::fprintf(f, "%s%s\n", line_open ? "\n" : "", word.c_str()) > 0;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

// *WORD and &WORD: stored whole in the personal file or USERDICT.TXT, or
// refused with the reason.
void add_word(std::string text, bool lower) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  const size_t blanks = text.find_first_not_of(" \t");
  text.erase(0, blanks == std::string::npos ? text.size() : blanks);
  if (lower)
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  line_word w;
  if (!one_word(text, w)) {
    if (!text.empty()) std::fprintf(stderr, "orthova-list: \"%s\" not added to the personal dictionary: not one word\n", text.c_str());
    return;
  }
  accept_for_session(text);
  if (!session.options.personal.empty()) {
    if (!append_personal(text)) refuse_add(text, (session.options.personal + ": " + std::strerror(errno)).c_str());
    return;
  }
  if (w.foreign) return refuse_add(text, "it has letters outside the dictionaries' alphabet");
  if (w.length > static_cast<size_t>(max_word_len)) return refuse_add(text, "the user dictionary holds words of up to 29 characters");
  if (w.length < 2) return;  // one-letter words are always accepted
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  free_list(spell_cmd(SPELL_ADD_USER, buffer.data(), buffer.data() + text.size() - 1, 0));
  const bool written = spell_error == spell_ok;
  if (!written || !dictionary_accepts({text})[0])
    refuse_add(text, written ? "the user dictionary is full" : "USERDICT.TXT could not be written");
}

void accept_words(std::string_view text) {
  const bool utf8 = line_is_utf8(text, session.options.encoding);
  for (const line_word& w : scan_line(text, utf8, nullptr)) accept_for_session(std::string(text.substr(w.start, w.length)));
}

// The lines of in, without their line ends, to serve; false on a read error
// and, at once, when the dictionary could not be read.
template <typename serve_line>
bool each_line(std::FILE* in, serve_line serve) {
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t got;
  while (!session.dictionary_failed && (got = getline(&line, &capacity, in)) >= 0) {
    std::string_view text(line, static_cast<size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    serve(text);
  }
  std::free(line);
  return !session.dictionary_failed && !std::ferror(in);
}

}  // namespace

bool pipe_start(const pipe_options& options) {
  pipe_reset();
  session.options = options;
  // TeX mode is the session's own (+ and - turn it on and off); the format
  // it leaves to is text then.
  session.tex = options.tex || options.format.mode == text_mode::tex;
  format_choice other = options.format.mode == text_mode::tex ? format_choice{} : options.format;
  session.format_at = format_start(other, options.format_settings);
  session.tex_format_at = format_start({text_mode::tex});
  if (options.personal.empty()) return true;
  std::FILE* f = std::fopen(options.personal.c_str(), "rb");
  if (!f) {
    if (errno == ENOENT) return true;
    std::fprintf(stderr, "orthova-list: %s: %s\n", options.personal.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = each_line(f, [](std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    line_word w;
    if (one_word(text, w)) accept_for_session(std::string(text));
  });
  if (!ok) std::fprintf(stderr, "orthova-list: %s: %s\n", options.personal.c_str(), std::strerror(errno));
  std::fclose(f);
  return ok;
}

void pipe_banner(std::FILE* out) {
  std::fprintf(out, "%s\n", pipe_version_line);
  std::fflush(out);
}

void pipe_reset() { session = session_state{}; }

bool pipe_serve(std::FILE* in, std::FILE* out) {
  return each_line(in, [out](std::string_view text) {
    const char command = text.empty() ? 0 : text[0];
    const std::string_view rest = text.empty() ? text : text.substr(1);
    switch (command) {
      case '^': check_line(out, rest, 1); break;
      case '*': add_word(std::string(rest), false); break;
      case '&': add_word(std::string(rest), true); break;
      case '@': accept_words(rest); break;
      case '#': break;  // every added word is already written
      case '!': session.terse = true; break;
      case '%': session.terse = false; break;
      case '+':
        session.tex = true;
        session.tex_at = tex_state{};
        session.tex_format_at = format_start({text_mode::tex});
        break;
      case '-': session.tex = false; break;
      case '~': break;
      default: check_line(out, text, 0); break;
    }
    std::fflush(out);
  });
}

bool pipe_list(std::FILE* in, std::FILE* out) {
  return each_line(in, [out](std::string_view text) {
    std::vector<answer> answers = judge_line(text);
    if (session.dictionary_failed) return;
    for (const answer& a : answers)
      if (!a.correct) std::fprintf(out, "%s\n", a.text.c_str());
  });
}

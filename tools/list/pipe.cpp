// The pipe protocol and list mode over lines: the words of a line, one
// dictionary check for them, one answer each; the personal dictionary.
#include "pipe.h"

#include "document_words.h"
#include "engine.h"
#include "out_of_memory.h"
#include "platform.h"
#include "resident.h"
#include "text.h"
#include "words.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

const char pipe_version_line[] = "@(#) Ispell pipe protocol 3.1.20 spoken by orthova-list (Orthova " ORTHOVA_VERSION ")";

namespace {

constexpr int16_t suggestions_wanted = 20;  // as the suggestion picker asks
// The drive of the personal file's directory: its adds go through the DOS
// file services like the program disk's lists, under the same lock and
// rules (regular files only, nothing created through a link).
constexpr int personal_drive = 15;  // P:

struct session_state {
  pipe_options options;
  std::string personal_name;  // the personal file's name on personal_drive
  bool terse = false;
  bool tex = false;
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

struct answer {
  word_span word;
  std::string text;  // as in the line
  std::string form;  // as the dictionaries spell it
  bool correct = true;
  bool lookable = false;  // the engine can look it up (and suggest for it)
};

text_scan line_scan() {
  text_scan scan;
  scan.encoding = session.options.encoding;
  return scan;
}

// The words of a line to check, as the session's mode reads it: inside the
// ranges its format checks (TeX mode by the tex format's rules), the state
// carried from line to line, so that no word runs out of a range. A word
// touching an html entity read as a letter is passed over whole.
std::vector<word_span> words_of_line(std::string_view line) {
  text_scan scan = line_scan();
  if (!session.tex && session.format_at.choice.mode == text_mode::text) return text_words(line, scan);
  format_ranges ranges;
  format_chunk(session.tex ? session.tex_format_at : session.format_at, line, false, ranges);
  std::vector<text_range> checked;
  for (const checked_range& r : ranges.checked)
    if (r.end > r.start) checked.push_back(text_range{r.start, r.end - r.start});
  scan.ranges = &checked;
  std::vector<word_span> words = text_words(line, scan);
  for (word_span& w : words)
    if (touches_letter_entity(ranges.entities, w.start, w.start + w.length)) w.known = true;
  return words;
}

// The words of one line and their verdicts.
std::vector<answer> judge_line(std::string_view line) {
  std::vector<answer> answers;
  std::vector<const char*> asked;
  std::vector<size_t> lengths, asked_for;
  for (const word_span& w : words_of_line(line)) {
    answer a;
    a.word = w;
    a.text = std::string(line.substr(w.start, w.length));
    a.form = span_lookup_form(line, w);
    // A word with letters from 0x80 up only on a disk that holds such words.
    a.lookable = (!w.high || spell_words_in_utf8()) && a.form.size() <= static_cast<size_t>(max_word_len);
    if (!w.known && !session.accepted.count(a.text) && !session.accepted.count(a.form)) asked_for.push_back(answers.size());
    answers.push_back(std::move(a));
  }
  for (size_t k : asked_for) {
    asked.push_back(answers[k].form.data());
    lengths.push_back(answers[k].form.size());
  }
  std::unique_ptr<bool[]> verdicts(new bool[asked.size() + 1]);
  if (spell_check_words(asked.data(), lengths.data(), asked.size(), verdicts.get(), resident_check) != spell_ok)
    session.dictionary_failed = true;
  for (size_t k = 0; k < asked_for.size(); ++k) answers[asked_for[k]].correct = verdicts[k];
  return answers;
}

// Suggestions for one word, as the picker asks for them: the word alone in
// a zero-filled field. Nothing is printed when the dictionary could not be
// read.
void print_misspelled(std::FILE* out, const answer& a, size_t offset) {
  list_node* suggestions = nullptr;
  if (a.lookable) {
    char field[word_buf_size + 1] = {};
    std::memcpy(field, a.form.data(), a.form.size());
    suggestions = spell_cmd(spell_suggest_code(), field, field + a.form.size() - 1, suggestions_wanted);
    if (spell_error != spell_ok) {
      session.dictionary_failed = true;
      free_list_texts(suggestions);
      return;
    }
  }
  // Offered with the writer's apostrophes, as a correction in a file keeps
  // them, and in the session's encoding.
  std::vector<std::string> shown;
  for (list_node* s = suggestions; s; s = s->link) {
    std::string text = keep_writers_apostrophes(a.text, s->value);
    // A Latin-1 session (Emacs's deutsch8, francais) gets the suggestion in
    // Latin-1, and none that holds a character Latin-1 lacks (œ).
    if (session.options.encoding != text_encoding::latin1 || utf8_as_latin1(text, &text))
      shown.push_back(std::move(text));
  }
  if (shown.empty()) {
    std::fprintf(out, "# %s %zu\n", a.text.c_str(), offset);
  } else {
    std::fprintf(out, "& %s %zu %zu:", a.text.c_str(), shown.size(), offset);
    for (size_t k = 0; k < shown.size(); ++k) std::fprintf(out, "%s %s", k == 0 ? "" : ",", shown[k].c_str());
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

// Whether text is exactly one word, and that word.
bool one_word(std::string_view text, word_span& word) {
  std::vector<word_span> words = text_words(text, line_scan());
  if (words.size() != 1 || words[0].start != 0 || words[0].length != text.size()) return false;
  word = words[0];
  return true;
}

// *WORD and &WORD: stored whole in the personal file, else in USERDICT.TXT
// (PERSONAL.TXT beyond its 500 words, and for a word it cannot hold whole).
// An add that cannot be stored is accepted for the session only, and said
// nowhere: an editor reads standard error as part of the pipe.
void add_word(std::string text, bool lower) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  const size_t blanks = text.find_first_not_of(" \t");
  text.erase(0, blanks == std::string::npos ? text.size() : blanks);
  if (lower)
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  word_span w;
  if (!one_word(text, w)) return;
  accept_for_session(text);
  if (!session.options.personal.empty()) {
    const int drive = dos_current_disk();
    dos_select_disk(personal_drive);
    spell_append_word_line(session.personal_name.c_str(), text.data(), text.size());
    dos_select_disk(drive);
    return;
  }
  // USERDICT.TXT holds the dictionaries' spelling: isn’t as isn't.
  accept_for_session(span_lookup_form(text, w));
  add_word_for_good(text);
}

void accept_words(std::string_view text) {
  for (const word_span& w : text_words(text, line_scan())) {
    accept_for_session(std::string(text.substr(w.start, w.length)));
    accept_for_session(span_lookup_form(text, w));
  }
}

// The lines of in, without their line ends, to serve; false on a read error
// and, at once, when the dictionary could not be read.
template <typename serve_line>
bool each_line(std::FILE* in, serve_line serve) {
  char* line = nullptr;
  size_t capacity = 0;
  while (!session.dictionary_failed) {
    errno = 0;
    const ssize_t got = getline(&line, &capacity, in);
    // A line too long for the memory left is no end of the input.
    if (got < 0 && errno == ENOMEM) out_of_memory();
    if (got < 0) break;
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
  const size_t slash = options.personal.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : options.personal.substr(0, slash);
  session.personal_name = options.personal.substr(slash == std::string::npos ? 0 : slash + 1);
  platform_map_drive(personal_drive, dir.c_str());
  std::FILE* f = std::fopen(options.personal.c_str(), "rb");
  if (!f) {
    if (errno == ENOENT) return true;
    std::fprintf(stderr, "orthova-list: %s: %s\n", options.personal.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = each_line(f, [](std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    word_span w;
    if (one_word(text, w)) {
      accept_for_session(std::string(text));
      accept_for_session(span_lookup_form(text, w));
    }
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

// Document formats: which bytes of a text are to be checked, as the text's
// writers mean them. Each mode reads a text as its format (markdown, html,
// tex, email, code, or plain text) and gives the byte ranges whose words are
// checked; everything else (code, markup, commands, math, addresses, headers)
// is passed over and never changes.
//
// Contract:
// - Ranges are half-open byte offsets [start, end), in text order, never
//   overlapping and never empty. Two ranges may touch: a word never runs
//   from one into the next (code mode splits camelCase and snake_case
//   identifiers that way), so callers look for words inside each range.
// - The scan is incremental. A text is given in chunks, each one or more
//   whole lines (the last line's end may be missing: the pipe's lines come
//   without theirs); format_state carries every construct that is still
//   open (a code fence, a comment, a tag, math) from one chunk to the next,
//   so a text given line by line has the ranges it has given whole, but for
//   two things: an unclosed opening (below), and the attributes of a tag
//   continued from an earlier chunk, which are passed over unread.
// - last says that nothing follows the chunk. A construct opened in the
//   last chunk and never closed there (an unclosed code fence, comment, tag,
//   math or string) is not a construct: the rest of the text from its
//   opening on is checked as plain text, never skipped unseen. With last
//   false such an opening stays open into the next chunk, as an editor's
//   lines need. Callers that hold the whole text (orthova FILE, list mode)
//   give it as one chunk with last set.
// - An entity of html (and of the HTML inside markdown) is passed over and
//   recorded with the character it reads as (&eacute; U+00E9, &#233; the
//   same, &amp; "&"; 0 for a name this table does not know), so that a word
//   touching one can be told from one beside a separator.
// - Nothing is allocated but the output vectors' growth; no input, however
//   malformed, makes a scan read outside its chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

enum class text_mode : uint8_t { text, markdown, html, tex, email, code };

// The comment and string syntax of code mode's languages.
enum class code_language : uint8_t {
  c,           // C, C++, Java, C#, CSS: // and /* */, "strings", 'c' characters
  javascript,  // JavaScript, TypeScript: also 'strings' and `templates`
  go,          // Go: also `raw strings`
  rust,        // Rust: also r"raw" and r#"raw"# strings; 'a lifetimes
  python,      // # comments, '...' "..." and triple-quoted strings
  shell,       // # comments at a word's start, '...' and "..." (also Make, CMake, Perl)
  ruby,        // # comments, =begin ... =end, '...' and "..."
  lua,         // -- and --[[ ]] comments, '...' "..." and [[long strings]]
};

struct format_choice {
  text_mode mode = text_mode::text;
  code_language language = code_language::c;  // code mode only
};

struct format_options {
  bool skip_quoted = false;  // email: lines quoted with '>' are passed over
};

struct checked_range {
  size_t start = 0;
  size_t end = 0;  // one past the last byte
};

struct entity_reading {
  size_t start = 0;
  size_t end = 0;
  char32_t code_point = 0;  // 0: a name that is not known
};

struct format_ranges {
  std::vector<checked_range> checked;
  std::vector<entity_reading> entities;
};

// ---- Carried state: plain records, a default value is a fresh start ----

enum class html_within : uint8_t { text, comment, cdata, declaration, instruction, tag, raw };
struct html_scan_state {
  html_within within = html_within::text;
  char quote = 0;          // inside a quoted attribute value of a continued tag
  char raw_name[8] = {};   // the element ("script", "pre", ...) while within raw
};

struct markdown_scan_state {
  bool started = false;       // the text's first line has been seen
  bool front_matter = false;  // inside --- front matter ---
  char fence_char = 0;        // inside a fenced code block: ` or ~
  uint8_t fence_length = 0;
  bool indented_code = false;
  bool in_list = false;
  bool previous_blank = true;
  html_scan_state html;
};

enum class tex_within : uint8_t { text, dollar, double_dollar, paren, bracket, environment, verbatim, typewriter };
// A macro whose use the scan must know, built in (\texttt, \tt) or learned
// from the text's own \def, \newcommand or \let: which of its arguments it
// sets in typewriter type (keys, code, file names: passed over like html's
// <kbd> and <code>), whether it switches to typewriter type, and the group
// it opens (\begingroup inside it) or closes.
struct tex_macro {
  char name[16] = {};
  uint8_t params = 0;
  uint16_t typewriter_args = 0;  // bit n: argument n
  int8_t group_change = 0;
  bool typewriter_switch = false;
  bool brace_delimited = false;  // \def\name#{...}: its argument is the group that follows
};
// A macro's use whose arguments are being read.
struct tex_call {
  tex_macro macro;
  uint8_t argument = 0;  // the argument read or awaited, from 1
  int depth = 0;         // the group depth the call stands at
};
struct tex_scan_state {
  tex_within within = tex_within::text;
  char environment[24] = {};  // the math or verbatim environment to end
  bool name_argument = false; // a name-taking command waits for its argument
  bool file_argument = false; // ... which may be a file name without braces (\input file)
  bool options_only = false;  // any other command: only [options] may follow
  int bracket_depth = 0;      // inside skipped [options]
  int brace_depth = 0;        // inside a skipped {argument}
  int group_depth = 0;        // { } and \begingroup \endgroup of the checked text
  int typewriter_depth = 0;   // within typewriter: until the group depth falls below it
  bool typewriter_argument = false;  // ... which is the current call's argument
  int definition_depth = 0;   // inside the body of a definition opened at this depth (0: none)
  tex_macro defining;         // the macro that body defines
  uint8_t macro_count = 0;
  tex_macro macros[24];
  uint8_t call_count = 0;
  bool call_waits = false;    // the top call's next argument is awaited
  tex_call calls[4];
};

struct email_scan_state {
  bool started = false;
  bool in_headers = false;
  bool subject = false;     // the header being continued is Subject
  bool signature = false;   // after "-- "
  bool previous_blank = true;
};

enum class code_within : uint8_t { code, block_comment, string, long_string };
struct code_scan_state {
  code_within within = code_within::code;
  char quote = 0;       // the string's quote character
  bool triple = false;  // a Python triple-quoted string
  int level = 0;        // Lua long brackets' '=' count; Rust raw strings' '#' count
  bool raw = false;     // no escapes inside (shell '...', Go `...`, Rust r"...")
  bool begin_end = false;  // a Ruby =begin block
};

struct format_state {
  format_choice choice;
  format_options options;
  bool rest_is_text = false;  // an unclosed opening made the rest plain text
  markdown_scan_state markdown;
  html_scan_state html;
  tex_scan_state tex;
  email_scan_state email;
  code_scan_state code;
};

// A fresh state for a text in the given format.
format_state format_start(format_choice choice, format_options options = {});

// Appends the checked ranges (and entities) of chunk to out, each position
// plus base (the chunk's offset in the caller's text), and carries state on
// to the next chunk. See the contract above for chunks and last.
void format_chunk(format_state& state, std::string_view chunk, bool last, format_ranges& out, size_t base = 0);

// The ranges of a whole text: one chunk, last set.
format_ranges format_text(format_choice choice, std::string_view text, format_options options = {});

// ---- Choosing the mode ----

// The format a --mode NAME names: text, markdown (md), html (xml, xhtml,
// svg), tex (latex), email (mail), code (its language then from the file
// name, C without one), or a language's name (c, cpp, java, javascript,
// typescript, go, rust, python, shell, ruby, lua) for code in it. False
// for any other name; choice is then left alone.
bool format_named(std::string_view name, format_choice& choice);
// The names format_named takes, for messages and --help.
extern const char format_mode_names[];
// The format a file's name says: by its extension (.md .markdown; .html
// .htm .xhtml .xml .svg; .tex .latex .sty .cls .bib; .eml .mbox; the common
// source files' extensions and build files such as Makefile), a mail
// client's temporary file as email, COMMIT_EDITMSG and anything else text.
format_choice format_for_path(std::string_view path);
// The language code mode takes for a file name (C when it names none).
code_language code_language_for_path(std::string_view path);
// The mode's name ("markdown", ...), for messages.
const char* format_mode_name(text_mode mode);

// ---- Using the ranges ----

// Whether a word at [start, end) of the text touches, just before or just
// after it, an entity that reads as a letter (caf&eacute;): such a word is
// one the entity's letter belongs to, and is passed over whole as a word
// that touches a letter from 0x80 up is. entities are in text order.
bool touches_letter_entity(const std::vector<entity_reading>& entities, size_t start, size_t end);

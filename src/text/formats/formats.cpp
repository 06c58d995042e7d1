// The one entry of the modes, the rest-is-text rule, the choice of mode from
// --mode or a file's name, and the entity test callers use.
#include "formats_internal.h"

#include "text.h"
#include "words.h"

#include <array>
#include <string>

namespace {

// One row of mode_names, which format_named searches by name. Rows whose mode is not code still
// carry code_language::c, and format_named copies both fields, so naming "markdown" also resets
// the caller's language to c.
struct named_format {
  std::string_view name;
  text_mode mode;
  code_language language;
};

// --mode's names; "code" alone takes its language from the file's name.
constexpr std::array<named_format, 22> mode_names = {{
    {"text", text_mode::text, code_language::c},
    {"markdown", text_mode::markdown, code_language::c},
    {"md", text_mode::markdown, code_language::c},
    {"html", text_mode::html, code_language::c},
    {"xml", text_mode::html, code_language::c},
    {"xhtml", text_mode::html, code_language::c},
    {"svg", text_mode::html, code_language::c},
    {"tex", text_mode::tex, code_language::c},
    {"latex", text_mode::tex, code_language::c},
    {"email", text_mode::email, code_language::c},
    {"mail", text_mode::email, code_language::c},
    {"code", text_mode::code, code_language::c},
    {"c", text_mode::code, code_language::c},
    {"cpp", text_mode::code, code_language::c},
    {"java", text_mode::code, code_language::c},
    {"javascript", text_mode::code, code_language::javascript},
    {"typescript", text_mode::code, code_language::javascript},
    {"go", text_mode::code, code_language::go},
    {"rust", text_mode::code, code_language::rust},
    {"python", text_mode::code, code_language::python},
    {"shell", text_mode::code, code_language::shell},
    {"ruby", text_mode::code, code_language::ruby},
}};

// A row of extensions or of whole_names. In whole_names the extension field holds a complete
// lower-case file name, full stop included, as in "cmakelists.txt".
struct extension_format {
  std::string_view extension;  // lower case, without the full stop
  text_mode mode;
  code_language language;
};

// The count must equal the number of rows. A larger one still compiles, but its spare rows have an
// empty extension, which a name ending in a full stop ("notes.") would match. An extension with a
// capital in it would be unreachable, since format_of_name lowers the name first.
constexpr std::array<extension_format, 52> extensions = {{
    {"md", text_mode::markdown, code_language::c},
    {"markdown", text_mode::markdown, code_language::c},
    {"html", text_mode::html, code_language::c},
    {"htm", text_mode::html, code_language::c},
    {"xhtml", text_mode::html, code_language::c},
    {"xml", text_mode::html, code_language::c},
    {"svg", text_mode::html, code_language::c},
    {"tex", text_mode::tex, code_language::c},
    {"latex", text_mode::tex, code_language::c},
    {"sty", text_mode::tex, code_language::c},
    {"cls", text_mode::tex, code_language::c},
    {"bib", text_mode::tex, code_language::c},
    {"eml", text_mode::email, code_language::c},
    {"mbox", text_mode::email, code_language::c},
    {"c", text_mode::code, code_language::c},
    {"h", text_mode::code, code_language::c},
    {"cc", text_mode::code, code_language::c},
    {"cpp", text_mode::code, code_language::c},
    {"cxx", text_mode::code, code_language::c},
    {"c++", text_mode::code, code_language::c},
    {"hh", text_mode::code, code_language::c},
    {"hpp", text_mode::code, code_language::c},
    {"hxx", text_mode::code, code_language::c},
    {"java", text_mode::code, code_language::c},
    {"cs", text_mode::code, code_language::c},
    {"kt", text_mode::code, code_language::c},
    {"swift", text_mode::code, code_language::c},
    {"scala", text_mode::code, code_language::c},
    {"css", text_mode::code, code_language::c},
    {"js", text_mode::code, code_language::javascript},
    {"mjs", text_mode::code, code_language::javascript},
    {"cjs", text_mode::code, code_language::javascript},
    {"jsx", text_mode::code, code_language::javascript},
    {"ts", text_mode::code, code_language::javascript},
    {"tsx", text_mode::code, code_language::javascript},
    {"go", text_mode::code, code_language::go},
    {"rs", text_mode::code, code_language::rust},
    {"py", text_mode::code, code_language::python},
    {"pyw", text_mode::code, code_language::python},
    {"sh", text_mode::code, code_language::shell},
    {"bash", text_mode::code, code_language::shell},
    {"zsh", text_mode::code, code_language::shell},
    {"ksh", text_mode::code, code_language::shell},
    {"pl", text_mode::code, code_language::shell},
    {"pm", text_mode::code, code_language::shell},
    {"mk", text_mode::code, code_language::shell},
    {"cmake", text_mode::code, code_language::shell},
    {"rb", text_mode::code, code_language::ruby},
    {"rake", text_mode::code, code_language::ruby},
    {"gemspec", text_mode::code, code_language::ruby},
    {"lua", text_mode::code, code_language::lua},
    {"rockspec", text_mode::code, code_language::lua},
}};

// Build and script files known by their whole name.
constexpr std::array<extension_format, 7> whole_names = {{
    {"makefile", text_mode::code, code_language::shell},
    {"gnumakefile", text_mode::code, code_language::shell},
    {"cmakelists.txt", text_mode::code, code_language::shell},
    {"dockerfile", text_mode::code, code_language::shell},
    {"rakefile", text_mode::code, code_language::ruby},
    {"gemfile", text_mode::code, code_language::ruby},
    {"mbox", text_mode::email, code_language::c},
}};

// Returns an owning copy, so a view taken into the result must not outlive it.
std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = lower_ascii(c);
  return l;
}

// A path that ends in '/' gives an empty name, which no table row matches.
std::string_view base_name(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The temporary files mail clients hand the editor a message in:
// mutt-HOST-UID-PID-N, neomutt-HOST-UID-PID-N.
bool is_mail_draft(std::string_view name) {
  // rfind with position 0 can match at the very start only, so this is a prefix test. It is
  // case-sensitive: format_for_path passes the name as it was given, not lowered.
  return name.rfind("mutt-", 0) == 0 || name.rfind("neomutt-", 0) == 0;
}

// The result points into the constant tables, so it stays valid after the local name is gone. Null
// means that neither the whole name nor the extension is known.
const extension_format* format_of_name(std::string_view path) {
  std::string name = lower(base_name(path));
  for (const extension_format& w : whole_names)
    if (w.extension == name) return &w;
  size_t dot = name.rfind('.');
  // A leading full stop marks a hidden file, not an extension: ".bash" gives null, while "a.bash"
  // gives the shell row. With several full stops the last one counts, so "notes.py.md" is
  // markdown.
  if (dot == std::string::npos || dot == 0) return nullptr;
  // The view is made before substr: std::string's own substr would return a temporary, and the
  // view would dangle once it was destroyed.
  std::string_view extension = std::string_view(name).substr(dot + 1);
  for (const extension_format& e : extensions)
    if (e.extension == extension) return &e;
  return nullptr;
}

}  // namespace

// This list is written by hand apart from mode_names, so a row added there does not show up here.
// The header's extern declaration gives the constant external linkage, which a const array would
// otherwise lack.
const char format_mode_names[] =
    "text, markdown, html (also xml), tex, email, code (or a language: c, cpp, java, javascript, "
    "typescript, go, rust, python, shell, ruby, lua)";

bool starts_with_nocase(std::string_view s, size_t i, std::string_view word) {
  // i is compared first because s.size() - i is unsigned and would wrap to a huge value if i were
  // past the end, letting the loop read outside s.
  if (i > s.size() || s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (lower_ascii(s[i + k]) != lower_ascii(word[k])) return false;
  return true;
}

format_state format_start(format_choice choice, format_options options) {
  format_state state;
  state.choice = choice;
  state.options = options;
  return state;
}

// New ranges are appended and out is not cleared, so one format_ranges can collect a whole text.
// The mode is read from state at each call, so one state belongs to one text, its chunks given in
// order.
void format_chunk(format_state& state, std::string_view chunk, bool last, format_ranges& out, size_t base) {
  range_sink sink{out, base};
  scan_input in{chunk, last};
  // Once a scan has set rest_is_text, this test overrides the chosen mode for any later chunk
  // given with the same state.
  if (state.rest_is_text) return scan_text(state, in, sink);
  switch (state.choice.mode) {
    case text_mode::text: scan_text(state, in, sink); break;
    case text_mode::markdown: scan_markdown(state, in, sink); break;
    case text_mode::html: scan_html(state, in, sink); break;
    case text_mode::tex: scan_tex(state, in, sink); break;
    case text_mode::email: scan_email(state, in, sink); break;
    case text_mode::code: scan_code(state, in, sink); break;
  }
}

format_ranges format_text(format_choice choice, std::string_view text, format_options options) {
  format_state state = format_start(choice, options);
  format_ranges out;
  format_chunk(state, text, true, out);
  return out;
}

bool format_named(std::string_view name, format_choice& choice) {
  std::string l = lower(name);
  for (const named_format& n : mode_names) {
    if (n.name != l) continue;
    choice.mode = n.mode;
    choice.language = n.language;
    return true;
  }
  // lua has no row in mode_names, so it is matched here, against the lowered name like the others.
  if (l == "lua") {
    choice = {text_mode::code, code_language::lua};
    return true;
  }
  return false;
}

code_language code_language_for_path(std::string_view path) {
  const extension_format* f = format_of_name(path);
  // The mode is tested too, because a row may belong to another format: "page.html" is found, yet
  // gives C.
  return f != nullptr && f->mode == text_mode::code ? f->language : code_language::c;
}

format_choice format_for_path(std::string_view path) {
  // Drafts are tested before the tables, so "mutt-notes.md" is email and not markdown.
  if (is_mail_draft(base_name(path))) return {text_mode::email, code_language::c};
  const extension_format* f = format_of_name(path);
  if (f == nullptr) return {};
  return {f->mode, f->language};
}

// Gives one name for each mode, and format_named accepts all of them. The language is not kept: a
// choice made as "rust" reads back as "code".
const char* format_mode_name(text_mode mode) {
  switch (mode) {
    case text_mode::text: return "text";
    case text_mode::markdown: return "markdown";
    case text_mode::html: return "html";
    case text_mode::tex: return "tex";
    case text_mode::email: return "email";
    case text_mode::code: return "code";
  }
  return "text";
}

// The search needs the entities' ends to ascend, which holds when they are in text order and do
// not overlap. In "caf&eacute;" the word is [0, 3) and the entity [3, 11), so the entity's start
// equals the word's end and its character decides.
bool touches_letter_entity(const std::vector<entity_reading>& entities, size_t start, size_t end) {
  // The first entity that ends at or after start.
  size_t lo = 0, hi = entities.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    // The comparison is strict so that an entity ending exactly at start is kept: in "&eacute;t"
    // the entity ends at 8, where the word begins.
    if (entities[mid].end < start) lo = mid + 1;
    else hi = mid;
  }
  for (size_t k = lo; k < entities.size() && entities[k].start <= end; ++k) {
    const entity_reading& e = entities[k];
    // Passes over an entity that lies within or overlaps the range without meeting either edge.
    if (e.end != start && e.start != end) continue;
    // The typographic apostrophe joins a word as it does in plain files.
    char32_t c = e.code_point;
    // The test against 0x80 guards the cast: without it U+0141 would be cut to 0x41 and read as
    // "A".
    if ((c < 0x80 && is_letter(static_cast<uint8_t>(c))) || c == '\'' || c == 0x2019 || is_high_letter(c))
      return true;
  }
  return false;
}

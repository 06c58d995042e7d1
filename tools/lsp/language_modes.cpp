// The language ids editors send and the modes they are checked in.
#include "language_modes.h"

#include <array>

namespace {

// One row of the table. The view points at a string literal, so a row owns nothing and stays valid
// for the whole run.
struct language_mode {
  std::string_view language_id;
  text_mode mode;
};

// The size is written out: a row too many does not compile, and a row too few would leave an entry
// with an empty id that an empty language_id would match. Change the number with the rows.
constexpr std::array<language_mode, 39> language_modes{{
    {"plaintext", text_mode::text},   {"text", text_mode::text},          {"gitcommit", text_mode::text},
    {"markdown", text_mode::markdown}, {"rmd", text_mode::markdown},        {"quarto", text_mode::markdown},
    {"tex", text_mode::tex},           {"latex", text_mode::tex},           {"plaintex", text_mode::tex},
    {"bibtex", text_mode::tex},        {"html", text_mode::html},           {"xhtml", text_mode::html},
    {"mail", text_mode::email},        {"email", text_mode::email},         {"c", text_mode::code},
    {"cpp", text_mode::code},          {"objective-c", text_mode::code},    {"csharp", text_mode::code},
    {"java", text_mode::code},         {"javascript", text_mode::code},     {"javascriptreact", text_mode::code},
    {"typescript", text_mode::code},   {"typescriptreact", text_mode::code}, {"python", text_mode::code},
    {"rust", text_mode::code},         {"go", text_mode::code},             {"lua", text_mode::code},
    {"ruby", text_mode::code},         {"perl", text_mode::code},           {"php", text_mode::code},
    {"shellscript", text_mode::code},  {"sh", text_mode::code},             {"bash", text_mode::code},
    {"swift", text_mode::code},        {"kotlin", text_mode::code},         {"scala", text_mode::code},
    {"haskell", text_mode::code},      {"cmake", text_mode::code},          {"vim", text_mode::code},
}};

}  // namespace

// Three sources in falling order of weight: the settings' map, this table, the file name. Ids are
// compared exactly, so "Python" misses the row "python" and goes on to the path.
text_mode mode_for_document(std::string_view language_id, std::string_view path,
                            const language_mode_overrides& overrides) {
  if (auto o = overrides.find(language_id); o != overrides.end()) return o->second;
  for (const language_mode& m : language_modes)
    if (m.language_id == language_id) return m.mode;
  // Reached for an empty id as well, which a document has when its editor sent none.
  return text_mode_for_file(path);
}

// LANGUAGE.TXT: the language a program disk's words are in, which chooses
// the extended suggester's keyboard and whether its sound-alike key counts.
#include "dictionary.h"
#include "extended_cmd.h"
#include "platform.h"

#include <string_view>

namespace {

suggest_language language = suggest_language::english;

}  // namespace

void load_disk_language(bool utf8_disk) {
  language = suggest_language::english;
  // The English disks hold ASCII words and no such file: their start makes
  // no file call for it.
  if (!utf8_disk) return;
  int file = dos_open(language_file, dos_access_read);
  if (file < 0) return;
  char buffer[32];
  const long n = dos_read(file, buffer, sizeof buffer);
  engine_close(file);
  if (n <= 0) return;
  // The first line, its line end and blanks left off.
  std::string_view text(buffer, static_cast<size_t>(n));
  text = text.substr(0, text.find_first_of("\r\n"));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  language = suggest_language_named(text);
}

suggest_language disk_language() { return language; }

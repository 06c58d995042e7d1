// Machine settings from the environment, and the per-user program disk.
#include "settings.h"

#include "platform.h"
#include "user_disk.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Where a library loaded into another program lies (settings_set_program_location).
std::string library_location;
// The way from library_location to the data directory, joined to it in find_installed_disk; unused
// while library_location is empty.
std::string library_data_from_dir;

// The directory of the running program, symbolic links resolved; empty when
// the system cannot tell.
std::string running_program_directory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  // readlink writes no terminating zero, so the length comes from its result.
  std::string p(path, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  // /usr/bin/x gives /usr/bin; for /x the slash itself is kept, since an empty string would mean
  // that the directory is unknown.
  return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

bool is_directory(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts as one.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when path is dir or lies inside it; both taken as the system resolves them.
bool lies_within(const std::string& path, const char* dir) {
  char resolved[PATH_MAX];
  // Resolves dir alone; path is compared as it stands, so the caller passes one already resolved.
  // A dir that does not exist contains nothing.
  if (realpath(dir, resolved) == nullptr) return false;
  std::string d = resolved;
  // The slash after the prefix matters: /src/build2 begins with /src/build but does not lie inside
  // it.
  return path == d || (path.size() > d.size() && path.compare(0, d.size(), d) == 0 && path[d.size()] == '/');
}

// stem for the default variant, stem-<variant> for the others.
std::string variant_directory(std::string stem, const english_variant& variant) {
  // The string_view makes this a comparison of the text, not of two pointers.
  if (std::string_view(variant.name) != english_variants[0].name) stem += std::string("-") + variant.name;
  return stem;
}

// Gives 0 to 25, or -1 for anything but a letter with an optional colon: b, B and B: give 1, while
// AB and B:x give -1.
int drive_number(const char* text) {
  if (text == nullptr || text[0] == '\0') return -1;
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c < 'A' || c > 'Z') return -1;
  // text[2] is read only once text[1] is known to be a colon, so the test never looks past the
  // terminating zero.
  if (text[1] != '\0' && !(text[1] == ':' && text[2] == '\0')) return -1;
  return c - 'A';
}

}  // namespace

std::string known_variant_names() {
  std::string names;
  auto add = [&names](const english_variant& v) {
    if (!names.empty()) names += ", ";
    names += v.name;
  };
  for (const english_variant& v : english_variants) add(v);
  for (const english_variant& v : other_languages) add(v);
  return names;
}

// Matches exactly, case included, and tries the variants' own names and locale names before the
// other names below. The result points into the variant tables, so the caller has nothing to free.
const english_variant* find_english_variant(std::string_view name) {
  for (const english_variant& v : english_variants)
    if (name == v.name || name == v.locale_name) return &v;
  for (const english_variant& v : other_languages)
    if (name == v.name || name == v.locale_name) return &v;
  // Names editors send: ispell's for its default dictionary and Emacs's
  // dictionary names, the languages' two-letter codes, and locale names
  // written with a hyphen.
  constexpr std::pair<std::string_view, const english_variant*> other_names[] = {
      {"english", &english_variants[0]}, {"en", &english_variants[0]}, {"default", &english_variants[0]},
      {"en-US", &english_variants[0]}, {"en-GB", &english_variants[1]}, {"en-GB-ize", &english_variants[2]},
      {"en-CA", &english_variants[3]}, {"en-AU", &english_variants[4]},
      {"de", &other_languages[0]}, {"de-DE", &other_languages[0]}, {"deutsch", &other_languages[0]},
      {"deutsch8", &other_languages[0]}, {"german8", &other_languages[0]}, {"ngerman", &other_languages[0]},
      {"fr", &other_languages[1]}, {"fr-FR", &other_languages[1]}, {"francais", &other_languages[1]},
      {"francais7", &other_languages[1]}, {"fran\xC3\xA7" "ais", &other_languages[1]},
      {"es", &other_languages[2]}, {"es-ES", &other_languages[2]}, {"castellano", &other_languages[2]},
      {"castellano8", &other_languages[2]}, {"espanol", &other_languages[2]}, {"espa\xC3\xB1ol", &other_languages[2]},
      {"it", &other_languages[3]}, {"it-IT", &other_languages[3]}, {"italiano", &other_languages[3]},
      {"pt", &other_languages[4]}, {"pt-PT", &other_languages[4]}, {"portugues", &other_languages[4]},
      {"portugu\xC3\xAAs", &other_languages[4]}, {"pt-BR", &other_languages[5]}, {"brasileiro", &other_languages[5]},
      {"nl", &other_languages[6]}, {"nl-NL", &other_languages[6]}, {"nederlands", &other_languages[6]},
      {"sv", &other_languages[7]}, {"sv-SE", &other_languages[7]}, {"svenska", &other_languages[7]},
  };
  // The entries above refer to variants by position, so reordering english_variants or
  // other_languages without them would make a name select the wrong language.
  for (const auto& [other, variant] : other_names)
    if (name == other) return variant;
  return nullptr;
}

namespace {

// The variant the locale names: the first of LC_ALL, LC_MESSAGES and LANG
// that is set, without its encoding and modifier (de_DE.UTF-8@euro is
// de_DE), then its language alone (de_AT is de). Null when it names none.
const english_variant* locale_variant() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = std::getenv(name);
    // A variable with a value ends the search even when that value names no variant; the later
    // ones are then not consulted. An empty one counts as unset.
    if (locale != nullptr && locale[0] != '\0') break;
  }
  if (locale == nullptr || locale[0] == '\0') return nullptr;
  std::string_view l(locale);
  l = l.substr(0, l.find_first_of(".@"));
  // The whole name goes first because the region can matter: en alone means the first English
  // variant, while en_GB may have its own.
  if (const english_variant* v = find_english_variant(l)) return v;
  // Without an underscore, find gives npos and the same name is looked up once more, with the same
  // null result.
  return find_english_variant(l.substr(0, l.find('_')));
}

}  // namespace

// The name given wins over ORTHOVA_VARIANT, and that over the locale. An unknown name from either
// of the first two is an error, with null returned and error filled; a locale that names no
// variant quietly gives the first English one.
const english_variant* choose_english_variant(const char* name, char* error, size_t error_size) {
  // Remembered before name is overwritten, so that the message can tell which source held the
  // unknown name.
  bool from_setting = name == nullptr || name[0] == '\0';
  if (from_setting) name = std::getenv("ORTHOVA_VARIANT");
  if (name == nullptr || name[0] == '\0') {
    const english_variant* from_locale = locale_variant();
    return from_locale != nullptr ? from_locale : &english_variants[0];
  }
  if (const english_variant* v = find_english_variant(name)) return v;
  std::string known = known_variant_names();
  if (from_setting)
    std::snprintf(error, error_size, "ORTHOVA_VARIANT=%s names no known variant (known: %s)", name, known.c_str());
  else
    std::snprintf(error, error_size, "unknown variant %s (known: %s)", name, known.c_str());
  return nullptr;
}

// Has to come before find_installed_disk, which reads both strings. An empty dir brings back the
// lookup through /proc/self/exe.
void settings_set_program_location(const std::string& dir, const std::string& data_from_dir) {
  library_location = dir;
  library_data_from_dir = data_from_dir;
}

// Looks beside the program first, then in the build tree if the program lies there. dir is written
// only on success, and error only on failure.
bool find_installed_disk(const english_variant& variant, std::string& dir, char* error, size_t error_size) {
  const bool library = !library_location.empty();
  std::string program_dir = library ? library_location : running_program_directory();
  if (program_dir.empty()) {
    std::snprintf(error, error_size, "cannot tell where this program is (/proc/self/exe), so not where its %s "
                  "program disk is", variant.name);
    return false;
  }
  // Normalized as text, without touching the disk, so the message below shows a path free of ..
  // steps even when nothing is there. The variant's name is always appended here, whereas
  // variant_directory leaves it out for the default variant.
  std::string beside = std::filesystem::path(program_dir + "/" + (library ? library_data_from_dir : ORTHOVA_DATA_FROM_BIN) +
                                             "/" + variant.name)
                           .lexically_normal()
                           .string();
  if (is_directory(beside)) {
    dir = beside;
    return true;
  }
  // A program running from elsewhere never falls back to the build tree, even when one exists on
  // this machine.
  if (lies_within(program_dir, ORTHOVA_BUILD_DIR)) {
    std::string built = variant_directory(std::string(ORTHOVA_BUILD_DIR) + "/program-disk", variant);
    if (is_directory(built)) {
      dir = built;
      return true;
    }
    std::snprintf(error, error_size, "the build tree's %s program disk %s is missing (build it: cmake --build %s)",
                  variant.name, built.c_str(), ORTHOVA_BUILD_DIR);
    return false;
  }
  std::snprintf(error, error_size, "cannot find the %s program disk: no directory %s beside this program",
                variant.name, beside.c_str());
  return false;
}

namespace {

// The user's data directory: $XDG_DATA_HOME, or ~/.local/share; empty when
// neither can be told.
std::string user_data_directory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_DATA_HOME is passed over for HOME, as it would change meaning with the working
  // directory.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share";
  return std::string();
}

// Where earlier versions kept the user's copy: in orthova/, the folder an
// installation into ~/.local fills too.
std::string former_user_disk_directory(const english_variant& variant) {
  std::string base = user_data_directory();
  // An empty base has to stay empty; appending to it would name a directory at the root of the
  // file system.
  return base.empty() ? base : variant_directory(base + "/orthova/disk", variant);
}

}  // namespace

std::string user_disk_directory(const english_variant& variant) {
  std::string base = user_data_directory();
  if (base.empty()) return base;
  // American English keeps the plain name disk, as it always had.
  return variant_directory(base + "/orthova-user/disk", variant);
}

// Call it after platform_start, which unmaps the drives and makes A: current. Drives named in the
// environment are mapped first and A: and B: are then filled in if still free, so a false return
// can leave some drives mapped.
bool platform_configure_from_environment(const english_variant& variant, char* error, size_t error_size) {
  for (int d = 0; d < dos_drive_count; ++d) {
    char name[] = "ORTHOVA_DRIVE_A";
    // sizeof counts the terminating zero, so the last letter is at sizeof name - 2; with d = 2 the
    // name becomes ORTHOVA_DRIVE_C.
    name[sizeof name - 2] = static_cast<char>('A' + d);
    const char* dir = std::getenv(name);
    if (dir != nullptr && dir[0] != '\0') {
      platform_map_drive(d, dir);
    }
  }
  // With ORTHOVA_DRIVE_A set, neither the installed disk nor the user's copy is looked at, and
  // HOME is not needed.
  if (platform_drive_directory(0) == nullptr) {
    std::string user = user_disk_directory(variant);
    if (user.empty()) {
      std::snprintf(error, error_size, "HOME is not set and ORTHOVA_DRIVE_A names no program disk");
      return false;
    }
    // Without an installed disk a whole copy of it still serves.
    std::string installed;
    // Kept apart from error, which open_user_disk may fill with a reason of its own; both can be
    // needed in one message. It holds text only when have_installed is false.
    char missing[512];
    const bool have_installed = find_installed_disk(variant, installed, missing, sizeof missing);
    // An empty path is what tells open_user_disk that there is no installed disk.
    if (!have_installed) installed.clear();
    std::string copy;
    switch (open_user_disk(installed, user, former_user_disk_directory(variant), copy, error, error_size)) {
      case user_disk_outcome::current:
      case user_disk_outcome::refreshed: break;
      // A success with a warning: the program goes on with the older copy, and the reason goes to
      // standard error instead of back to the caller.
      case user_disk_outcome::kept_previous:
        if (have_installed)
          std::fprintf(stderr, "%s: %s; the previous copy of the program disk stays in use\n",
                       program_invocation_short_name, error);
        else
          std::fprintf(stderr, "%s: %s; the per-user copy %s is used instead\n", program_invocation_short_name,
                       missing, user.c_str());
        break;
      case user_disk_outcome::failed:
        // With an installed disk, error already holds the whole reason and goes back unchanged.
        if (!have_installed) {
          // The copy's own failure, if any, after the missing disk's.
          std::string why = error;
          // why has to be a separate string, since snprintf must not read from the buffer it is
          // writing.
          std::snprintf(error, error_size, "%s%s%s", missing, why.empty() ? "" : "; ", why.c_str());
        }
        return false;
    }
    platform_map_drive(0, copy.c_str());
  }
  // B: defaults to the working directory, where the user's own files are looked for, unless
  // ORTHOVA_DRIVE_B named another.
  if (platform_drive_directory(1) == nullptr) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
      std::snprintf(error, error_size, "cannot tell the working directory: %s", std::strerror(errno));
      return false;
    }
    platform_map_drive(1, cwd);
  }
  const char* start = std::getenv("ORTHOVA_START_DRIVE");
  if (start != nullptr && start[0] != '\0') {
    int d = drive_number(start);
    if (d < 0) {
      std::snprintf(error, error_size, "ORTHOVA_START_DRIVE=%s names no drive (A to Z)", start);
      return false;
    }
    // A drive without a directory is accepted too: ORTHOVA_START_DRIVE=Z succeeds here, and the
    // file calls on that drive fail later.
    dos_select_disk(d);
  } else {
    dos_select_disk(0);
  }
  const char* display = std::getenv("ORTHOVA_DISPLAY");
  // Takes mono in any case; another value, or none, switches monochrome off, even if it was on
  // before.
  platform_set_monochrome(display != nullptr && strcasecmp(display, "mono") == 0);
  return true;
}

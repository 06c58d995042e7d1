// The orthova program's command line.
#include "command_line.h"

#include <cstring>
#include <string_view>

namespace {

const char usage_text[] =
    "usage: orthova [OPTION ...] [FILE ...]\n"
    "\n"
    "With FILEs (1 to 30), checks them as one document, in the order given, and\n"
    "writes the corrections back into them: nothing else in a file changes, and a\n"
    "file without a correction is not rewritten. Without FILE, checks the document\n"
    "on the data disk (drive B, the working directory unless ORTHOVA_DRIVE_B says\n"
    "otherwise), named by its avdisk file.\n"
    "\n"
    "  --variant NAME      the English variant: american (the default), british,\n"
    "                      british-ize, canadian or australian\n"
    "  --language NAME     the language: english (as --variant american), german,\n"
    "                      french, spanish, italian, portuguese, brazilian, dutch\n"
    "                      or swedish (or a locale name: de_DE, de, pt_BR ..., or\n"
    "                      Emacs's: deutsch, francais, castellano ...); default:\n"
    "                      ORTHOVA_VARIANT, else the locale (LC_MESSAGES, LANG)\n"
    "  --suggestions KIND  classic or extended suggestions (default: the setting\n"
    "                      ORTHOVA_SUGGESTIONS, else classic)\n"
    "  -h, --help          show this help\n"
    "      --version       show the version\n";

const char help_tail[] =
    "\n"
    "Keys, for each misspelled word (it stands in the edit field; type over it,\n"
    "Ins switches insert mode, Del and Backspace remove, Left and Right move):\n"
    "  F4  OK: the field's word goes into the text, here only\n"
    "  F5  OK ALL: here and at every later place of the word in the document\n"
    "  F6  OK ALL & ADD TO DICT.: as F5, and the word joins your dictionary\n"
    "  F3  LOOK-UP: suggestions (Left, Right choose; ENTER takes one; Esc keeps)\n"
    "  F1  help         F2, Esc  leave the document (asks whether to save a\n"
    "                            changed file); with FILEs the program then ends\n"
    "  Ctrl-\\  the power switch: ends at once; unsaved corrections are lost\n"
    "\n"
    "Words: in FILEs a word is a run of letters; an apostrophe (' or \xE2\x80\x99) joins\n"
    "two letters only, so quotes and a plural's possessive apostrophe are not\n"
    "part of it, and isn\xE2\x80\x99t is checked as isn't. URLs, e-mail addresses, host\n"
    "names, paths and tokens mixing letters with digits (x86_64, 42nd) are not\n"
    "checked. A word with a letter from 0x80 up (caf\xC3\xA9) is checked against the\n"
    "disk's table of such words, or passed over whole on a disk without one.\n"
    "The document on the data disk keeps its rule: runs of ASCII letters and\n"
    "apostrophes.\n"
    "\n"
    "Machine settings (environment):\n"
    "  ORTHOVA_DRIVE_A ... ORTHOVA_DRIVE_Z  a drive's directory (A: your program\n"
    "                                       disk, B: the working directory)\n"
    "  ORTHOVA_START_DRIVE                  the drive current at start (A)\n"
    "  ORTHOVA_DISPLAY=mono                 a monochrome display\n"
    "  ORTHOVA_VARIANT                      the variant or language without\n"
    "                                       --variant or --language\n"
    "\n"
    "Exit status:\n"
    "  0  done (every changed file written back, or kept as it was on request)\n"
    "  1  the start failed (dictionaries, memory, settings, no terminal at all)\n"
    "  2  a bad option or argument, a FILE refused, or a terminal type that cannot\n"
    "     place the cursor (TERM unset, dumb or unknown); the screen never opened\n"
    "  3  the power switch\n"
    "  4  a FILE's corrections could not be written into it (the reason was\n"
    "     shown; a file changed meanwhile keeps its corrections beside it)\n";

parse_outcome usage_error(std::FILE* err, const char* message, std::string_view arg) {
  std::fprintf(err, "orthova: %s%s%.*s\n", message, arg.empty() ? "" : " ", static_cast<int>(arg.size()),
               arg.data());
  print_usage(err);
  return parse_outcome::exit_usage;
}

// "--name VALUE" or "--name=VALUE"; advances i past a separate value.
bool take_value(int argc, char** argv, int& i, std::string_view name, std::string& value, bool& missing) {
  std::string_view a = argv[i];
  missing = false;
  if (a == name) {
    if (i + 1 >= argc) {
      missing = true;
      return true;
    }
    value = argv[++i];
    return true;
  }
  if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
    value = std::string(a.substr(name.size() + 1));
    return true;
  }
  return false;
}

}  // namespace

void print_usage(std::FILE* to) { std::fputs(usage_text, to); }

parse_outcome parse_program_options(int argc, char** argv, program_options& options, std::FILE* out,
                                    std::FILE* err) {
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    bool missing = false;
    if (only_files || a.empty() || a[0] != '-' || a == "-") {
      options.files.emplace_back(a);
    } else if (a == "--") {
      only_files = true;
    } else if (a == "-h" || a == "--help") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (take_value(argc, argv, i, "--variant", options.variant, missing) ||
               take_value(argc, argv, i, "--language", options.variant, missing) ||
               take_value(argc, argv, i, "--suggestions", options.suggestions, missing)) {
      if (missing) return usage_error(err, "option needs a value:", a);
    } else {
      return usage_error(err, "unknown option", a);
    }
  }
  if (!options.help && !options.version) {
    if (options.files.size() > max_command_line_files)
      return usage_error(err, "too many files (at most 30):", std::to_string(options.files.size()));
    for (const std::string& f : options.files)
      if (f == "-") return usage_error(err, "standard input cannot be corrected in place: name a file", "");
  }
  if (options.help) {
    print_usage(out);
    std::fputs(help_tail, out);
    return parse_outcome::exit_ok;
  }
  if (options.version) {
    std::fprintf(out, "orthova %s\n", ORTHOVA_VERSION);
    return parse_outcome::exit_ok;
  }
  return parse_outcome::run;
}

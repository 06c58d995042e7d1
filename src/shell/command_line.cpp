// The orthova program's command line.
#include "command_line.h"

#include "formats.h"

#include <cstring>
#include <string_view>

namespace {

// Turns argv into a program_options and a parse_outcome that tells main whether to go on or to
// exit. One pass from left to right fills the options and stops at the first bad one; the checks
// on the whole list of files, and the printing for help and version, wait until that pass is over.
// Errors and help share usage_text, while help_tail follows it for help alone. The limit of 30
// files stands in words here and in an error message as well as in max_command_line_files, so the
// three must change together.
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
    "                      ORTHOVA_SUGGESTIONS, else extended with FILEs and\n"
    "                      classic without)\n"
    "  -x, -c              accepted and ignored, as mail programs and editors send\n"
    "                      them to their checker (no backup file is ever made)\n"
    "  --mode NAME         read every FILE in this format: text, markdown, html\n"
    "                      (also xml), tex, email, code, or a language for code\n"
    "                      (c, cpp, java, javascript, typescript, go, rust,\n"
    "                      python, shell, ruby, lua); without it each FILE's name\n"
    "                      says (README.md markdown, page.html html, main.c code,\n"
    "                      any other name text)\n"
    "  --skip-quoted       in email, pass over quoted lines (\">\")\n"
    "  -h, --help          show this help\n"
    "      --version       show the version\n";

// Begins with an empty line because it is printed straight after usage_text. The \x escapes are
// UTF-8 bytes, and such an escape swallows every hex digit after it: a digit or a letter from a to
// f placed right behind one would need the string literal split there.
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
    "With FILEs also (the suggestions stand numbered below the text):\n"
    "  1-9 the numbered suggestion goes into the text; on to the next word\n"
    "  the offered word stands selected: a letter typed replaces it whole; Left,\n"
    "      Right, Home, End, Del and Backspace edit it in place; Up brings it back\n"
    "  F8  UNDO: takes back the last correction (and its add to your dictionary);\n"
    "      again, the one before, back to the file's start. A file is saved as\n"
    "      soon as its last word is answered\n"
    "  Ctrl-C  quit, as F2       Ctrl-Z  suspend (fg comes back)\n"
    "  F6 adds a word in capitals capitalised (QUILLHAVEN as Quillhaven). After\n"
    "  the screen closes, a line a file: the words corrected, saved or not.\n"
    "  A file, or a part of one, without misspellings asks nothing.\n"
    "\n"
    "Formats: in a FILE read as markdown, html, tex, email or code, only its\n"
    "prose is checked (not code blocks, tags, commands, math, headers, or the\n"
    "code around comments and strings); the view shows the rest dimmed. An\n"
    "opening that is never closed (a code fence, a comment, a tag) leaves the\n"
    "rest of the file checked as text.\n"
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
    "     shown; a file changed meanwhile keeps its corrections beside it, and\n"
    "     after a failed save F3 writes them to a file you name)\n";

// Returns exit_usage itself so that a caller can report and leave in one return statement. The
// argument is printed with an explicit length, since a string_view need not end in a zero, and an
// empty one also drops the space before it. It is used only during the call, so a temporary string
// will do.
parse_outcome usage_error(std::FILE* err, const char* message, std::string_view arg) {
  std::fprintf(err, "orthova: %s%s%.*s\n", message, arg.empty() ? "" : " ", static_cast<int>(arg.size()),
               arg.data());
  print_usage(err);
  return parse_outcome::exit_usage;
}

// "--name VALUE" or "--name=VALUE"; advances i past a separate value.
bool take_value(int argc, char** argv, int& i, std::string_view name, std::string& value, bool& missing) {
  // True means that this argument is the named option, even when its value is absent, so the
  // caller must look at missing before it uses value.
  std::string_view a = argv[i];
  missing = false;
  if (a == name) {
    // With "orthova --mode", argc is 2 and i is 1, so 2 >= 2 reports the value as missing and
    // leaves value untouched.
    if (i + 1 >= argc) {
      missing = true;
      return true;
    }
    // The next argument is taken whatever it looks like, a leading dash included, and the caller's
    // loop then goes on behind it.
    value = argv[++i];
    return true;
  }
  // The length test comes first so that the index stays inside a. For "--mode=tex" the name has 6
  // characters, a[6] is '=' and the value starts at 7. "--mode=" gives an empty value, not a
  // missing one.
  if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
    value = std::string(a.substr(name.size() + 1));
    return true;
  }
  return false;
}

}  // namespace

void print_usage(std::FILE* to) { std::fputs(usage_text, to); }

// Fields are set and files appended without a reset, so options should come in freshly
// constructed. After exit_usage it may be partly filled.
parse_outcome parse_program_options(int argc, char** argv, program_options& options, std::FILE* out,
                                    std::FILE* err) {
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    // This view keeps pointing at the option's own text after take_value has moved i on to the
    // value, which the messages and the --mode test below rely on.
    std::string_view a = argv[i];
    bool missing = false;
    // An empty argument counts as a file name, and testing for it first keeps a[0] valid. A lone
    // "-" is also stored here, to be refused after the loop.
    if (only_files || a.empty() || a[0] != '-' || a == "-") {
      options.files.emplace_back(a);
    } else if (a == "--") {
      only_files = true;
    } else if (a == "-h" || a == "--help") {
      // Only noted here: "--help --bogus" still ends as a usage error.
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "-x" || a == "-c") {
      // Mail programs and editors call their checker as CHECKER -x FILE
      // ("no backup file"; none is ever made here) or with -c.
    } else if (take_value(argc, argv, i, "--variant", options.variant, missing) ||
               take_value(argc, argv, i, "--language", options.variant, missing) ||
               take_value(argc, argv, i, "--suggestions", options.suggestions, missing) ||
               take_value(argc, argv, i, "--mode", options.mode, missing)) {
      // The chain stops at the first name that matches, so missing speaks of that option.
      // --variant and --language fill the same field, and the later one wins.
      if (missing) return usage_error(err, "option needs a value:", a);
      format_choice named;
      // A prefix test is enough, as only the four options above get here and no other begins with
      // "--mode". The format found is dropped; main looks the name up again.
      if (a.rfind("--mode", 0) == 0 && !format_named(options.mode, named))
        return usage_error(err, "unknown mode (known: text, markdown, html, xml, tex, email, code, or a language):",
                           options.mode);
    } else if (a == "--skip-quoted") {
      options.skip_quoted = true;
    } else {
      return usage_error(err, "unknown option", a);
    }
  }
  // Help and version skip these checks, so "orthova --help -" prints the help.
  if (!options.help && !options.version) {
    if (options.files.size() > max_command_line_files)
      return usage_error(err, "too many files (at most 30):", std::to_string(options.files.size()));
    // This catches "-" after "--" too, since both routes store it in files.
    for (const std::string& f : options.files)
      if (f == "-") return usage_error(err, "standard input cannot be corrected in place: name a file", "");
  }
  // Tested before version, so with both given only the help is printed.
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

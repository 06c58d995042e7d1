// orthova-list: the batch checker. Checks files (or standard input) the way
// the program checks a document, load by load, over the same engine, and
// prints each misspelled occurrence on a line of its own.
#include "check_file.h"
#include "check_report.h"
#include "dictionaries.h"
#include "engine.h"
#include "headless.h"
#include "out_of_memory.h"
#include "pipe.h"
#include "platform.h"
#include "resident.h"
#include "settings.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the batch checker from arguments to exit status. The arguments are parsed into one
// command_line, the dictionary and variant are settled from it, the engine is started, and the
// inputs then go one by one to the routine of the chosen mode. The suggester is chosen before the
// engine starts, the in-memory dictionaries are loaded after it, and pipe_start comes last because
// it needs both behind it. Once the engine is up, main's own returns send SPELL_TERM first.
// Parsing helpers answer -1 for "go on", while a status from 0 up ends the program.
const char usage_text[] =
    "usage: orthova-list [-d DICT] [--variant NAME] [--mode NAME] [--offsets] [--engine-lookups] [FILE ...]\n"
    "       orthova-list -a [-d DICT] [--variant NAME] [--mode NAME] [-p FILE] [-t] [-i ENC] [--engine-lookups] [FILE ...]\n"
    "       orthova-list -l [-d DICT] [--variant NAME] [--mode NAME] [-p FILE] [-t] [-i ENC] [--engine-lookups] [FILE ...]\n"
    "       orthova-list --check [--format text|json] [-d DICT] [--variant NAME] [--mode NAME] FILE ...\n"
    "       orthova-list -v | --version\n"
    "\n"
    "Checks each FILE (standard input when there is none, or for '-') as the\n"
    "checker checks a document and prints every misspelled word, one a line, in\n"
    "text order. Text after an end-of-file byte (0x1A) is not checked.\n"
    "With -a, speaks the pipe protocol editors use (ispell.el, flyspell.el): a\n"
    "banner, then for each input line one result line per word and an empty\n"
    "line. With -l, lists the misspelled words of editor text, one a line.\n"
    "With --check, reports each misspelled word of each FILE for continuous\n"
    "integration and commit hooks, as FILE:LINE:COLUMN: WORD (SUGGESTIONS).\n"
    "\n"
    "  -a, --pipe          the pipe protocol (^TEXT, *WORD and &WORD add to the\n"
    "                      personal dictionary, @WORD accepts for the session,\n"
    "                      # saves, + and - turn TeX mode on and off)\n"
    "  -l                  list mode over editor lines: the words and answers of\n"
    "                      -a, each misspelled word printed a line\n"
    "  -d, --dict-dir DICT the dictionary: a program disk's directory (./NAME for\n"
    "                      one named like a variant), or a variant's name as for\n"
    "                      --variant; without it your program disk, or\n"
    "                      ORTHOVA_DRIVE_A\n"
    "      --variant NAME  your program disk of this English variant: american\n"
    "                      (the default, or ORTHOVA_VARIANT), british,\n"
    "                      british-ize, canadian, australian (or en_US, en_GB,\n"
    "                      en_GB-ize, en_CA, en_AU; english and en are american);\n"
    "                      ORTHOVA_DRIVE_A, when set, is used whatever the variant\n"
    "      --check         report each misspelled occurrence as\n"
    "                      FILE:LINE:COLUMN: WORD (S1, S2, S3), LINE and COLUMN\n"
    "                      from 1, COLUMN in characters; the words of\n"
    "                      .orthova-words in the file's folder and the folders\n"
    "                      above it are correct; exit status 1 when a word was\n"
    "                      reported, 0 when none, 2 on any error\n"
    "      --format FMT    with --check: text (the default) or json (an object a\n"
    "                      line: file, line, column, word, suggestions)\n"
    "      --language NAME the same for a language: german, french, spanish,\n"
    "                      italian, portuguese, brazilian, dutch, swedish (or a\n"
    "                      locale name: de_DE, de, pt_BR ..., or Emacs's: deutsch8,\n"
    "                      francais, castellano, italiano, portugues, brasileiro,\n"
    "                      nederlands, svenska); without either, ORTHOVA_VARIANT,\n"
    "                      else the locale (LC_MESSAGES, LANG)\n"
    "  -p FILE             the personal dictionary for -a and -l: one word a line,\n"
    "                      read at the start, added words appended (default:\n"
    "                      USERDICT.TXT on the program disk, with PERSONAL.TXT\n"
    "                      beside it for the words past its 500 and those it\n"
    "                      cannot hold whole)\n"
    "      --mode NAME     the document's format: text, markdown, html (also\n"
    "                      xml), tex, email, code, or a language for code (c,\n"
    "                      cpp, java, javascript, typescript, go, rust, python,\n"
    "                      shell, ruby, lua). Only the prose is checked: not code\n"
    "                      blocks, inline code and link targets (markdown); tags,\n"
    "                      attributes but alt, title, placeholder, aria-label and\n"
    "                      a button's value, comments, scripts, entities (html);\n"
    "                      commands, math, \\ref-like arguments, comments (tex);\n"
    "                      headers but Subject, the signature (email); anything\n"
    "                      but comments and strings (code). An opening never\n"
    "                      closed leaves the rest checked as text. Without it,\n"
    "                      a FILE's name says (.md, .html, .tex, .eml, .c, ...)\n"
    "      --skip-quoted   in email, quoted lines (\">\") are not checked\n"
    "  -t                  TeX mode (--mode tex): commands, math, and the names in\n"
    "                      \\ref, \\cite, \\label, \\begin, \\end, ... are not checked\n"
    "  -H, -X              html and XML (--mode html)\n"
    "  -n                  nroff text: accepted, checked as plain text\n"
    "  -T FMT              the formatter: tex or latex as -t, html, sgml and xml\n"
    "                      as -H, a --mode NAME as that; others plain text\n"
    "  -i ENC, --encoding=ENC\n"
    "                      the text's encoding: utf-8 (offsets count characters)\n"
    "                      or latin-1 / iso-8859-1 (offsets count bytes) for -a\n"
    "                      and -l; without it, -a takes latin-1, as editors send\n"
    "                      it to a checker they do not know, and -l each line as\n"
    "                      UTF-8 when it is that, else as latin-1\n"
    "  -m -B -C -S -P      other checkers' options: accepted, change nothing\n"
    "      --offsets       put the word's byte offset in its file before it; with\n"
    "                      several files, the file's name before that\n"
    "      --suggestions KIND  classic or extended suggestions for -a (default:\n"
    "                      ORTHOVA_SUGGESTIONS, else extended)\n"
    "      --engine-lookups\n"
    "                      look each word up through the engine, one block of the\n"
    "                      main dictionary read per lookup as the checker does,\n"
    "                      instead of both dictionaries held in memory (slower,\n"
    "                      the same answers)\n"
    "  -v, -vv             print the pipe protocol's version line and exit\n"
    "  -h, --help          show this help\n"
    "      --version       show the version\n"
    "\n"
    "Words are taken as orthova takes a FILE's: apostrophes only between\n"
    "letters; URLs, e-mail addresses, host names, paths and tokens mixing\n"
    "letters with digits not checked. Words with letters from 0x80 up (cafe\n"
    "with an accent, naive with a diaeresis) are checked against the disk's\n"
    "table of such words, or passed over whole on a disk without one;\n"
    "one-letter words are correct; a word longer than 29 characters is\n"
    "answered whole as misspelled.\n"
    "An empty argument is ignored.\n"
    "\n"
    "Exit status: 0 when every file was checked, 1 when a file or the\n"
    "dictionaries could not be read, 2 for a usage error. With --check: 0 when\n"
    "no misspelled word was found, 1 when one was reported, 2 for a usage\n"
    "error or a file or dictionary that could not be read.\n";

// With --check these take other meanings: exit_failed says a word was reported, and exit_usage
// covers unreadable files and dictionaries as well as usage errors.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

// Returns the exit status so that a caller can print and leave in one statement. A null arg prints
// the message alone, without a trailing space.
int usage_error(const char* message, const char* arg) {
  std::fprintf(stderr, "orthova-list: %s%s%s\n", message, arg ? " " : "", arg ? arg : "");
  std::fprintf(stderr, "Try 'orthova-list --help' for more information.\n");
  return exit_usage;
}

// The program disk for -d DICT: a bare name (no slash) that names a variant
// is that variant (variant set, dir left empty), whatever directory may be
// there; anything else that exists is a directory, taken as it is. False
// with the known names in error.
bool resolve_dictionary(const std::string& dict, std::string& dir, std::string& variant, std::string& error) {
  struct stat st;
  // A slash anywhere turns the variant lookup off, so "british" is the variant while "./british"
  // is a directory of that name.
  const bool bare = dict.find('/') == std::string::npos;
  if (bare && find_english_variant(dict)) {
    variant = dict;
    dir.clear();
    return true;
  }
  // Only a bare name is tested for existence here. A path with a slash is passed on untested, and
  // a wrong one shows up when the dictionaries are started.
  if (!bare || stat(dict.c_str(), &st) == 0) {
    dir = dict;
    return true;
  }
  error = "-d " + dict + " names neither a directory nor a known variant (known: " + known_variant_names() + ")";
  return false;
}

bool same_ignoring_case(const std::string& a, const char* b) {
  // Equal lengths keep b[i] inside the string in the loop below. The casts there are needed
  // because tolower is undefined for negative char values, which bytes from 0x80 up can be.
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The encoding named by -i or --encoding=, or false.
bool encoding_named(const std::string& name, text_encoding& encoding) {
  // Case does not matter, so "UTF-8" and "utf8" both match. An unknown name leaves encoding as it
  // was.
  for (const char* n : {"utf-8", "utf8"})
    if (same_ignoring_case(name, n)) {
      encoding = text_encoding::utf8;
      return true;
    }
  for (const char* n : {"latin-1", "latin1", "iso-8859-1", "iso8859-1", "iso-latin-1"})
    if (same_ignoring_case(name, n)) {
      encoding = text_encoding::latin1;
      return true;
    }
  return false;
}

// A home-relative personal dictionary (~/FILE), as editors may pass it.
std::string expand_home(const std::string& path) {
  const char* home = std::getenv("HOME");
  // substr(1) drops the tilde and keeps the slash: with HOME=/home/u, "~/words" becomes
  // "/home/u/words". A path like "~other/words", or an unset or empty HOME, leaves the path
  // unchanged.
  if (path.rfind("~/", 0) == 0 && home && *home) return home + path.substr(1);
  return path;
}

// files is the default and has no option of its own; -a, -l and --check select the other three.
enum class list_mode { files, pipe, lines, check };

// What the arguments asked for, before any of it is tried. The dictionary and variant stay as
// typed because they may have to agree, which can be judged only after the last argument. The
// _given flags tell an option that was left out from one whose value is empty or equals the
// default.
struct command_line {
  list_mode mode = list_mode::files;
  std::string dict;  // -d as given
  bool dict_given = false;
  bool encoding_given = false;
  std::string variant;  // --variant as given
  bool variant_given = false;
  // -a and -l run from pipe, plain files and --check from options, so a setting that concerns both
  // groups has to be written to both.
  pipe_options pipe;
  list_options options;
  check_format format = check_format::text;
  bool format_given = false;
  std::string suggestions;  // --suggestions as given (empty: none)
  std::vector<std::string> files;
  bool help = false;
  bool version = false;          // -v: the protocol's version line
  bool program_version = false;  // --version
  bool engine_lookups = false;
};

// Parses argv into cl; the exit status of a usage error, or -1.
int parse_command_line(int argc, char** argv, command_line& cl) {
  // Set by "--": later arguments are file names even when they begin with a dash, though empty
  // ones are still skipped.
  bool only_files = false;
  bool mode_given = false;
  // Repeating a mode is allowed and changing it is not: "-a -a" passes, "-a -l" is a usage error.
  // mode_given is needed because cl.mode already holds files before any option is seen.
  const auto set_mode = [&](list_mode m, const char* arg) {
    if (mode_given && cl.mode != m) return usage_error("-a, -l and --check cannot be used together:", arg);
    cl.mode = m;
    mode_given = true;
    return -1;
  };
  // Both option sets get the format because the mode that decides between them may come later in
  // argv. When several options name a format, the last one stands.
  const auto set_format = [&](format_choice f) {
    cl.pipe.format = cl.options.format = f;
    cl.options.format_given = true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option's value: the next argument, or joined to it (-dNAME).
    const auto value = [&](const char* name, std::string& out) {
      // For "-dNAME" the value is what follows the two characters of "-d". For a bare "-d" it is
      // the next argument, and i moves past it so that the loop does not read it as an option or a
      // file.
      if (a.size() > std::strlen(name)) {
        out = a.substr(std::strlen(name));
        return true;
      }
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    // A prefix test, so that joined values match: "-platin.txt" is -p with the value "latin.txt".
    const auto is = [&](const char* name) { return a.rfind(name, 0) == 0; };
    std::string v;
    // Only set_mode's answer passes through here, to be tested at the foot of the loop; the other
    // errors return at once.
    int status = -1;
    if (a.empty()) {
      continue;  // editors send an empty argument in place of an option
    } else if (only_files || a == "-" || a[0] != '-') {
      // A lone "-" is kept as a name here, and main opens standard input for it.
      cl.files.push_back(a);
    } else if (a == "--") {
      only_files = true;
    } else if (a == "-h" || a == "--help") {
      cl.help = true;
    } else if (a == "-v" || a == "-vv") {
      cl.version = true;
    } else if (a == "--version") {
      cl.program_version = true;
    } else if (a == "--variant" || a == "--language") {
      if (i + 1 >= argc) return usage_error("option needs a variant:", argv[i]);
      cl.variant = argv[++i], cl.variant_given = true;
    } else if (a.rfind("--variant=", 0) == 0 || a.rfind("--language=", 0) == 0) {
      // Cutting at the first '=' serves both option names despite their different lengths:
      // "--language=german" gives "german".
      cl.variant = a.substr(a.find('=') + 1), cl.variant_given = true;
    } else if (a == "-a" || a == "--pipe") {
      status = set_mode(list_mode::pipe, argv[i]);
    } else if (a == "-l" || a == "--list") {
      status = set_mode(list_mode::lines, argv[i]);
    } else if (a == "--check") {
      status = set_mode(list_mode::check, argv[i]);
    } else if (a == "--format" || a.rfind("--format=", 0) == 0) {
      if (a == "--format" && i + 1 >= argc) return usage_error("option needs a format:", argv[i]);
      // "--format json" and "--format=json" both leave "json" in v. The missing-argument test
      // above must come first, since ++i would otherwise step past the last argument.
      v = a == "--format" ? argv[++i] : a.substr(std::strlen("--format="));
      if (v == "json") cl.format = check_format::json;
      else if (v == "text") cl.format = check_format::text;
      else return usage_error(("unknown format " + v + " (known: text, json) in").c_str(), "--format");
      cl.format_given = true;
    } else if (a == "--offsets") {
      cl.options.offsets = true;
    } else if (a == "--engine-lookups") {
      cl.engine_lookups = true;
    } else if (a == "-m" || a == "-B" || a == "-C" || a == "-S" || a == "-P" || a == "-n") {
      // Root and affix forms, run-together words, suggestion order, nroff:
      // nothing here changes with them.
    } else if (a == "-t") {
      cl.pipe.tex = true;
      set_format({text_mode::tex});
    } else if (a == "-H" || a == "-X") {
      set_format({text_mode::html});
    } else if (a == "--skip-quoted") {
      cl.pipe.format_settings.skip_quoted = cl.options.format_settings.skip_quoted = true;
    } else if (a == "--mode" || a.rfind("--mode=", 0) == 0) {
      if (a == "--mode" && i + 1 >= argc) return usage_error("option needs a mode:", argv[i]);
      v = a == "--mode" ? argv[++i] : a.substr(std::strlen("--mode="));
      format_choice named;
      if (!format_named(v, named))
        return usage_error(("unknown mode " + v + " (known: " + format_mode_names + ") in").c_str(), a.c_str());
      set_format(named);
      if (named.mode == text_mode::tex) cl.pipe.tex = true;
    } else if (a == "--suggestions") {
      if (i + 1 >= argc) return usage_error("option needs a value:", argv[i]);
      cl.suggestions = argv[++i];
    } else if (a.rfind("--suggestions=", 0) == 0) {
      cl.suggestions = a.substr(std::strlen("--suggestions="));
    } else if (a.rfind("--dict-dir=", 0) == 0) {
      cl.dict = a.substr(std::strlen("--dict-dir=")), cl.dict_given = true;
    } else if (a == "--dict-dir") {
      if (i + 1 >= argc) return usage_error("option needs a dictionary:", argv[i]);
      cl.dict = argv[++i], cl.dict_given = true;
    } else if (is("-d")) {
      if (!value("-d", v)) return usage_error("option needs a dictionary:", argv[i]);
      cl.dict = v, cl.dict_given = true;
    } else if (is("-p")) {
      // An empty value is refused as well, so personal is never set to an empty path from here.
      if (!value("-p", v) || v.empty()) return usage_error("option needs a file:", a.c_str());
      cl.pipe.personal = expand_home(v);
    } else if (is("-T")) {
      if (!value("-T", v)) return usage_error("option needs a formatter:", a.c_str());
      format_choice named;
      // format_named gets sgml as html, whatever its letter case.
      if (same_ignoring_case(v, "sgml")) v = "html";
      // Unlike --mode, an unknown formatter is no error: the format chosen so far stays as it is.
      if (format_named(v, named)) set_format(named);
      if (named.mode == text_mode::tex) cl.pipe.tex = true;
    } else if (a.rfind("--encoding=", 0) == 0 || is("-i")) {
      // Tells "--encoding=ENC" from "-iENC". The branch's condition ensures at least two
      // characters, so a[1] exists.
      const bool long_form = a[1] == '-';
      if (long_form) v = a.substr(std::strlen("--encoding="));
      else if (!value("-i", v)) return usage_error("option needs an encoding:", a.c_str());
      if (!encoding_named(v, cl.pipe.encoding))
        return usage_error(("unknown encoding " + v + " (known: utf-8, latin-1, iso-8859-1) in").c_str(), a.c_str());
      cl.encoding_given = true;
    } else {
      return usage_error("unknown option", argv[i]);
    }
    // A clash of modes ends the parse here, after set_mode has printed its message.
    if (status >= 0) return status;
  }
  // Standard input becomes an ordinary entry, so main's loop runs at least once and needs no
  // separate case.
  if (cl.files.empty()) cl.files.push_back("-");
  // These tests wait until the whole line is read, because "--offsets -a" and "-a --offsets" must
  // be refused alike.
  if (cl.mode != list_mode::files && cl.options.offsets)
    return usage_error("--offsets has no meaning with",
                       cl.mode == list_mode::pipe ? "-a" : cl.mode == list_mode::lines ? "-l" : "--check");
  if (cl.format_given && cl.mode != list_mode::check) return usage_error("--format has no meaning without --check", nullptr);
  // -l answers with the words alone, no offsets: each line is read as UTF-8
  // when it is that and as Latin-1 otherwise, as a FILE is, so that a UTF-8
  // text's words are not cut at their accented letters. -a keeps Latin-1:
  // its offsets count the editor's characters, and an editor that names no
  // encoding sends Latin-1.
  if (cl.mode == list_mode::lines && !cl.encoding_given) cl.pipe.encoding = text_encoding::by_line;
  cl.options.pipe = cl.mode == list_mode::pipe;
  // Names are shown only with --offsets and more than one input: two files without --offsets give
  // bare words, and one file with it gives offset and word.
  cl.options.show_names = cl.options.offsets && cl.files.size() > 1;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before the parse, which already allocates strings.
  install_out_of_memory_handler("orthova-list");
  command_line cl;
  const int usage_status = parse_command_line(argc, argv, cl);
  if (usage_status >= 0) return usage_status;
  // Help and both version lines are answered before a dictionary is looked for, so they work
  // without a program disk. When several are given, help wins, then --version.
  if (cl.help) {
    std::fputs(usage_text, stdout);
    return exit_ok;
  }
  if (cl.program_version) {
    std::printf("orthova-list %s\n", ORTHOVA_VERSION);
    // printf may only fill the buffer, so the flush is what reveals a closed or full output.
    return std::fflush(stdout) == 0 ? exit_ok : exit_failed;
  }
  if (cl.version) {
    std::printf("%s\n", pipe_version_line);
    return std::fflush(stdout) == 0 ? exit_ok : exit_failed;
  }
  std::string dict_dir;
  // resolve_dictionary sets either the directory or the variant: "-d german" gives the variant and
  // leaves dict_dir empty, "-d ./disk" does the reverse. The checks below rely on this.
  if (cl.dict_given) {
    std::string error, variant;
    if (!resolve_dictionary(cl.dict, dict_dir, variant, error)) {
      std::fprintf(stderr, "orthova-list: %s\n", error.c_str());
      return exit_usage;
    }
    // Naming one variant twice is allowed: "-d british --variant british" passes, "-d british
    // --variant german" is refused.
    if (!variant.empty() && cl.variant_given && variant != cl.variant)
      return usage_error("-d and --variant name different variants:", cl.dict.c_str());
    // From here a variant named by -d is handled as if --variant had given it.
    if (!variant.empty()) cl.variant = variant;
    if (!dict_dir.empty() && cl.variant_given) return usage_error("give either -d DIR or --variant, not both", nullptr);
  }
  char error[512];
  // An empty name, when neither option was given, leaves the choice to this call. A null result
  // means that error holds the reason.
  const english_variant* variant = choose_english_variant(cl.variant.c_str(), error, sizeof error);
  if (!variant) {
    std::fprintf(stderr, "orthova-list: %s\n", error);
    return exit_usage;
  }

  // Only the pipe protocol suggests: the extended suggester's index is built
  // for it alone.
  suggester kind = suggester::extended;
  char choice_error[160];
  // The value is checked in every mode, so a misspelled --suggestions is a usage error even with
  // -l, which prints no suggestions.
  if (!choose_suggester(cl.suggestions.c_str(), suggester::extended, kind, choice_error, sizeof choice_error))
    return usage_error(choice_error, nullptr);
  // --check prints suggestions beside its words, so it counts here together with -a. The other two
  // modes fall back to the classic suggester and need no extended index.
  const bool suggests = cl.mode == list_mode::pipe || cl.mode == list_mode::check;
  spell_choose_suggester(suggests ? kind : suggester::classic);
  // The walk that holds the dictionaries builds the extended index as well.
  spell_defer_extended_index(!cl.engine_lookups);

  // --check keeps 1 for "a word was reported": its failures are 2.
  const int failed_status = cl.mode == list_mode::check ? exit_usage : exit_failed;
  std::string dir;
  if (!start_dictionaries("orthova-list", dict_dir.empty() ? nullptr : dict_dir.c_str(), *variant, dir)) return failed_status;
  // dir was filled in by start_dictionaries, so this load has to follow it. On failure the engine
  // is already running and must be ended before leaving.
  if (!cl.engine_lookups && !resident_load(dir.c_str())) {
    report_dictionary_failure("orthova-list", dir);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    return failed_status;
  }
  spell_extended_taken();
  // Only -a and -l use the pipe options, so the other modes skip this. On failure the in-memory
  // dictionaries are released before the engine ends, the same order as at the end of main.
  if ((cl.mode == list_mode::pipe || cl.mode == list_mode::lines) && !pipe_start(cl.pipe)) {
    resident_release();
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    return failed_status;
  }
  // The buffer is static because stdout is flushed again at exit, after main's locals are gone.
  // setvbuf must come before the first output on the stream, which is the banner.
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  // Printed once, before any input is read, however many files follow.
  if (cl.mode == list_mode::pipe) pipe_banner(stdout);

  int status = exit_ok;
  // Grows across all files, so one reported word in any of them decides --check's exit status.
  size_t reported = 0;  // --check's lines
  for (const std::string& f : cl.files) {
    const bool is_stdin = f == "-";
    const std::string shown = is_stdin ? "(standard input)" : f;
    std::FILE* file = is_stdin ? stdin : std::fopen(f.c_str(), "rb");
    // A file's own buffer would be a page: a read call every 4 KB.
    static char in_buffer[1 << 16];
    // One buffer can serve file after file because each is closed before the next is opened. It
    // must be set before the first read.
    if (file && !is_stdin) std::setvbuf(file, in_buffer, _IOFBF, sizeof in_buffer);
    // Stays false when fopen failed, which sends a missing file to the same message as a failed
    // read.
    bool ok = false;
    if (file) {
      switch (cl.mode) {
        case list_mode::pipe: ok = pipe_serve(file, stdout); break;
        case list_mode::lines: ok = pipe_list(file, stdout); break;
        case list_mode::files: ok = check_file(shown, file, cl.options, stdout); break;
        case list_mode::check:
          // Standard input passes an empty path, since it has no file name or folder of its own. A
          // null format says that no option chose one.
          ok = check_report(shown, is_stdin ? "" : f, file, cl.options.format_given ? &cl.options.format : nullptr,
                            cl.options.format_settings, cl.format, stdout, reported);
          break;
      }
    }
    // Tells a dictionary failure from a file failure. A missing file has no stream and goes to the
    // errno message below, after which the loop continues; a spell_error stops it.
    if (!ok && file && spell_error != spell_ok) {
      // Nothing after this could be checked either.
      report_dictionary_failure("orthova-list", dir);
      // The break skips the close at the foot of the loop, so the file is closed here.
      if (!is_stdin) std::fclose(file);
      status = exit_failed;
      break;
    }
    if (!ok) {
      // Printed before the file is closed, because fclose may change errno.
      std::fprintf(stderr, "orthova-list: %s: %s\n", is_stdin ? "standard input" : f.c_str(), std::strerror(errno));
      status = exit_failed;
    }
    if (file && !is_stdin) std::fclose(file);
  }
  // Reached after a full run and after the break alike, so both kinds of run are wound down here.
  resident_release();
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  // With a 64 KB buffer a short list may not be written until now, so a full disk may first show
  // here. It turns an otherwise good run into a failure.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "orthova-list: cannot write the list: %s\n", std::strerror(errno));
    status = exit_failed;
  }
  // --check says whether it reported a word; a file or dictionary it could
  // not read must never pass for a clean one.
  if (cl.mode == list_mode::check) return status != exit_ok ? exit_usage : reported > 0 ? exit_failed : exit_ok;
  // The other modes return 1 once a file, the dictionaries or the output failed, even if later
  // files were checked; misspelled words alone leave it 0.
  return status;
}

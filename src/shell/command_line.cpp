// The orthova program's command line.
#include "command_line.h"

#include <cstring>
#include <string_view>

namespace {

const char usage_text[] =
    "usage: orthova [OPTION ...] [FILE ...]\n"
    "\n"
    "Without FILE, checks the document on the data disk (drive B, the working\n"
    "directory unless ORTHOVA_DRIVE_B says otherwise). With FILEs, checks them\n"
    "as one document and writes the corrections back into them.\n"
    "\n"
    "  --variant NAME      the English variant's dictionaries\n"
    "  --suggestions KIND  classic or extended suggestions (default: the setting\n"
    "                      ORTHOVA_SUGGESTIONS, else classic)\n"
    "  -h, --help          show this help\n"
    "      --version       show the version\n";

const char help_tail[] = "";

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
               take_value(argc, argv, i, "--suggestions", options.suggestions, missing)) {
      if (missing) return usage_error(err, "option needs a value:", a);
    } else {
      return usage_error(err, "unknown option", a);
    }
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

// The orthova program's command line: orthova [OPTION ...] [FILE ...].
// Parsed before the screen opens; a usage error never reaches the terminal
// machine.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct program_options {
  bool help = false;
  bool version = false;
  std::vector<std::string> files;  // empty: the data disk on drive B
  std::string variant;             // empty: ORTHOVA_VARIANT, then the default
  std::string suggestions;         // empty: ORTHOVA_SUGGESTIONS, then the default
  std::string mode;                // --mode: empty for each FILE's own (by its name)
  bool skip_quoted = false;        // --skip-quoted: email's quoted lines
};

// What the caller does next after parse_program_options.
enum class parse_outcome { run, exit_ok, exit_usage };

constexpr int exit_usage_status = 2;
constexpr size_t max_command_line_files = 30;  // a document's most segment files

// Parses argv into options. --help and --version print to out and give
// exit_ok; a bad option or argument (more than 30 FILEs, "-" as a FILE, a
// --mode that names no mode) prints a one-line reason and the usage to err
// and gives exit_usage.
parse_outcome parse_program_options(int argc, char** argv, program_options& options, std::FILE* out,
                                    std::FILE* err);

// The usage text (also the head of --help).
void print_usage(std::FILE* to);

// Runs a companion program as a child process, for tests: arguments,
// standard input and environment in; exit status, standard output and
// standard error out.
#pragma once

#include <string>
#include <vector>

struct tool_result {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// env entries are "NAME=value", added to (or replacing in) the environment.
tool_result run_tool(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input = "", const std::vector<std::string>& env = {});

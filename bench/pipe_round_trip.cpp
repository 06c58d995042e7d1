// How an editor sees a pipe checker: the time from starting it to its
// banner line, and the time per word over a pipe kept open, one word a
// request, each answer read to its empty line before the next word is sent
// (as ispell.el and flyspell.el do).
//
// usage: pipe_round_trip WORDS STARTS REQUESTS -- PROGRAM ARG...
//   WORDS     a file of words, one a line, sent in turn (over again if need be)
//   STARTS    how many starts to time
//   REQUESTS  how many words to send over one pipe
// Prints "banner_ms <least> <median>" and "word_us <mean>".
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct child {
  pid_t pid = -1;
  std::FILE* to = nullptr;
  std::FILE* from = nullptr;
};

child start(char** argv) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
  child c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    execvp(argv[0], argv);
    _exit(127);
  }
  close(in[0]), close(out[1]);
  c.to = fdopen(in[1], "w");
  c.from = fdopen(out[0], "r");
  return c;
}

bool read_line(std::FILE* f, std::string& line) {
  line.clear();
  int ch;
  while ((ch = std::fgetc(f)) != EOF && ch != '\n') line += static_cast<char>(ch);
  return ch != EOF || !line.empty();
}

void stop(child& c) {
  std::fclose(c.to);
  std::string line;
  while (read_line(c.from, line)) {
  }
  std::fclose(c.from);
  int status;
  waitpid(c.pid, &status, 0);
}

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: pipe_round_trip WORDS STARTS REQUESTS -- PROGRAM ARG...\n");
    return 2;
  }
  std::vector<std::string> words;
  {
    std::FILE* f = std::fopen(argv[1], "r");
    if (!f) return 1;
    std::string w;
    while (read_line(f, w))
      if (!w.empty()) words.push_back(w);
    std::fclose(f);
  }
  if (words.empty()) return 1;
  const int starts = std::max(1, std::atoi(argv[2]));
  const int requests = std::max(1, std::atoi(argv[3]));
  char** program = argv + 5;

  std::vector<double> banner_ms;
  std::string line;
  for (int i = 0; i < starts; ++i) {
    auto t = clock_type::now();
    child c = start(program);
    if (!read_line(c.from, line)) return 1;
    banner_ms.push_back(ms_since(t));
    stop(c);
  }
  std::sort(banner_ms.begin(), banner_ms.end());
  std::printf("banner_ms %.2f %.2f\n", banner_ms.front(), banner_ms[banner_ms.size() / 2]);

  child c = start(program);
  read_line(c.from, line);
  auto t = clock_type::now();
  for (int i = 0; i < requests; ++i) {
    std::fprintf(c.to, "^%s\n", words[static_cast<size_t>(i) % words.size()].c_str());
    std::fflush(c.to);
    while (read_line(c.from, line) && !line.empty()) {
    }
  }
  std::printf("word_us %.1f\n", ms_since(t) * 1000.0 / requests);
  stop(c);
  return 0;
}

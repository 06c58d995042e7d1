// Whole-program runs in a child process on the headless machine.
#include "program_run.h"

#include "cp437.h"

#include "headless.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Forks a child that runs the entry and reports its screens through a pipe, which the parent reads
// back into a run_result. Each record is a tag byte, the cursor's row and column, the cells and
// the unicode characters; tags R and T add a status and end the run, while S is a snapshot and
// more may follow. Writer and reader must keep the same order and sizes, as nothing in the stream
// marks lengths. This descriptor is the pipe's write end, set only in the child.
int report_fd = -1;

// A pipe may take less than asked, so the loop goes on from where the last write stopped. With the
// pipe unusable there is no way left to report, so the child leaves with a nonzero status.
void write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) _exit(98);
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void send_screen(char tag) {
  write_all(report_fd, &tag, 1);
  int32_t cursor[2] = {video_cursor_row(), video_cursor_col()};
  write_all(report_fd, cursor, sizeof cursor);
  write_all(report_fd, video_memory(), sizeof(video_cell) * video_rows * video_cols);
  write_all(report_fd, video_unicode_memory(), sizeof(char32_t) * video_rows * video_cols);
}

void child_snapshot() { send_screen('S'); }

// Uses _exit so that neither exit handlers nor stdio buffers copied from the parent run in the
// child. The exit status is 0 whatever the program's own status was; that one travels in the
// record.
void child_stop(int status, bool ran_out) {
  send_screen(ran_out ? 'R' : 'T');
  int32_t s = status;
  write_all(report_fd, &s, sizeof s);
  _exit(0);
}

}  // namespace

void program_run_stop(int status, bool ran_out) { child_stop(status, ran_out); }

namespace {

// The deadline is a point in time shared by all reads of a run, so a child that keeps sending
// cannot extend it. False means time out, end of pipe or an error, and data may then be partly
// filled.
bool read_exact(int fd, void* data, size_t n, time_t deadline, pid_t child) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    int left = static_cast<int>(deadline - time(nullptr));
    if (left <= 0) return false;
    struct pollfd pfd = {fd, POLLIN, 0};
    int rc = poll(&pfd, 1, left * 1000);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return false;
    ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  (void)child;
  return true;
}

}  // namespace

std::string screen_image::row(int r) const {
  std::string out;
  if (r < 0 || r >= video_rows || cells.empty()) return out;
  for (int c = 0; c < video_cols; ++c) out.push_back(static_cast<char>(cells[r * video_cols + c].ch));
  return out;
}

std::string screen_image::text() const {
  std::string out;
  for (int r = 0; r < video_rows; ++r) {
    std::string line = row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    if (r + 1 < video_rows) out.push_back('\n');
  }
  return out;
}

uint8_t screen_image::attr(int r, int c) const {
  if (cells.empty() || r < 0 || r >= video_rows || c < 0 || c >= video_cols) return 0;
  return cells[r * video_cols + c].attr;
}

uint8_t screen_image::ch(int r, int c) const {
  if (cells.empty() || r < 0 || r >= video_rows || c < 0 || c >= video_cols) return 0;
  return cells[r * video_cols + c].ch;
}

char32_t screen_image::shown(int r, int c) const {
  if (cells.empty() || r < 0 || r >= video_rows || c < 0 || c >= video_cols) return 0;
  // A cell's own character wins; 0 means it has none and its code is looked up in code page 437.
  char32_t own = unicode.empty() ? 0 : unicode[r * video_cols + c];
  return own != 0 ? own : cp437_glyph(cells[r * video_cols + c].ch);
}

std::string screen_image::row_utf8(int r) const {
  std::string out;
  for (int c = 0; c < video_cols; ++c) {
    const char32_t u = shown(r, c);
    if (u == unicode_continuation) continue;  // the second cell of a wide one
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      // U+00E9, for example, gives C3 A9.
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      // U+2554 gives E2 95 94.
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The length test comes before compare, which throws when col lies past the end of the line. Text
// is matched against cell codes, not UTF-8.
bool screen_image::has(int r, int col, const std::string& t) const {
  std::string line = row(r);
  return col >= 0 && static_cast<size_t>(col) + t.size() <= line.size() && line.compare(col, t.size(), t) == 0;
}

run_result run_program(void (*entry)(), const run_setup& setup) {
  run_result result;
  int fds[2];
  if (pipe(fds) != 0) {
    result.crashed = true;
    result.error = "pipe failed";
    return result;
  }
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    result.crashed = true;
    result.error = "fork failed";
    return result;
  }
  if (pid == 0) {
    close(fds[0]);
    report_fd = fds[1];
    headless_start(setup.monochrome);
    for (size_t d = 0; d < setup.drives.size(); ++d)
      if (!setup.drives[d].empty()) platform_map_drive(static_cast<int>(d), setup.drives[d].c_str());
    dos_select_disk(setup.start_drive);
    for (int k : setup.keys) headless_push_key(k);
    headless_set_snapshot(child_snapshot);
    headless_set_stop(child_stop);
    // Set last, so that none of the setup steps above run with the failure armed.
    if (setup.fail_file_call > 0) platform_fail_file_call(setup.fail_file_call);
    entry();
    // An entry that simply returns is reported as terminated with status 0.
    child_stop(0, false);
  }
  // While the parent held a write end too, a dead child would never show as end of pipe, and the
  // read would wait for the deadline.
  close(fds[1]);
  time_t deadline = time(nullptr) + setup.timeout_seconds;
  bool done = false;
  while (!done) {
    char tag;
    if (!read_exact(fds[0], &tag, 1, deadline, pid)) break;
    screen_image image;
    int32_t cursor[2];
    image.cells.resize(video_rows * video_cols);
    image.unicode.resize(video_rows * video_cols);
    if (!read_exact(fds[0], cursor, sizeof cursor, deadline, pid) ||
        !read_exact(fds[0], image.cells.data(), sizeof(video_cell) * image.cells.size(), deadline, pid) ||
        !read_exact(fds[0], image.unicode.data(), sizeof(char32_t) * image.unicode.size(), deadline, pid))
      break;
    image.cursor_row = cursor[0];
    image.cursor_col = cursor[1];
    if (tag == 'S') {
      result.snapshots.push_back(std::move(image));
      continue;
    }
    int32_t status = 0;
    if (!read_exact(fds[0], &status, sizeof status, deadline, pid)) break;
    // Stored only once the status has arrived, so a record cut short leaves final_screen empty.
    result.final_screen = std::move(image);
    result.ran_out = tag == 'R';
    result.terminated = tag == 'T';
    result.status = status;
    done = true;
  }
  close(fds[0]);
  if (!done) {
    // The child has not been waited for yet, so the pid is still its own even if it has already
    // died.
    kill(pid, SIGKILL);
    result.crashed = true;
    result.error = time(nullptr) >= deadline ? "the program timed out" : "the program died";
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // After a time out this is the SIGKILL sent above; a child that crashed by itself keeps its own
  // signal.
  if (WIFSIGNALED(wstatus) && !done) result.error += " (signal " + std::to_string(WTERMSIG(wstatus)) + ")";
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 0 && done) {
    result.crashed = true;
    result.error = "the child exited with status " + std::to_string(WEXITSTATUS(wstatus));
  }
  return result;
}

temp_dir::temp_dir() {
  // mkdtemp writes the name into this array, so it must be writable. On failure path stays empty
  // and the destructor removes nothing.
  char pattern[] = "/tmp/orthova-test-XXXXXX";
  char* made = mkdtemp(pattern);
  if (made != nullptr) path = made;
}

temp_dir::~temp_dir() {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool make_program_disk(const std::string& dir, const std::string& from) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
    if (!entry.is_regular_file() || entry.path().filename() == "USERDICT.TXT") continue;
    // copy_file refuses to overwrite, so dir must not already hold a file of the same name.
    if (!std::filesystem::copy_file(entry.path(), dir + "/" + entry.path().filename().string(), ec)) return false;
  }
  // A from that cannot be opened gives an empty loop and is caught here.
  if (ec) return false;
  std::string parameters(28, '\0');
  parameters[2] = 'B';
  // Written after the copying, so it replaces a parameters file that came from the built disk.
  return write_file(dir + "/parameters", parameters);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

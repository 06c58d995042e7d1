// The real checker in a tmux pane, with its two disks.
#include "checker_session.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef ORTHOVA_E2E_ORTHOVA
const char* const orthova_path = ORTHOVA_E2E_ORTHOVA;
#else
// Null makes SetUp skip the test before start_in could build a std::string from it.
const char* const orthova_path = nullptr;
#endif

}  // namespace

// Only trailing spaces go, so an all-blank row becomes empty and leading columns keep their
// positions.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void checker_session::SetUp() {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  if (orthova_path == nullptr) GTEST_SKIP() << "orthova is not built";
  const std::string source = ORTHOVA_DISK_DIR;
  if (!fs::exists(source + "/MAINDICT.HUF") || !fs::exists(source + "/help.txt"))
    GTEST_SKIP() << "the program disk is not built";
  ASSERT_TRUE(make_program_disk(program_disk.path, source));
  // The name sits at offset 2, behind two zero bytes, and zeros fill the rest up to 40 bytes.
  std::string avdisk = std::string(2, '\0') + "essay";
  avdisk.resize(40, '\0');
  write_file(data_disk.file("avdisk"), avdisk);
}

// A failed ASSERT_TRUE returns from this helper only; the calling test runs on unless it checks
// for the failure.
void checker_session::start(const std::string& program, const pane_env& env, const std::string& args) {
  ASSERT_TRUE(start_in(tmux, program, env, args)) << tmux.last_error() << "\n" << screen();
}

bool checker_session::start_in(tmux_session& session, const std::string& program, const pane_env& env,
                               const std::string& args) {
  // The quotes keep a path with spaces whole, while args stays bare for the shell to split. The
  // sleep holds the pane open, so the exit line can still be captured.
  std::string command = "'" + (program.empty() ? std::string(orthova_path) : program) + "' " + args +
                        "; echo \"exit=$?\"; exec sleep 600";
  pane_env all = {{"ORTHOVA_DRIVE_A", program_disk.path}, {"ORTHOVA_DRIVE_B", data_disk.path}};
  all.insert(all.end(), env.begin(), env.end());
  return session.start(command, all) && session.wait_for_row_text(10, "CHECK SPELLING");
}

std::string checker_session::screen() {
  std::string all;
  for (const std::string& row : tmux.capture_rows()) all += trimmed(row) + "\n";
  return all;
}

bool checker_session::row_is(int row, const std::string& text) {
  return tmux.wait_until([&] {
    std::vector<std::string> rows = tmux.capture_rows();
    // The size check comes first, so a short capture counts as no match yet and is polled again.
    return rows.size() > static_cast<size_t>(row) && trimmed(rows[static_cast<size_t>(row)]) == text;
  });
}

// The user's program disk: one whole copy of the installed disk, refreshed as
// a set, with USERDICT.TXT carried over, failures that keep the previous
// copy, starts at once, and a running checker that keeps its answers.
#include "dict_writer.h"
#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "program_run.h"
#include "user_disk.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> fast_words = {"the", "and", "on"};
const std::vector<std::string> main_words = {"cat", "dog", "mat", "sat", "zebra"};
// The same number of words of the same lengths, so that every file keeps
// its size: only the contents tell the two sets apart.
const std::vector<std::string> other_words = {"bat", "cog", "hat", "pit", "zonal"};

struct user_disk_fixture : ::testing::Test {
  temp_dir installed;
  temp_dir home;
  std::string user;
  void SetUp() override {
    user = home.path + "/orthova/disk";
    install(main_words);
  }
  void TearDown() override { user_disk_fail_copy(0); }

  void install(const std::vector<std::string>& words) {
    std::string error;
    ASSERT_TRUE(write_dictionaries(installed.path, fast_words, words, {}, error)) << error;
    write_file(installed.file("help.txt"), "help@");
    // A new build's files are newer than the copy's.
    static long stamp = 1700000000;
    stamp += 100;
    for (const char* f : {"FASTDICT.HUF", "FASTDICT.IDX", "MAINDICT.HUF", "MAINDICT.IDX", "HUFFTREE.BIN", "help.txt"}) {
      timespec times[2] = {{stamp, 0}, {stamp, 0}};
      utimensat(AT_FDCWD, installed.file(f).c_str(), times, 0);
    }
  }

  user_disk_outcome open(std::string& copy, std::string* message = nullptr) {
    char text[512];
    user_disk_outcome o = open_user_disk(installed.path, user, copy, text, sizeof text);
    if (message) *message = text;
    return o;
  }

  std::vector<std::string> copies() {
    std::vector<std::string> out;
    if (DIR* d = opendir((home.path + "/orthova").c_str())) {
      while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "disk.copy-", 10) == 0) out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }

  // Every installed file is in dir with the installed contents.
  void expect_whole(const std::string& dir) {
    for (const char* f : {"FASTDICT.HUF", "FASTDICT.IDX", "MAINDICT.HUF", "MAINDICT.IDX", "HUFFTREE.BIN", "help.txt"})
      EXPECT_EQ(read_file(dir + "/" + f), read_file(installed.file(f))) << f;
  }
};

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

ino_t inode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The engine started on the program disk dir; false when it could not load.
bool start_engine(const std::string& dir) {
  headless_start();
  platform_map_drive(0, dir.c_str());
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  bool ok = failed == nullptr && spell_error == spell_ok;
  free_list(failed);
  return ok;
}

// Whether the engine, on the program disk dir, accepts word.
bool accepts(const std::string& dir, const char* word) {
  EXPECT_TRUE(start_engine(dir));
  std::string text = word;
  list_node* misses = spell_cmd(SPELL_CHECK, text.data(), text.data() + text.size() - 1, 0);
  bool ok = misses == nullptr && spell_error == spell_ok;
  free_list(misses);
  return ok;
}

TEST_F(user_disk_fixture, AChangedSetOfEqualSizesIsRefreshedWholeAndTheUserDictionaryKept) {
  std::string copy;
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
  EXPECT_TRUE(is_link(user));
  expect_whole(copy);
  write_file(copy + "/USERDICT.TXT", "gnu  \x1a");
  ino_t words = inode(copy + "/USERDICT.TXT");

  std::string same;
  EXPECT_EQ(open(same), user_disk_outcome::current);
  EXPECT_EQ(same, copy);

  std::string before = read_file(installed.file("MAINDICT.IDX"));
  install(other_words);
  ASSERT_EQ(read_file(installed.file("MAINDICT.IDX")).size(), before.size());
  ASSERT_NE(read_file(installed.file("MAINDICT.IDX")), before);
  std::string fresh;
  ASSERT_EQ(open(fresh), user_disk_outcome::refreshed);
  EXPECT_NE(fresh, copy);
  expect_whole(fresh);
  expect_whole(user);
  EXPECT_EQ(read_file(fresh + "/USERDICT.TXT"), "gnu  \x1a");
  EXPECT_EQ(inode(fresh + "/USERDICT.TXT"), words) << "one file: words added by a running checker carry over too";
  EXPECT_TRUE(accepts(fresh, "zonal"));
  EXPECT_FALSE(accepts(fresh, "zebra"));
  EXPECT_EQ(copies().size(), 1u) << "the copy nobody uses is removed";
}

// PERSONAL.TXT, the words past USERDICT.TXT's 500, is the user's own too:
// a copy holding it is still current, and a refresh carries the one file
// over; a copy without one gets an empty one first, so that a checker on it
// adds to the file the new copy holds.
TEST_F(user_disk_fixture, ThePersonalListIsTheUsersOwnAndCarriedOver) {
  std::string copy;
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
  write_file(copy + "/PERSONAL.TXT", "gnus\n");
  const ino_t words = inode(copy + "/PERSONAL.TXT");
  std::string same;
  EXPECT_EQ(open(same), user_disk_outcome::current);
  install(other_words);
  std::string fresh;
  ASSERT_EQ(open(fresh), user_disk_outcome::refreshed);
  EXPECT_EQ(inode(fresh + "/PERSONAL.TXT"), words);
  EXPECT_EQ(read_file(fresh + "/PERSONAL.TXT"), "gnus\n");

  // A copy without one.
  ASSERT_EQ(unlink((fresh + "/PERSONAL.TXT").c_str()), 0);
  install(main_words);
  std::string third;
  ASSERT_EQ(open(third), user_disk_outcome::refreshed);
  EXPECT_EQ(read_file(third + "/PERSONAL.TXT"), "");
  EXPECT_TRUE(file_exists(third + "/PERSONAL.TXT"));
}

TEST_F(user_disk_fixture, ARefreshFailingHalfWayKeepsThePreviousCopy) {
  std::string copy;
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
  install(other_words);
  user_disk_fail_copy(3);
  std::string used, message;
  EXPECT_EQ(open(used, &message), user_disk_outcome::kept_previous);
  EXPECT_NE(message.find("cannot copy"), std::string::npos) << message;
  EXPECT_EQ(used, copy);
  EXPECT_EQ(copies().size(), 1u) << "the half-made copy is gone";
  EXPECT_TRUE(accepts(user, "zebra")) << "the old set, whole";
  // The next start makes the refresh.
  ASSERT_EQ(open(used), user_disk_outcome::refreshed);
  EXPECT_TRUE(accepts(user, "zonal"));

  // A first start that fails has no copy to fall back on.
  temp_dir other;
  user = other.path + "/disk";
  user_disk_fail_copy(1);
  EXPECT_EQ(open(used, &message), user_disk_outcome::failed);
  EXPECT_NE(message.find("cannot copy"), std::string::npos) << message;
}

TEST_F(user_disk_fixture, TheOlderPlainDirectoryIsTakenOverWithTheUsersWords) {
  ASSERT_EQ(mkdir((home.path + "/orthova").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(user.c_str(), 0755), 0);
  for (const char* f : {"FASTDICT.HUF", "FASTDICT.IDX", "MAINDICT.HUF", "MAINDICT.IDX", "HUFFTREE.BIN", "help.txt"})
    write_file(user + "/" + f, read_file(installed.file(f)));
  write_file(user + "/USERDICT.TXT", "gnu  \x1a");
  write_file(user + "/notes", "mine");
  std::string copy;
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
  EXPECT_TRUE(is_link(user));
  EXPECT_EQ(read_file(user + "/USERDICT.TXT"), "gnu  \x1a");
  bool kept = false;
  if (DIR* d = opendir((home.path + "/orthova").c_str())) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, "disk.old-", 9) == 0)
        kept = read_file(home.path + "/orthova/" + e->d_name + "/notes") == "mine";
    closedir(d);
  }
  EXPECT_TRUE(kept) << "what else the user kept there is put aside, not removed";
}

// Runs body in n child processes at once; true when every one exited 0.
template <class Body>
bool in_processes(int n, Body body) {
  std::vector<pid_t> children;
  for (int i = 0; i < n; ++i) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    children.push_back(pid);
  }
  bool all = true;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    all = all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return all;
}

TEST_F(user_disk_fixture, StartsAtOnceAllSucceedWithOneWholeCopy) {
  for (const std::vector<std::string>* set : {&main_words, &other_words}) {
    install(*set);
    EXPECT_TRUE(in_processes(8, [&] {
      std::string copy;
      user_disk_outcome o = open(copy);
      return o == user_disk_outcome::refreshed || o == user_disk_outcome::current;
    }));
    EXPECT_EQ(copies().size(), 1u);
    expect_whole(user);
  }
}

TEST_F(user_disk_fixture, ARunningCheckerKeepsItsAnswersAcrossARefresh) {
  int ask[2], answer[2];
  ASSERT_EQ(pipe(ask), 0);
  ASSERT_EQ(pipe(answer), 0);
  pid_t running = fork();
  if (running == 0) {
    std::string copy;
    if (open(copy) == user_disk_outcome::failed) _exit(2);
    char go;
    for (int i = 0; i < 2; ++i) {
      if (read(ask[0], &go, 1) != 1) _exit(3);
      char a = accepts(copy, "zebra") ? 'y' : 'n';
      if (write(answer[1], &a, 1) != 1) _exit(3);
    }
    _exit(0);
  }
  char reply = 0;
  ASSERT_EQ(write(ask[1], "?", 1), 1);
  ASSERT_EQ(read(answer[0], &reply, 1), 1);
  EXPECT_EQ(reply, 'y');

  install(other_words);
  std::string fresh;
  ASSERT_EQ(open(fresh), user_disk_outcome::refreshed);
  EXPECT_FALSE(accepts(fresh, "zebra")) << "a new start has the new set";
  EXPECT_EQ(copies().size(), 2u) << "the running checker's copy stays while it runs";

  ASSERT_EQ(write(ask[1], "?", 1), 1);
  ASSERT_EQ(read(answer[0], &reply, 1), 1);
  EXPECT_EQ(reply, 'y') << "the running checker still reads the set it loaded";
  int status = 0;
  waitpid(running, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Once it has ended, the next refresh removes its copy.
  install(main_words);
  ASSERT_EQ(open(fresh), user_disk_outcome::refreshed);
  EXPECT_EQ(copies().size(), 1u);
}

// A checker that had its copy before a refresh but loads its dictionaries
// (and so first makes USERDICT.TXT) only after it: the words it adds then
// reach every later copy, also once its own copy is gone.
TEST_F(user_disk_fixture, WordsAddedOnAnOldCopyAfterARefreshAreKept) {
  int ask[2], answer[2];
  ASSERT_EQ(pipe(ask), 0);
  ASSERT_EQ(pipe(answer), 0);
  pid_t running = fork();
  if (running == 0) {
    std::string copy;
    if (open(copy) == user_disk_outcome::failed) _exit(2);
    char go;
    if (write(answer[1], "o", 1) != 1 || read(ask[0], &go, 1) != 1) _exit(3);
    if (!start_engine(copy)) _exit(4);
    std::string word = "Zorblax";
    free_list(spell_cmd(SPELL_ADD_USER, word.data(), word.data() + word.size() - 1, 0));
    char a = spell_error == spell_ok ? 'y' : 'n';
    _exit(write(answer[1], &a, 1) == 1 ? 0 : 3);
  }
  char reply = 0;
  ASSERT_EQ(read(answer[0], &reply, 1), 1) << "the checker has its copy";
  install(other_words);
  std::string fresh;
  ASSERT_EQ(open(fresh), user_disk_outcome::refreshed);
  ASSERT_EQ(write(ask[1], "?", 1), 1);
  ASSERT_EQ(read(answer[0], &reply, 1), 1);
  EXPECT_EQ(reply, 'y');
  int status = 0;
  waitpid(running, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  install(main_words);
  ASSERT_EQ(open(fresh), user_disk_outcome::refreshed);
  EXPECT_EQ(copies().size(), 1u) << "the old copies are gone";
  EXPECT_NE(read_file(user + "/USERDICT.TXT").find("Zorblax"), std::string::npos);
  EXPECT_TRUE(accepts(user, "Zorblax"));
}

}  // namespace

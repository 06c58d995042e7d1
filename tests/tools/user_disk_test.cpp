// The user's program disk: one whole copy of the installed disk, refreshed as
// a set, with USERDICT.TXT carried over, failures that keep the previous
// copy, starts at once, a running checker that keeps its answers, sets that
// do not match their manifest, the earlier layout's words carried over, and
// a user's folder that other users can reach.
#include "dict_writer.h"
#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "program_run.h"
#include "user_disk.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
  std::string former;  // where an earlier version kept the copy
  void SetUp() override {
    user = home.path + "/orthova-user/disk";
    former = home.path + "/orthova/disk";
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
    seal();
  }

  // The installed disk's manifest, as the disk build writes it.
  void seal() {
    char message[512];
    ASSERT_TRUE(write_disk_manifest(installed.path, message, sizeof message)) << message;
  }

  user_disk_outcome open(std::string& copy, std::string* message = nullptr) {
    char text[512];
    user_disk_outcome o = open_user_disk(installed.path, user, former, copy, text, sizeof text);
    if (message) *message = text;
    return o;
  }

  std::vector<std::string> copies() {
    std::vector<std::string> out;
    if (DIR* d = opendir((home.path + "/orthova-user").c_str())) {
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

// An earlier version kept the copy in orthova/, beside an installation
// into ~/.local: a plain directory at first, then a link to a copy. The
// first start takes the user's words from there, as the same file, and
// leaves the earlier place as it was.
TEST_F(user_disk_fixture, TheEarlierLayoutsWordsAreCarriedOverAsTheSameFile) {
  for (bool as_link : {false, true}) {
    SCOPED_TRACE(as_link ? "a link to a copy" : "a plain directory");
    temp_dir other;
    user = other.path + "/orthova-user/disk";
    former = other.path + "/orthova/disk";
    ASSERT_EQ(mkdir((other.path + "/orthova").c_str(), 0755), 0);
    const std::string dir = as_link ? other.path + "/orthova/disk.copy-Ab12Cd" : former;
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    if (as_link) {
      ASSERT_EQ(symlink("disk.copy-Ab12Cd", former.c_str()), 0);
    }
    write_file(dir + "/USERDICT.TXT", "gnu  \x1a");
    write_file(dir + "/MAINDICT.HUF", "from an earlier build");
    std::string copy;
    ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
    EXPECT_EQ(read_file(user + "/USERDICT.TXT"), "gnu  \x1a");
    EXPECT_EQ(inode(user + "/USERDICT.TXT"), inode(dir + "/USERDICT.TXT")) << "one file: nothing lost on upgrade";
    EXPECT_TRUE(accepts(user, "gnu"));
    expect_whole(user);
    EXPECT_EQ(read_file(dir + "/MAINDICT.HUF"), "from an earlier build") << "the earlier place is left alone";
    // Once the new folder has a copy, its words are the ones carried on.
    ASSERT_EQ(unlink((dir + "/USERDICT.TXT").c_str()), 0);
    write_file(dir + "/USERDICT.TXT", "gnat  \x1a");
    install(as_link ? main_words : other_words);
    ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
    EXPECT_EQ(read_file(user + "/USERDICT.TXT"), "gnu  \x1a");
  }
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

namespace {

const char* const disk_files[] = {"FASTDICT.HUF", "FASTDICT.IDX", "MAINDICT.HUF", "MAINDICT.IDX", "HUFFTREE.BIN",
                                  "help.txt"};

// The files of a build kept aside, to be put back one at a time as a
// package upgrade does.
std::vector<std::string> built_set(const std::string& dir) {
  std::vector<std::string> out;
  for (const char* f : disk_files) out.push_back(read_file(dir + "/" + f));
  out.push_back(read_file(dir + "/MANIFEST.TXT"));
  return out;
}

// A package upgrade from one set to another stopped after the files named:
// every start in between uses the previous whole copy, and says which
// installed file is wrong; a first start then has no copy to use and fails
// naming it. Once the upgrade is done, the next start refreshes.
TEST_F(user_disk_fixture, AHalfUpgradedDiskIsNeverCopied) {
  std::string copy;
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
  const std::vector<std::string> old_set = built_set(installed.path);
  install(other_words);
  const std::vector<std::string> new_set = built_set(installed.path);
  struct upgrade_step {
    std::vector<size_t> replaced;  // indexes into disk_files; 6 is the manifest
    const char* named;             // what the message says of the file
  };
  const std::vector<upgrade_step> steps = {
      {{3}, "MAINDICT.IDX is not the file"},  // a new index, the old manifest
      {{2, 3}, "MAINDICT.HUF has 24 bytes, not 25"},  // both new, the manifest still old
      // The new manifest first, every file still old; then some files new:
      // the message names the first old file that differs.
      {{6}, " is not the file"},
      {{0, 1, 2, 6}, " is not the file"},
  };
  for (const upgrade_step& step : steps) {
    SCOPED_TRACE(step.named);
    for (size_t i = 0; i < 7; ++i) {
      bool replaced = std::find(step.replaced.begin(), step.replaced.end(), i) != step.replaced.end();
      std::string name = i < 6 ? disk_files[i] : "MANIFEST.TXT";
      write_file(installed.file(name), replaced ? new_set[i] : old_set[i]);
    }
    // While the manifest is the old one, the copy in use is still the
    // installed set's, whole.
    const bool new_manifest = step.replaced.back() == 6;
    std::string used, message;
    EXPECT_EQ(open(used, &message), new_manifest ? user_disk_outcome::kept_previous : user_disk_outcome::current);
    EXPECT_EQ(used, copy);
    if (new_manifest) {
      EXPECT_EQ(message.find("the installed program disk " + installed.path + " is not one whole set: "), 0u) << message;
      EXPECT_NE(message.find(step.named), std::string::npos) << message;
    }
    EXPECT_EQ(copies().size(), 1u) << "no half copy is left";
    EXPECT_TRUE(accepts(user, "zebra")) << "the old set, whole";

    temp_dir first;
    std::string kept_user = user;
    user = first.path + "/orthova-user/disk";
    EXPECT_EQ(open(used, &message), user_disk_outcome::failed);
    EXPECT_NE(message.find(step.named), std::string::npos) << message;
    user = kept_user;
  }
  for (size_t i = 0; i < 7; ++i) write_file(installed.file(i < 6 ? disk_files[i] : "MANIFEST.TXT"), new_set[i]);
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
  EXPECT_TRUE(accepts(user, "zonal"));
}

// The copy is checked before it is used: a copy whose file was changed or
// removed is made again; a file dropped from the installed disk leaves the
// copy too; with no installed disk a whole copy is used as it is and a
// broken one names its fault.
TEST_F(user_disk_fixture, TheCopyIsCheckedBeforeItIsUsed) {
  std::string copy, used, message;
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
  write_file(copy + "/USERDICT.TXT", "gnu  \x1a");
  EXPECT_EQ(open(used), user_disk_outcome::current);
  for (const char* damage : {"changed", "removed"}) {
    SCOPED_TRACE(damage);
    if (std::string(damage) == "changed")
      write_file(user + "/MAINDICT.HUF", "stale");
    else
      ASSERT_EQ(unlink((user + "/FASTDICT.IDX").c_str()), 0);
    ASSERT_EQ(open(used), user_disk_outcome::refreshed);
    expect_whole(user);
    EXPECT_EQ(read_file(user + "/USERDICT.TXT"), "gnu  \x1a");
  }

  ASSERT_EQ(unlink(installed.file("help.txt").c_str()), 0);
  seal();
  ASSERT_EQ(open(used), user_disk_outcome::refreshed) << "a file dropped from the installed disk";
  EXPECT_FALSE(file_exists(user + "/help.txt"));

  EXPECT_EQ(open_user_disk("", user, former, used, nullptr, 0), user_disk_outcome::kept_previous);
  char text[512];
  EXPECT_EQ(open_user_disk("", user, former, used, text, sizeof text), user_disk_outcome::kept_previous);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(accepts(used, "zebra"));
  write_file(user + "/MAINDICT.IDX", "");
  EXPECT_EQ(open_user_disk("", user, former, used, text, sizeof text), user_disk_outcome::failed);
  EXPECT_NE(std::string(text).find("is not whole: MAINDICT.IDX has 0 bytes"), std::string::npos) << text;
  temp_dir none;
  EXPECT_EQ(open_user_disk("", none.path + "/orthova-user/disk", "", used, text, sizeof text),
            user_disk_outcome::failed);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(file_exists(none.path + "/orthova-user")) << "nothing is made without an installed disk";
}

// The start that finds the copy as it last hashed it whole does not hash it
// again; a file changed in place is found all the same, its size and times
// put back, since its change time cannot be.
TEST_F(user_disk_fixture, AFileChangedInPlaceIsFoundThoughItsSizeAndTimesArePutBack) {
  std::string used;
  ASSERT_EQ(open(used), user_disk_outcome::refreshed);
  ASSERT_EQ(open(used), user_disk_outcome::current);  // hashed, the stamp kept
  const std::string stamp = read_file(user + ".lock");
  EXPECT_NE(stamp.find("MAINDICT.HUF"), std::string::npos) << "the stamp names the copy's files";
  ASSERT_EQ(open(used), user_disk_outcome::current);  // by the stamp
  EXPECT_EQ(read_file(user + ".lock"), stamp) << "a start by the stamp keeps it as it was";
  const std::string file = user + "/MAINDICT.HUF";
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  std::string bytes = read_file(file);
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
  write_file(file, bytes);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(open(used), user_disk_outcome::refreshed);
  expect_whole(user);
}

uid_t nobody_uid() {
  passwd* pw = getpwnam("nobody");
  return pw != nullptr ? pw->pw_uid : 65534;
}

// Runs body as the user nobody in a child process; true when it returned true.
template <class Body>
bool as_nobody(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    uid_t uid = nobody_uid();
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another user's hand in the user's folder or above it: the folder is
// refused, naming the directory, before anything in it is touched.
TEST_F(user_disk_fixture, AFolderOtherUsersCanReachIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as the user nobody";
  ASSERT_EQ(chmod(home.path.c_str(), 0755), 0);  // nobody may pass through
  const std::string folder = home.path + "/orthova-user";
  temp_dir victim_dir;
  write_file(victim_dir.file("precious"), "mine");

  // nobody makes a world-writable folder in a shared sticky directory, with
  // the user's disk a link to a copy that is a link to the victim's files.
  ASSERT_EQ(chmod(home.path.c_str(), 01777), 0);
  ASSERT_TRUE(as_nobody([&] {
    return mkdir(folder.c_str(), 0777) == 0 && chmod(folder.c_str(), 0777) == 0 &&
           symlink(victim_dir.path.c_str(), (folder + "/disk.copy-evil").c_str()) == 0 &&
           symlink("disk.copy-evil", (folder + "/disk").c_str()) == 0;
  }));
  std::string copy, message;
  EXPECT_EQ(open(copy, &message), user_disk_outcome::failed);
  EXPECT_EQ(message, "not using " + folder + ": " + folder + " is owned by someone else");
  EXPECT_EQ(read_file(victim_dir.file("precious")), "mine");
  ASSERT_TRUE(as_nobody([&] {
    return unlink((folder + "/disk").c_str()) == 0 && unlink((folder + "/disk.copy-evil").c_str()) == 0 &&
           rmdir(folder.c_str()) == 0;
  }));

  struct hostile {
    const char* what;
    mode_t above;      // the mode of the directory holding the folder
    bool folder_ours;  // the folder exists, the user's own, with folder_mode
    mode_t folder_mode;
    std::string named;  // "" when the folder is to be used
  };
  const std::vector<hostile> cases = {
      {"a world-writable directory above", 0777, false, 0, home.path + " is writable by other users"},
      {"a group-writable directory above", 0775, false, 0, home.path + " is writable by other users"},
      {"a sticky shared directory above", 01777, false, 0, ""},
      {"a world-writable folder", 0755, true, 0777, folder + " is writable by other users"},
      {"a group-writable folder", 0755, true, 0770, folder + " is writable by other users"},
      {"a folder others may read", 0755, true, 0755, ""},
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.what);
    rmdir(folder.c_str());
    ASSERT_EQ(chmod(home.path.c_str(), c.above), 0);
    if (c.folder_ours) {
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
    }
    user_disk_outcome o = open(copy, &message);
    if (c.named.empty()) {
      EXPECT_EQ(o, user_disk_outcome::refreshed) << message;
      struct stat st;
      ASSERT_EQ(stat(folder.c_str(), &st), 0);
      if (!c.folder_ours) {
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "made private";
      }
      ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
    } else {
      EXPECT_EQ(o, user_disk_outcome::failed);
      EXPECT_EQ(message, "not using " + folder + ": " + c.named);
      if (!c.folder_ours) {
        EXPECT_FALSE(file_exists(folder)) << "nothing is made in an unsafe place";
      }
    }
  }

  // A directory above owned by someone else, and the folder a link.
  ASSERT_EQ(chmod(home.path.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(home.file("theirs").c_str(), 0755), 0);
  ASSERT_EQ(chown(home.file("theirs").c_str(), nobody_uid(), nobody_uid()), 0);
  user = home.path + "/theirs/orthova-user/disk";
  EXPECT_EQ(open(copy, &message), user_disk_outcome::failed);
  EXPECT_EQ(message, "not using " + home.path + "/theirs/orthova-user: " + home.path + "/theirs is owned by someone else");
  ASSERT_EQ(symlink(victim_dir.path.c_str(), folder.c_str()), 0);
  user = folder + "/disk";
  EXPECT_EQ(open(copy, &message), user_disk_outcome::failed);
  EXPECT_EQ(message, "not using " + folder + ": " + folder + " is a symbolic link");
  EXPECT_EQ(read_file(victim_dir.file("precious")), "mine");
}

// Inside the folder no link is followed: a lock that is a link, a copy that
// is a link and a file in an old copy that is a link leave what they name
// alone.
TEST_F(user_disk_fixture, NothingInTheFolderIsReachedThroughALink) {
  temp_dir victim;
  write_file(victim.file("precious"), "mine");
  const std::string folder = home.path + "/orthova-user";
  std::string copy, message;
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);

  ASSERT_EQ(symlink(victim.file("precious").c_str(), (folder + "/disk.lock.new").c_str()), 0);
  ASSERT_EQ(rename((folder + "/disk.lock.new").c_str(), (folder + "/disk.lock").c_str()), 0);
  EXPECT_EQ(open(copy, &message), user_disk_outcome::failed);
  EXPECT_EQ(message, "cannot open " + folder + "/disk.lock: it is a symbolic link");
  ASSERT_EQ(unlink((folder + "/disk.lock").c_str()), 0);

  ASSERT_EQ(symlink(victim.path.c_str(), (folder + "/disk.copy-evil").c_str()), 0);
  ASSERT_EQ(mkdir((folder + "/disk.copy-old").c_str(), 0700), 0);
  ASSERT_EQ(symlink(victim.file("precious").c_str(), (folder + "/disk.copy-old/MAINDICT.HUF").c_str()), 0);
  install(other_words);
  ASSERT_EQ(open(copy), user_disk_outcome::refreshed);
  EXPECT_FALSE(file_exists(folder + "/disk.copy-old")) << "the old copy is removed";
  EXPECT_EQ(read_file(victim.file("precious")), "mine");

  ASSERT_EQ(unlink(user.c_str()), 0);
  ASSERT_EQ(symlink("disk.copy-evil", user.c_str()), 0);
  EXPECT_EQ(open(copy, &message), user_disk_outcome::refreshed) << message;
  EXPECT_NE(copy, folder + "/disk.copy-evil");
  EXPECT_EQ(read_file(victim.file("precious")), "mine");
  ASSERT_EQ(unlink(user.c_str()), 0);
  ASSERT_EQ(symlink(victim.path.c_str(), user.c_str()), 0);
  EXPECT_EQ(open(copy, &message), user_disk_outcome::failed);
  EXPECT_EQ(message, user + " is not a link to a copy of the program disk in " + folder + "; move it aside");
}

}  // namespace

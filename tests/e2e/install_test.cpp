// `cmake --install` into a prefix that is then moved: the three programs run
// from the moved copy with their disks found beside them (the checker in a
// real terminal), and a copy of the checker with no disks beside it says
// where it looked.
#include "program_run.h"
#include "tmux_session.h"
#include "tool_run.h"
#include "user_disk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#ifdef ORTHOVA_E2E_ORTHOVA
const bool orthova_built = true;
#else
const bool orthova_built = false;
#endif

const char* const variants[] = {"american", "british", "british-ize", "canadian", "australian"};

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string screen_of(tmux_session& tmux) {
  std::string all;
  for (const std::string& row : tmux.capture_rows()) all += row + "\n";
  return all;
}

class installed : public ::testing::Test {
 protected:
  temp_dir work;
  std::string prefix;  // the moved installation
  std::string home;

  void SetUp() override {
    if (!orthova_built) GTEST_SKIP() << "orthova is not built";
    const std::string first = work.file("first");
    tool_result r = run_tool(ORTHOVA_CMAKE, {"--install", ORTHOVA_BINARY_DIR, "--prefix", first});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    prefix = resolved(work.path) + "/moved";
    ASSERT_EQ(std::rename(first.c_str(), prefix.c_str()), 0);
    home = work.file("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  }

  // A program of the moved prefix, with only HOME from this test: no drive
  // or variant setting.
  tool_result run(const std::string& program, const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> all{"-u", "ORTHOVA_DRIVE_A", "-u", "ORTHOVA_VARIANT", "-u", "XDG_DATA_HOME",
                                 "HOME=" + home, prefix + "/bin/" + program};
    all.insert(all.end(), args.begin(), args.end());
    return run_tool("/usr/bin/env", all, input);
  }
};

TEST_F(installed, LayoutHoldsProgramsDisksManualPagesAndReadme) {
  for (const char* program : {"orthova", "orthova-list", "orthova-mkdict"}) {
    struct stat st;
    ASSERT_EQ(stat((prefix + "/bin/" + program).c_str(), &st), 0) << program;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << program;
    EXPECT_TRUE(file_exists(prefix + "/share/man/man1/" + program + ".1.gz")) << program;
  }
  for (const char* variant : variants)
    for (const char* file : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN", "help.txt",
                             "parameters", "MANIFEST.TXT"})
      EXPECT_TRUE(file_exists(prefix + "/share/orthova/" + variant + "/" + file)) << variant << "/" << file;
  EXPECT_FALSE(file_exists(prefix + "/share/orthova/american/USERDICT.TXT"));
  EXPECT_NE(read_file(prefix + "/share/doc/orthova/README.md").find("# Orthova"), std::string::npos);
}

TEST_F(installed, ToolsRunFromTheMovedPrefix) {
  tool_result r = run("orthova-list", {"--version"});
  EXPECT_EQ(r.out, std::string("orthova-list ") + ORTHOVA_VERSION + "\n");
  r = run("orthova-list", {}, "Teh colour of the sea");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Teh\ncolour\n");
  r = run("orthova-list", {"--variant", "british"}, "Teh colour of the sea");
  EXPECT_EQ(r.out, "Teh\n");
  // The user's copies were made from the moved prefix's disks.
  EXPECT_EQ(read_file(home + "/.local/share/orthova-user/disk/MAINDICT.HUF"),
            read_file(prefix + "/share/orthova/american/MAINDICT.HUF"));
  EXPECT_EQ(read_file(home + "/.local/share/orthova-user/disk-british/MAINDICT.HUF"),
            read_file(prefix + "/share/orthova/british/MAINDICT.HUF"));

  // The installed disks are the build tree's, whose verify tests cover
  // every word of each; the installed compiler's verify runs from the moved
  // prefix on a sample of the American disk's words (in the plain build:
  // under the sanitizers it takes many seconds and adds nothing to the
  // build tree's verify).
  for (const char* variant : variants) {
    const std::string name = variant;
    const std::string built = std::string(ORTHOVA_DISK_DIR) + (name == "american" ? "" : "-" + name);
    for (const char* f : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN", "MANIFEST.TXT"})
      EXPECT_EQ(read_file(prefix + "/share/orthova/" + name + "/" + f), read_file(built + "/" + f)) << name << "/" << f;
  }
  const std::string disk = prefix + "/share/orthova/american";
  if (ORTHOVA_SANITIZED) return;
  tool_result main = run("orthova-mkdict", {"--dump", disk});
  tool_result fast = run("orthova-mkdict", {"--dump-fast", disk});
  ASSERT_EQ(main.status, 0) << main.err;
  ASSERT_EQ(fast.status, 0) << fast.err;
  write_file(work.file("main.txt"), main.out);
  write_file(work.file("fast.txt"), fast.out);
  r = run("orthova-mkdict",
          {"-q", "--verify", disk, "--sample", "100", "-f", work.file("fast.txt"), work.file("main.txt")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(file_exists(disk + "/USERDICT.TXT"));
}

#ifdef ORTHOVA_E2E_ORTHOVA_LIST
TEST_F(installed, TheUsersCopyFollowsTheDiskOfTheProgramThatRuns) {
  // The moved prefix's American disk made different: its help page.
  const std::string help = "/help.txt";
  const std::string user_help = home + "/.local/share/orthova-user/disk" + help;
  const std::string installed_help = prefix + "/share/orthova/american" + help;
  const std::string built_help = read_file(installed_help);
  ASSERT_TRUE(write_file(installed_help, built_help + "Installed here.\n"));
  char message[512];
  ASSERT_TRUE(write_disk_manifest(prefix + "/share/orthova/american", message, sizeof message)) << message;
  ASSERT_EQ(run("orthova-list", {"-a"}, "*Zorblax\n#\n").status, 0);
  EXPECT_EQ(read_file(user_help), built_help + "Installed here.\n");
  // The build tree's program brings the same user's copy back to the build
  // tree's disk, and the installed one back again; the user's words stay.
  tool_result r = run_tool("/usr/bin/env", {"-u", "ORTHOVA_DRIVE_A", "-u", "ORTHOVA_VARIANT", "-u", "XDG_DATA_HOME",
                                            "HOME=" + home, ORTHOVA_E2E_ORTHOVA_LIST},
                           "colour Zorblax");
  EXPECT_EQ(r.out, "colour\n") << r.err;
  EXPECT_EQ(read_file(user_help), built_help);
  EXPECT_EQ(run("orthova-list", {}, "colour Zorblax").out, "colour\n");
  EXPECT_EQ(read_file(user_help), built_help + "Installed here.\n");
}
#endif

// The README's uninstall recipe, run as it stands on an installation into
// ~/.local: every installed file goes, the user's folder with the user's
// words stays, and a new installation finds them.
TEST_F(installed, TheReadmesUninstallRecipeLeavesTheUsersWords) {
  const std::string readme = read_file(std::string(ORTHOVA_SOURCE_DIR) + "/README.md");
  size_t at = readme.find("<!-- uninstall -->");
  ASSERT_NE(at, std::string::npos);
  std::string recipe;
  for (size_t line = readme.find('\n', at) + 1; line < readme.size();) {
    size_t end = readme.find('\n', line);
    std::string text = readme.substr(line, end - line);
    line = end + 1;
    if (text.empty() && recipe.empty()) continue;
    if (text.rfind("    ", 0) != 0) break;
    recipe += text.substr(4) + "\n";
  }
  ASSERT_NE(recipe.find("rm "), std::string::npos) << recipe;

  const std::string local = home + "/.local";
  auto install_into_local = [&] {
    tool_result r = run_tool(ORTHOVA_CMAKE, {"--install", ORTHOVA_BINARY_DIR, "--prefix", local});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  };
  install_into_local();
  prefix = local;
  ASSERT_EQ(run("orthova-list", {"-a"}, "*Zorblax\n").status, 0);
  tool_result r = run_tool("/usr/bin/env", {"HOME=" + home, "/bin/sh", "-e", "-c", recipe});
  ASSERT_EQ(r.status, 0) << recipe << r.err;
  r = run_tool("/usr/bin/find", {local, "-not", "-type", "d", "-not", "-path", local + "/share/orthova-user/*"});
  EXPECT_EQ(r.out, "") << "left by the recipe:\n" << recipe;
  EXPECT_NE(read_file(local + "/share/orthova-user/disk/USERDICT.TXT").find("Zorblax"), std::string::npos);
  install_into_local();
  EXPECT_EQ(run("orthova-list", {}, "Zorblax Quuxville").out, "Quuxville\n");
}

// The installed disks gone (a package removed, a prefix half deleted): a
// whole per-user copy still serves, with one line of warning.
TEST_F(installed, AWholeCopyServesWhenTheInstalledDiskIsGone) {
  ASSERT_EQ(run("orthova-list", {}, "Teh").out, "Teh\n");
  ASSERT_EQ(std::rename((prefix + "/share/orthova").c_str(), (prefix + "/share/orthova.gone").c_str()), 0);
  tool_result r = run("orthova-list", {}, "Teh color");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Teh\n");
  EXPECT_EQ(r.err, "orthova-list: cannot find the american program disk: no directory " + prefix +
                       "/share/orthova/american beside this program; the per-user copy " + home +
                       "/.local/share/orthova-user/disk is used instead\n");
  // A variant never copied has nothing to fall back on.
  r = run("orthova-list", {"--variant", "british"}, "Teh");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orthova-list: cannot find the british program disk: no directory " + prefix +
                       "/share/orthova/british beside this program\n");
}

TEST_F(installed, CheckerStartsFromTheMovedPrefixInATerminal) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  EXPECT_EQ(run("orthova", {"--version"}).out, std::string("orthova ") + ORTHOVA_VERSION + "\n");
  temp_dir data;
  std::string avdisk = std::string(2, '\0') + "essay";
  avdisk.resize(40, '\0');
  write_file(data.file("avdisk"), avdisk);
  write_file(data.file("essay.wri"), "the colour\r\n");
  tmux_session tmux;
  const std::string command = "env -u ORTHOVA_DRIVE_A -u ORTHOVA_VARIANT -u XDG_DATA_HOME HOME='" + home +
                              "' ORTHOVA_DRIVE_B='" + data.path + "' '" + prefix +
                              "/bin/orthova' --variant canadian; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command)) << tmux.last_error();
  ASSERT_TRUE(tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen_of(tmux);
  ASSERT_TRUE(tmux.send_keys({"c"}));
  // Canadian English spells colour so.
  ASSERT_TRUE(tmux.wait_for_row_text(12, "No misspellings for essay.")) << screen_of(tmux);
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(tmux.wait_for_row_text(10, "CHECK SPELLING")) << screen_of(tmux);
  ASSERT_TRUE(tmux.send_keys({"q"}));
  EXPECT_TRUE(tmux.wait_for_text("exit=0")) << screen_of(tmux);
  EXPECT_TRUE(file_exists(home + "/.local/share/orthova-user/disk-canadian/MAINDICT.HUF"));
  EXPECT_TRUE(file_exists(home + "/.local/share/orthova-user/disk-canadian/USERDICT.TXT"));
}

TEST_F(installed, ACopyOfTheCheckerWithoutDisksSaysWhereItLooked) {
  temp_dir elsewhere;
  const std::string copy = elsewhere.file("orthova");
  ASSERT_TRUE(write_file(copy, read_file(prefix + "/bin/orthova")));
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  std::string parent = resolved(elsewhere.path);
  parent = parent.substr(0, parent.rfind('/'));
  tool_result r = run_tool("/usr/bin/env", {"-u", "ORTHOVA_DRIVE_A", "-u", "ORTHOVA_VARIANT", "HOME=" + home, copy});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orthova: cannot find the american program disk: no directory " + parent +
                       "/share/orthova/american beside this program\n");
}

}  // namespace

// orthova-list --check over a small dictionary: the report's lines in both
// formats, its exit statuses, usage errors and the project word list.
#include "dict_writer.h"
#include "program_run.h"
#include "tool_run.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Runs orthova-list --check as a separate process on files written for each test and compares its
// exit status and output. A fresh dictionary is built from these words before every test, and
// misspellings such as wrold are chosen to lie close to them. Status 0 stands for no findings, 1
// for words reported and 2 for a run that could not be done as asked.
const std::vector<std::string> words = {"the", "cat", "sat", "on", "mat", "and", "dog", "world", "word", "hello"};

struct check_fixture : ::testing::Test {
  temp_dir disk;
  temp_dir home;
  temp_dir docs;
  void SetUp() override {
    std::string error;
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
    // half-written dictionary.
    ASSERT_TRUE(write_dictionaries(disk.path, {"the", "and", "on"}, words, {}, error)) << error;
  }
  tool_result check(std::vector<std::string> args) {
    args.insert(args.begin(), "--check");
    return run_tool(ORTHOVA_LIST, args, "", {"ORTHOVA_DRIVE_A=" + disk.path, "HOME=" + home.path});
  }
  // EXPECT rather than ASSERT, since ASSERT returns without a value and so needs a void function.
  std::string doc(const std::string& name, const std::string& text) {
    const std::string path = docs.file(name);
    EXPECT_TRUE(write_file(path, text));
    return path;
  }
};

TEST_F(check_fixture, CleanFilesExitZeroAndPrintNothing) {
  const tool_result r = check({doc("a.md", "the cat sat on the mat\n"), doc("b.txt", "hello world")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// LINE and COLUMN from 1, COLUMN in characters: an accented word, an emoji
// and a CR LF line end before the words.
TEST_F(check_fixture, EachOccurrenceIsALineWithItsPlaceAndSuggestions) {
  const std::string a = doc("a.md", "the cat\r\ncaf\xc3\xa9 \xf0\x9f\x98\x80 wrold\n\nteh dgo\n");
  const std::string b = doc("b.txt", "hello xqzj\n");
  const tool_result r = check({a, b});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, a + ":2:8: wrold (world, word)\n" + a + ":4:1: teh (the)\n" + a + ":4:5: dgo (dog)\n" + b +
                       ":1:7: xqzj\n");
}

TEST_F(check_fixture, JsonGivesAnObjectALine) {
  const std::string a = doc("a.txt", "hello wrold\nxqzj\n");
  const tool_result r = check({"--format", "json", a});
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<nlohmann::json> lines;
  size_t from = 0;
  // Only text ended by a newline is taken, so a last object without one fails the size check
  // below. Malformed JSON gives a discarded value instead of an exception.
  for (size_t nl; (nl = r.out.find('\n', from)) != std::string::npos; from = nl + 1)
    lines.push_back(nlohmann::json::parse(r.out.substr(from, nl - from), nullptr, false));
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0], (nlohmann::json{{"file", a}, {"line", 1}, {"column", 7}, {"word", "wrold"},
                                      {"suggestions", {"world", "word"}}}));
  EXPECT_EQ(lines[1]["suggestions"], nlohmann::json::array());
  EXPECT_EQ(check({"--format=json", doc("c.txt", "the cat")}).out, "");
}

TEST_F(check_fixture, UsageErrorsAndUnreadableFilesExitTwo) {
  const std::string a = doc("a.txt", "the cat");
  // The last case pairs a readable file with a directory: one bad operand is enough for status 2.
  const std::vector<std::vector<std::string>> cases = {
      {"--format", "xml", a}, {"--format"}, {"-a", a}, {"--offsets", a}, {docs.file("missing.txt")}, {a, docs.path},
  };
  for (const auto& args : cases) {
    const tool_result r = check(args);
    EXPECT_EQ(r.status, 2) << args.front();
    EXPECT_NE(r.err, "") << args.front();
  }
  // Without --check, --format is itself a usage error.
  const tool_result r = run_tool(ORTHOVA_LIST, {"--format", "json", a}, "", {"ORTHOVA_DRIVE_A=" + disk.path});
  EXPECT_EQ(r.status, 2);
  // The dictionaries missing: an error, never a clean report.
  const tool_result no_disk = run_tool(ORTHOVA_LIST, {"--check", a}, "", {"ORTHOVA_DRIVE_A=" + docs.file("none")});
  EXPECT_EQ(no_disk.status, 2) << no_disk.err;
}

TEST_F(check_fixture, ProjectWordListsInTheFolderAndAboveAreAccepted) {
  ASSERT_EQ(mkdir(docs.file("guide").c_str(), 0755), 0);
  ASSERT_TRUE(write_file(docs.file(".orthova-words"), "# names of ours\nOrthova\n\nzorp   # a tool\nnot one\n"));
  ASSERT_TRUE(write_file(docs.file("guide/.orthova-words"), "blick\n"));
  const std::string a = doc("guide/a.md", "Orthova ORTHOVA zorp blick not one frob\n");
  const tool_result r = check({a});
  EXPECT_EQ(r.status, 1) << r.err;
  // "not one" holds two words on one list line and adds neither, so both are reported.
  EXPECT_EQ(r.out, a + ":1:28: not\n" + a + ":1:32: one (on)\n" + a + ":1:36: frob\n");
  // A file outside the folders takes none of them.
  temp_dir elsewhere;
  ASSERT_TRUE(write_file(elsewhere.file("b.txt"), "zorp\n"));
  EXPECT_EQ(check({elsewhere.file("b.txt")}).status, 1);
}

}  // namespace

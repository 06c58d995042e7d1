// One table of word-rule cases through every way text comes in: orthova
// FILE (the checker on the headless machine, its stops read from the edit
// field), orthova-list FILE, orthova-list -a and -l. Each case has one
// expectation, the misspelled words in order, and every mode must give it.
#include "dict_writer.h"
#include "document.h"
#include "exact_forms.h"
#include "headless.h"
#include "program_run.h"
#include "screen.h"
#include "shell.h"
#include "text.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> fast_words = {"the", "and", "on", "at", "of"};
const std::vector<std::string> main_words = {
    "the", "cat", "dog", "hello", "world", "world's", "isn't", "don't", "students", "books", "two", "years", "time",
    "parents", "it", "nor", "rock", "roll", "tell", "five", "o'clock", "see", "now", "mail", "or", "me", "run", "costs", "and", "in"};
// Irregular case that no table holds: the user dictionary's, exactly.
const char user_words[] = "  McCarthy  \x1A";

struct word_case {
  const char* what;
  std::string text;
  bool utf8;  // the pipe is told -i utf-8 (otherwise it reads Latin-1)
  std::vector<std::string> misspelled;  // apostrophes as '
};

const std::vector<word_case> cases = {
    {"quotes around words", "'hello' ''world'' \"cat\" 'teh'", true, {"teh"}},
    {"plural possessives", "the students' books, two years' time, the parents\xE2\x80\x99 dog, the studnets' time", true,
     {"studnets"}},
    {"the typographic apostrophe", "it isn\xE2\x80\x99t the wrold\xE2\x80\x99s dog, nor the world\xE2\x80\x99s", true,
     {"wrold's"}},
    {"elided forms", "'Tis rock 'n' roll, tell 'em at five o'clock", true, {}},
    {"URLs", "see https://www.exampel.org/teh and www.teh.com now", true, {}},
    {"e-mail addresses", "mail jane.doe@cs.exampel.edu or me", true, {}},
    {"host names and paths", "see docs.exampel.org/teh, run /usr/bin/teh or ~/teh/x or C:\\Teh\\x", true, {}},
    {"numbers with suffixes", "the 42nd and 1990s and 3rd", true, {}},
    {"identifiers", "x86_64 mp3 snake_case teh2 tehh", true, {"tehh"}},
    {"irregular case", "McCarthy and McCarthys and MacArthr", true, {"McCarthys", "MacArthr"}},
    {"accented words (no exact-form table)", "caf\xC3\xA9 na\xC3\xAFve Z\xC3\xBCrich teh", true, {"teh"}},
    {"mojibake", "costs \xC3\x82\xC2\xA3" "5 and \xC3\x83\xC2\xA9 teh", false, {"teh"}},
    {"Latin-1 punctuation", "\xABteh\xBB \xA0" "dgo \xBFqu\xE9?", false, {"teh", "dgo"}},
    {"a stray byte in UTF-8", "\xE2\x80\x9Cteh\xE2\x80\x9D \xFF dgo", true, {"teh", "dgo"}},
};

const std::vector<std::string>* plain_paths = nullptr;

void plain_entry() {
  std::vector<const char*> paths;
  for (const std::string& p : *plain_paths) paths.push_back(p.c_str());
  char reason[512];
  if (!open_plain_document(paths.data(), static_cast<int>(paths.size()), reason, sizeof reason))
    dos_terminate(exit_status_refused);
  program_entry();
}

std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

struct modes_fixture : ::testing::Test {
  temp_dir dictionaries;
  temp_dir disk;
  temp_dir work;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(write_dictionaries(dictionaries.path, fast_words, main_words, {}, error)) << error;
    ASSERT_TRUE(make_program_disk(disk.path, dictionaries.path));
    ASSERT_TRUE(write_file(disk.file("USERDICT.TXT"), user_words));
  }
  tool_result list(const std::vector<std::string>& args, const std::string& input = "") {
    return run_tool(ORTHOVA_LIST, args, input, {"ORTHOVA_DRIVE_A=" + disk.path, "HOME=" + work.path});
  }

  // orthova FILE: the word in the edit field at each stop, accepted with F4.
  std::vector<std::string> checker_stops(const std::string& path) {
    const std::vector<std::string> paths = {path};
    plain_paths = &paths;
    run_setup setup;
    setup.drives = {disk.path, ""};
    for (int i = 0; i < 8; ++i) setup.keys.insert(setup.keys.end(), {headless_snapshot, key_f4});
    setup.keys.push_back(key_enter);
    run_result r = run_program(plain_entry, setup);
    EXPECT_FALSE(r.crashed) << r.error;
    std::vector<std::string> stops;
    for (const screen_image& s : r.snapshots) {
      if (s.row(0).rfind("F1:HELP", 0) != 0) continue;  // not the correction screen
      // The field shows the word's characters, which are its bytes in UTF-8.
      std::string field = s.row_utf8(22);
      field = field.substr(0, field.find(' '));
      if (!field.empty()) stops.push_back(field);  // empty: the stop after the file's last word
    }
    return stops;
  }
  // The words of -a's & and # lines, as typed (with ').
  std::vector<std::string> pipe_flags(const std::string& out) {
    std::vector<std::string> flagged;
    for (const std::string& line : lines_of(out))
      if (line.size() > 2 && (line[0] == '&' || line[0] == '#') && line[1] == ' ')
        flagged.push_back(with_ascii_apostrophes(line.substr(2, line.find(' ', 2) - 2)));
    return flagged;
  }

  void expect_every_mode(const std::vector<word_case>& table) {
    for (const word_case& c : table) {
      SCOPED_TRACE(c.what);
      const std::string path = work.file("letter.txt");
      ASSERT_TRUE(write_file(path, c.text + "\n"));
      std::vector<std::string> pipe_args = {"-a"}, lines_args = {"-l"};
      if (c.utf8) {
        for (auto* args : {&pipe_args, &lines_args}) args->insert(args->end(), {"-i", "utf-8"});
      }
      EXPECT_EQ(checker_stops(path), c.misspelled) << "orthova FILE";

      std::vector<std::string> listed;
      for (const std::string& l : lines_of(list({path}).out)) listed.push_back(with_ascii_apostrophes(l));
      EXPECT_EQ(listed, c.misspelled) << "orthova-list FILE";

      tool_result r = list(pipe_args, c.text + "\n");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(pipe_flags(r.out), c.misspelled) << "orthova-list -a";

      listed.clear();
      for (const std::string& l : lines_of(list(lines_args, c.text + "\n").out)) listed.push_back(with_ascii_apostrophes(l));
      EXPECT_EQ(listed, c.misspelled) << "orthova-list -l";
    }
  }
};

TEST_F(modes_fixture, EveryModeFlagsTheSameWords) { expect_every_mode(cases); }

// With the disk's exact-form table: its words of irregular case and of
// letters from 0x80 up are accepted as stored, in capitals and with 's, in
// every mode; other forms of them are not.
TEST_F(modes_fixture, EveryModeTakesTheExactFormTable) {
  const std::vector<std::string> table = {"JavaScript", "MHz", "McDonald's", "PhD", "Z\xC3\xBCrich",
                                          "caf\xC3\xA9", "iPhone", "na\xC3\xAFve", "r\xC3\xA9sum\xC3\xA9"};
  const std::vector<uint8_t> bytes = encode_exact_forms(
      table, exact_disk_check(read_file(disk.file("MAINDICT.IDX")), read_file(disk.file("HUFFTREE.BIN"))));
  ASSERT_TRUE(write_file(disk.file(exact_form_file), std::string(bytes.begin(), bytes.end())));
  const std::vector<word_case> exact_cases = {
      {"irregular case in the table", "iPhone PhD PHD McDonald's JavaScript MHz", true, {}},
      {"other forms of them", "Iphone PHd", true, {"Iphone", "PHd"}},
      {"accented words in the table", "caf\xC3\xA9 na\xC3\xAFve Z\xC3\xBCrich r\xC3\xA9sum\xC3\xA9", true, {}},
      {"accented words misspelled", "caf\xC3\xA8 Z\xC3\xBCrch", true, {"caf\xC3\xA8", "Z\xC3\xBCrch"}},
      {"Latin-1", "caf\xE9 na\xEFve", false, {}},
      {"other scripts passed over", "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 Z\xC3\xBCrch", true, {"Z\xC3\xBCrch"}},
  };
  expect_every_mode(exact_cases);
}

}  // namespace

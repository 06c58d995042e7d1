// orthova-list on small files over a small dictionary: what it lists, the
// offsets, the program's load boundaries and end-of-file byte, and how it
// fails.
#include "dict_writer.h"
#include "loads.h"
#include "program_run.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> words = {"the", "cat", "sat", "on", "mat", "and", "dog", "Paris", "NASA", "don't"};

struct list_fixture : ::testing::Test {
  temp_dir disk;
  temp_dir data;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(write_dictionaries(disk.path, {"the", "and", "on"}, words, {}, error)) << error;
  }
  tool_result list(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> all{"-d", disk.path};
    all.insert(all.end(), args.begin(), args.end());
    return run_tool(ORTHOVA_LIST, all, input);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(data.file(name), bytes);
    return data.file(name);
  }
};

// Correct words to fill n bytes exactly (n >= 4).
std::string filler(size_t n) {
  std::string s;
  while (s.size() + 4 <= n) s += "cat ";
  while (s.size() < n) s += ' ';
  return s;
}

TEST_F(list_fixture, ListsEachMisspelledOccurrenceInTextOrderWithOffsets) {
  const std::string text = "The cat sat on teh mat.\nparis and Paris, NASA and Nasa; don't\x12xteh teh2teh";
  tool_result r = list({}, text);
  EXPECT_EQ(r.status, 0) << r.err;
  // paris and Nasa break their dictionary case. A file is plain text, as
  // orthova FILE takes it: 0x12 is no formatting code but a control byte
  // between words, and teh2teh mixes letters with digits: skipped.
  EXPECT_EQ(r.out, "teh\nparis\nNasa\nxteh\n");
  r = list({"--offsets"}, text);
  EXPECT_EQ(r.out, "15 teh\n24 paris\n50 Nasa\n62 xteh\n");
}

TEST_F(list_fixture, ChecksEveryFileAndNamesThemWithOffsets) {
  std::string a = file("a.txt", "teh cat");
  std::string b = file("b.txt", "dgo");
  tool_result r = list({a, b});
  EXPECT_EQ(r.out, "teh\ndgo\n");
  r = list({"--offsets", a, "-", b}, "the zzz");
  EXPECT_EQ(r.out, a + ":0 teh\n(standard input):4 zzz\n" + b + ":0 dgo\n");
  r = list({a, data.file("missing.txt"), b});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "teh\ndgo\n");
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
}

TEST_F(list_fixture, LoadBoundariesNeverSplitOrLoseAWord) {
  struct fixture {
    const char* what;
    std::string text;
    std::string expected;
  };
  const fixture cases[] = {
      // A word across byte 8,192 moves whole into the next load.
      {"word across the load end", filler(8189) + "xyzzy cat teh", "8189 xyzzy\n8199 teh\n"},
      // A load is cut after its last blank, so no token is split: an
      // address across byte 8,192 is skipped whole.
      {"address across the load end", filler(8180) + "https://example.org/tehh cat teh", "8209 teh\n"},
      // A load of word characters only has no boundary: it is kept whole
      // and nothing after it is lost.
      {"load without a boundary", std::string(8200, 'q') + " teh", "8201 teh\n"},
      // Text after the end-of-file byte is never checked, in any load.
      {"end-of-file byte", "teh cat\x1A" "dgo", "0 teh\n"},
      {"end-of-file byte in a later load", filler(9000) + "teh\x1A teh", "9000 teh\n"},
      // A zero byte ends the search for the end-of-file byte in its load.
      {"end-of-file byte after a zero byte", std::string("teh\0\x1A" "dgo", 8), "0 teh\n5 dgo\n"},
      // More loads than the size promised: the cuts hand bytes on.
      // 16,383 bytes plan two loads; the first cut hands two bytes on, so a
      // third load takes the file's last byte.
      {"loads beyond the planned count", filler(8190) + "xyzzy " + filler(8180) + "abcdefg",
       "8190 xyzzy\n16376 abcdefg\n"},
  };
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.what);
    tool_result r = list({"--offsets", file("doc.wri", c.text)});
    EXPECT_EQ(r.status, 0) << r.err;
    if (std::string(c.what) == "load without a boundary") {
      // The q-run itself is listed in 29-letter words; only its tail matters.
      ASSERT_GE(r.out.size(), c.expected.size());
      EXPECT_EQ(r.out.substr(r.out.size() - c.expected.size()), c.expected);
    } else {
      EXPECT_EQ(r.out, c.expected);
    }
  }
}

// The loads of a file in memory, also of an empty one (whose vector may
// have no storage at all).
TEST(ListLoads, FileLoadsFollowTheProgramsCuts) {
  struct fixture {
    const char* what;
    std::string text;
    std::vector<std::pair<uint64_t, size_t>> loads;
  };
  const fixture cases[] = {
      {"empty file", "", {{0, 0}}},
      {"one load", "teh cat", {{0, 7}}},
      {"word across the load end", filler(8189) + "xyzzy", {{0, 8189}, {8189, 5}}},
      // 8,192 bytes plan two loads: the first is cut before the last word,
      // which the second load takes.
      {"exactly 8,192 bytes ending in a word", filler(8187) + "xyzzy", {{0, 8187}, {8187, 5}}},
      {"end-of-file byte", "cat" "dog", {{0, 4}}},
  };
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(file_loads(std::vector<char>(c.text.begin(), c.text.end())), c.loads);
  }
}

TEST_F(list_fixture, MissingDictionaryIsNamedAndFails) {
  struct fixture {
    const char* remove;
    const char* named;
  };
  const fixture cases[] = {
      {"MAINDICT.IDX", "MAINDICT.IDX"},
      {"FASTDICT.HUF", "FASTDICT.HUF"},
      {"HUFFTREE.BIN", "HUFFTREE.BIN"},
  };
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.remove);
    temp_dir copy;
    for (const char* f : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"})
      if (std::string(f) != c.remove) write_file(copy.file(f), read_file(disk.file(f)));
    tool_result r = run_tool(ORTHOVA_LIST, {"-d", copy.path}, "teh");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(copy.path + "/" + c.named + ": missing"), std::string::npos) << r.err;
  }
  // A damaged file is named as well.
  write_file(disk.file("MAINDICT.IDX"), std::string("\x00\x05", 2));
  tool_result r = list({}, "teh");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("MAINDICT.HUF or MAINDICT.IDX: unreadable"), std::string::npos) << r.err;
  r = run_tool(ORTHOVA_LIST, {"-d", data.file("nowhere")}, "teh");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
}

// A main dictionary that cannot be read once the engine is loaded (damaged:
// shorter than its index; or gone): no word is called correct or listed,
// the file is named and the status is 1, in list mode and in the pipe.
TEST_F(list_fixture, AnUnreadableMainDictionaryIsNamedWithStatusOne) {
  struct fixture {
    bool pipe;
    bool remove;  // removed after the start, else cut short
    const char* why;
    bool engine_lookups = false;
  };
  // List mode reads the main dictionary after the start only with the
  // engine's lookups (the resident table has it all; see below); the pipe
  // reads it for the classic suggestions either way (the extended ones hold
  // all the words they offer: see below).
  const fixture cases[] = {
      {false, false, "cannot be read"},
      {true, false, "cannot be read"},
      {false, true, "cannot be opened", true},
      {true, true, "cannot be opened"},
      // The pipe's own lookups fail: the line gets no answer, no "*".
      {true, true, "cannot be opened", true},
      {false, false, "cannot be read", true},
  };
  const std::string huf = disk.file("MAINDICT.HUF");
  const std::string whole = read_file(huf);
  for (const fixture& c : cases) {
    SCOPED_TRACE(std::string(c.pipe ? "pipe, " : "list, ") + (c.remove ? "removed" : "cut short") +
                 (c.engine_lookups ? ", engine lookups" : ""));
    write_file(huf, c.remove ? whole : whole.substr(0, 3));
    std::string program = std::string("'") + ORTHOVA_LIST + "' -d '" + disk.path + "'" + (c.pipe ? " -a" : "") +
                          (c.engine_lookups ? " --engine-lookups" : "") + (c.pipe ? " --suggestions classic" : "");
    // The file goes while the program waits for its input.
    std::string feed = c.remove ? "sleep 0.3; rm '" + huf + "'; " : "";
    tool_result r = run_tool("/bin/sh", {"-c", "{ " + feed + "echo 'xqzzyv dog'; } | " + program});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(huf + ": " + c.why), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("*"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("xqzzyv"), std::string::npos) << r.out;
  }
  // List mode with both dictionaries held: read whole at the start (as a
  // disk without CHECKTBL.BIN is once enough words were checked), so a main
  // dictionary removed afterwards changes nothing.
  write_file(huf, whole);
  std::string program = std::string("ORTHOVA_LIST_WALK_AFTER=0 '") + ORTHOVA_LIST + "' -d '" + disk.path + "'";
  tool_result r = run_tool("/bin/sh", {"-c", "{ sleep 0.3; rm '" + huf + "'; echo 'xqzzyv dog'; } | " + program});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "xqzzyv\n");
  // So does the pipe with the extended suggestions, whose index holds every
  // word it offers.
  write_file(huf, whole);
  r = run_tool("/bin/sh", {"-c", "{ sleep 0.3; rm '" + huf + "'; echo 'dgo dog'; } | " + program + " -a"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n& dgo 1 0: dog\n*\n\n"), std::string::npos) << r.out;
}

TEST_F(list_fixture, PipeProtocolAnswersEachLineAndTakesCommands) {
  const std::string input =
      "The cat teh\n"          // a word with one suggestion
      "^*xyzzy on\n"           // the caret escapes: this is text, offsets count it
      "\n"                     // an empty line gets an empty answer
      "*xyzzy\n"               // add to the user dictionary
      "xyzzy Xyzzy\n"
      "@Blorp\n"               // accept for the session, with its capitals form
      "Blorp BLORP blorp\n"
      "#\n"
      "!\n"                    // terse: correct words give no line
      "cat dgo\n";
  tool_result r = list({"-a"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "@(#) Ispell pipe protocol 3.1.20 spoken by orthova-list (Orthova " ORTHOVA_VERSION ")\n"
            "*\n*\n& teh 1 8: the\n\n"
            "# xyzzy 2\n*\n\n"
            "\n"
            "*\n*\n\n"
            "*\n*\n# blorp 12\n\n"
            "& dgo 1 4: dog\n\n");
  // *WORD went to the user dictionary, @WORD did not.
  std::string user = read_file(disk.file("USERDICT.TXT"));
  EXPECT_NE(user.find("xyzzy"), std::string::npos);
  EXPECT_EQ(user.find("Blorp"), std::string::npos);
  EXPECT_EQ(list({"-a", "--offsets"}).status, 2);
}

// The pipe's suggester: extended unless the option or the setting says
// classic (the option wins). "vailable" has another first letter than
// "available": only the extended suggester reaches it; the classic lists
// are the engine's SPELL_SUGGEST lists as before.
TEST_F(list_fixture, PipeSuggestionsFollowTheOptionThenTheSetting) {
  std::string error;
  ASSERT_TRUE(write_dictionaries(disk.path, {"the", "and"}, {"the", "and", "available", "avail", "Paris"}, {},
                                 error))
      << error;
  const std::string input = "vailable Pariss\n";
  const std::string extended =
      "@(#) Ispell pipe protocol 3.1.20 spoken by orthova-list (Orthova " ORTHOVA_VERSION ")\n"
      "& vailable 1 0: available\n& Pariss 1 9: Paris\n\n";
  const std::string classic =
      "@(#) Ispell pipe protocol 3.1.20 spoken by orthova-list (Orthova " ORTHOVA_VERSION ")\n"
      "# vailable 0\n& Pariss 1 9: Paris\n\n";
  struct run {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const std::string* expected;
  };
  for (const run& c : {run{{"-a"}, {}, &extended},
                       run{{"-a", "--suggestions", "classic"}, {}, &classic},
                       run{{"-a", "--suggestions=extended"}, {}, &extended},
                       run{{"-a"}, {"ORTHOVA_SUGGESTIONS=classic"}, &classic},
                       run{{"-a"}, {"ORTHOVA_SUGGESTIONS="}, &extended},
                       run{{"-a", "--suggestions", "extended"}, {"ORTHOVA_SUGGESTIONS=classic"}, &extended}}) {
    std::vector<std::string> all{"-d", disk.path};
    all.insert(all.end(), c.args.begin(), c.args.end());
    tool_result r = run_tool(ORTHOVA_LIST, all, input, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, *c.expected) << c.args.back() << (c.env.empty() ? "" : " " + c.env[0]);
  }
  // Unknown names are usage errors, named with where they came from.
  tool_result r = list({"-a", "--suggestions", "best"}, input);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown suggestions \"best\" (known: classic, extended)"), std::string::npos) << r.err;
  r = run_tool(ORTHOVA_LIST, {"-d", disk.path, "-a"}, input, {"ORTHOVA_SUGGESTIONS=fancy"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("\"fancy\" in ORTHOVA_SUGGESTIONS"), std::string::npos) << r.err;
  EXPECT_EQ(list({"-a", "--suggestions"}, input).status, 2);
}

// The user's words are suggested in their own case: those of USERDICT.TXT
// at start and those added through the pipe.
TEST_F(list_fixture, PipeSuggestsTheUsersWords) {
  write_file(disk.file("USERDICT.TXT"), "  Orthova  \x1a");
  tool_result r = list({"-a"}, "orthvoa\n*zebrafish\nzebrafsh ZEBRAFSH\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "@(#) Ispell pipe protocol 3.1.20 spoken by orthova-list (Orthova " ORTHOVA_VERSION ")\n"
            "& orthvoa 1 0: Orthova\n\n"
            "& zebrafsh 1 0: zebrafish\n& ZEBRAFSH 1 9: ZEBRAFISH\n\n");
}

// @WORD in lower case is accepted with the forms the engine gives a lower-
// case word: capitalised and all capitals, not mixed case.
TEST_F(list_fixture, PipeProtocolSessionWordTakesItsCaseForms) {
  tool_result r = list({"-a"}, "@hte\nhte\nHte\nHTE\nhTe\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = r.out.substr(r.out.find('\n') + 1);
  EXPECT_EQ(out.substr(0, 9), "*\n\n*\n\n*\n\n") << out;
  EXPECT_TRUE(out.compare(9, 6, "& hTe ") == 0 || out.compare(9, 6, "# hTe ") == 0) << out;
}

TEST_F(list_fixture, UsageErrorsGoToStandardErrorWithStatusTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-x"}, {"--bogus"}, {"-d"}}) {
    tool_result r = run_tool(ORTHOVA_LIST, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
  tool_result r = run_tool(ORTHOVA_LIST, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: orthova-list"), std::string::npos);
}

TEST_F(list_fixture, DefaultProgramDiskIsTheUsersCopyOrDriveA) {
  temp_dir home;
  // ORTHOVA_DRIVE_A names the program disk.
  tool_result r = run_tool(ORTHOVA_LIST, {}, "teh cat", {"ORTHOVA_DRIVE_A=" + disk.path, "XDG_DATA_HOME=" + home.path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "teh\n");
  // Without it, the user's copy of the installed program disk, made on
  // first use.
  r = run_tool("/usr/bin/env", {"-u", "ORTHOVA_DRIVE_A", "XDG_DATA_HOME=" + home.path, ORTHOVA_LIST}, "teh cat");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "teh\n");
  EXPECT_TRUE(file_exists(home.path + "/orthova-user/disk/MAINDICT.HUF"));
}

// Eight first starts at once, each making the user's copy: every one checks
// with a whole disk, and one copy is left.
TEST_F(list_fixture, FirstStartsAtOnceAllSucceed) {
  temp_dir home;
  std::string script = "for i in 1 2 3 4 5 6 7 8; do (echo 'teh cat' | env -u ORTHOVA_DRIVE_A XDG_DATA_HOME='" +
                       home.path + "' '" + ORTHOVA_LIST + "' > '" + data.path + "/out'$i 2>&1; echo $? >> '" +
                       data.path + "/out'$i) & done; wait";
  tool_result r = run_tool("/bin/sh", {"-c", script});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(read_file(data.file("out" + std::to_string(i))), "teh\n0\n") << i;
  int copies = 0;
  for (const auto& e : std::filesystem::directory_iterator(home.path + "/orthova-user"))
    if (e.path().filename().string().rfind("disk.copy-", 0) == 0) ++copies;
  EXPECT_EQ(copies, 1);
}

}  // namespace

// A file's format, from its name or --mode: only its prose is listed, an
// unclosed opening leaves the rest checked, a camelCase identifier in a
// comment is checked by its parts.
TEST_F(list_fixture, FormatsListOnlyTheWordsOfTheirProse) {
  const std::string md = file("notes.md",
                              "The cat teh\n\n```\ndgo in code\n```\n\nThe `zzz` and [dgo](http://xyz.org/qqq)\n");
  tool_result r = list({"--offsets", md});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "8 teh\n49 dgo\n");
  // The same bytes as text (where the URL is skipped all the same), or read
  // from standard input without --mode.
  EXPECT_EQ(list({"--mode", "text", md}).out, "teh\ndgo\nin\ncode\nzzz\ndgo\n");
  EXPECT_EQ(list({"--mode=markdown"}, read_file(md)).out, "teh\ndgo\n");
  // Never closed: the fence and all after it are text.
  EXPECT_EQ(list({"--mode", "markdown"}, "teh\n```\ndgo\n").out, "teh\ndgo\n");
  EXPECT_EQ(list({"-H"}, "<p class=\"zzz\">teh <b>dgo</b> caf&eacute; &amp; cta</p><!-- qqq -->").out,
            "teh\ndgo\ncta\n");
  EXPECT_EQ(list({"--mode", "c"}, "int zzz; // the catDgo and tehCat and getX\n").out, "Dgo\nteh\n");
  r = list({"--mode", "troff"}, "x");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown mode troff"), std::string::npos) << r.err;
}

// The dictionary compiler: which words it keeps, which case form, and its
// build, verify and dump modes as a program.
#include "pieces.h"
#include "program_run.h"
#include "tool_run.h"
#include "word_lists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(MkdictWords, DropsWhatCannotBeLookedUpAndCountsWhy) {
  struct fixture {
    const char* word;
    // Values other than -1 double as indexes into word_counts::dropped, which the second half of
    // this test reads.
    int reason;  // -1: kept
  };
  const fixture cases[] = {
      {"cat", -1},          {"don't", -1},          {"dogs'", -1},      {"o'clock", -1},
      {"Paris", -1},        {"NASA", -1},           {"I'm", -1},
      {"caf\xc3\xa9", drop_characters},             {"caf\xe9", drop_characters},  // UTF-8 and Latin-1
      {"well-known", drop_characters},              {"3D", drop_characters},
      {"'tis", drop_apostrophe},                    {"a", drop_length},
      {"I", drop_length},                           {"McDonald", drop_case},
      {"iPod", drop_case},                          {"PAris", drop_case},
      {"AAA's", drop_case},
  };
  for (const fixture& c : cases) EXPECT_EQ(drop_reason(c.word), c.reason) << c.word;
  // 29 letters is the longest word kept. With "a" refused above and "us" kept in the next test,
  // the range is 2 to 29.
  EXPECT_EQ(drop_reason(std::string(29, 'a')), -1);
  EXPECT_EQ(drop_reason(std::string(30, 'a')), drop_length);

  word_counts counts;
  // Each line lands in one counter here: 2 kept, 4 dropped for four different reasons and 1
  // duplicate (the second cat) add up to the 7 lines.
  std::vector<std::string> kept = select_words({"cat", "'tis", "McDonald", "caf\xe9", "x", "cat", "dog"}, counts);
  EXPECT_EQ(kept, (std::vector<std::string>{"cat", "dog"}));
  EXPECT_EQ(counts.lines, 7u);
  EXPECT_EQ(counts.dropped[drop_characters], 1u);
  EXPECT_EQ(counts.dropped[drop_apostrophe], 1u);
  EXPECT_EQ(counts.dropped[drop_length], 1u);
  EXPECT_EQ(counts.dropped[drop_case], 1u);
  EXPECT_EQ(counts.duplicates, 1u);
  EXPECT_EQ(counts.kept, 2u);
}

// A word is stored once, in the form that accepts the most others, whatever order the forms arrive
// in; the fixtures put the winner first, last and in the middle.
TEST(MkdictWords, KeepsTheMostPermissiveCaseForm) {
  struct fixture {
    std::vector<std::string> forms;
    std::string kept;
  };
  const fixture cases[] = {
      {{"polish", "Polish"}, "polish"},          // lower case accepts Polish too
      {{"POLISH", "Polish"}, "Polish"},          // Capitalised accepts POLISH too
      {{"US", "us"}, "us"},
      {{"NASA"}, "NASA"},
      {{"AIDS", "Aids", "aids", "Aids"}, "aids"},
  };
  for (const fixture& c : cases) {
    word_counts counts;
    std::vector<std::string> kept = select_words(c.forms, counts);
    ASSERT_EQ(kept.size(), 1u) << c.kept;
    EXPECT_EQ(kept[0], c.kept);
    // Every line but the surviving one must be counted as a case form or a duplicate. For the four
    // AIDS lines the two counters add up to 3. Only the sum is checked, so how the second Aids is
    // classed stays open.
    EXPECT_EQ(counts.case_forms + counts.duplicates + 1, c.forms.size());
  }
  // The stored form comes first, then the forms with more capitals: three for a lower-case word,
  // two for a capitalised one, one for all capitals.
  EXPECT_EQ(accepted_forms("paris"), (std::vector<std::string>{"paris", "Paris", "PARIS"}));
  EXPECT_EQ(accepted_forms("Paris"), (std::vector<std::string>{"Paris", "PARIS"}));
  EXPECT_EQ(accepted_forms("NASA"), (std::vector<std::string>{"NASA"}));
  // Only the first letter is raised in the capitalised form, so there is no O'Clock, and the
  // apostrophe passes through unchanged.
  EXPECT_EQ(accepted_forms("o'clock"), (std::vector<std::string>{"o'clock", "O'clock", "O'CLOCK"}));
}

// The result is sorted by byte value and free of duplicates: capitals come before small letters,
// and caf\xc3\xa9 before iPod. A lone \xc3\xa9 is left out although it takes two bytes, while
// x\xc3\xa9, with two letters, is kept.
TEST(MkdictWords, KeepsForTheExactFormTableWhatTheClassicFormatCannotHold) {
  // Irregular case and letters from 0x80 up, in UTF-8; not Latin-1 bytes,
  // not a word the dictionaries hold, not a leading apostrophe or a digit.
  EXPECT_EQ(select_exact_words({"McDonald", "cat", "caf\xc3\xa9", "caf\xe9", "iPod", "McDonald", "'Tis", "3Com",
                                "AAA's", "Z\xc3\xbcrich", "PAris", "x\xc3\xa9", "\xc3\xa9"}),
            (std::vector<std::string>{"AAA's", "McDonald", "PAris", "Z\xc3\xbcrich", "caf\xc3\xa9", "iPod",
                                      "x\xc3\xa9"}));
  word_counts counts;
  select_words({"McDonald", "caf\xc3\xa9", "caf\xe9", "cat", "McDonald"}, counts);
  // This counts distinct words, so the repeated McDonald adds one and caf\xc3\xa9 the other. The
  // dropped counter below counts lines, so the same repeat adds two there: a word can be in both
  // counts.
  EXPECT_EQ(counts.exact_forms, 2u);
  EXPECT_EQ(counts.dropped[drop_case], 2u);  // the classic counts are as they were

  struct fixture {
    const char* word;
    const char* plain;  // "": no accent-free spelling
  };
  // Some literals are split because a hex escape takes in every hex digit after it: without the
  // break, the d and a of "dia" would be read as part of \xa6. One letter may become two, as
  // \xc3\xa6 gives ae and \xc3\x9f gives ss.
  const fixture cases[] = {
      {"caf\xc3\xa9", "cafe"},           {"na\xc3\xafve", "naive"},     {"Z\xc3\xbcrich", "Zurich"},
      {"encyclop\xc3\xa6" "dia", "encyclopaedia"}, {"\xc3\x89tude", "Etude"}, {"Stra\xc3\x9f" "e", "Strasse"},
      {"cafe", ""},                      {"caf\xe9", ""},               // plain already; Latin-1, not UTF-8
      {"\xc3\xb0" "a", ""},              {"\xc5\x81\xc3\xb3" "d\xc5\xba", ""},  // eth; letters beyond Latin-1
  };
  for (const fixture& c : cases) EXPECT_EQ(accent_free(c.word), c.plain) << c.word;
  std::vector<std::string> lines = {"caf\xc3\xa9", "cat", "clich\xc3\xa9"};
  // New spellings go after the existing lines, in the order of their sources, and the accented
  // originals stay. cat adds nothing, since accent_free returns an empty string for it.
  add_accent_free_spellings(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"caf\xc3\xa9", "cat", "clich\xc3\xa9", "cafe", "cliche"}));
}

TEST(MkdictPieces, ChoosesFrequentPiecesDeterministically) {
  const std::vector<std::string> words = {"bang", "bring", "going", "hung", "king", "long",
                                          "ring", "sing", "singer", "song", "sting", "thing"};
  std::vector<std::string> a = choose_pieces({&words}, 3);
  // Many candidates occur equally often, so a second call must settle the ties in the same way.
  EXPECT_EQ(a, choose_pieces({&words}, 3));
  ASSERT_FALSE(a.empty());
  // ng occurs in all 12 words, the longer ing in only 8 of them.
  EXPECT_EQ(a[0], "ng");  // in every word's coded tail
  EXPECT_TRUE(choose_pieces({&words}, 0).empty());
}

// googletest makes a new fixture object for each test, so every test has its own directory and can
// reuse names such as main.txt.
struct mkdict_fixture : ::testing::Test {
  temp_dir dir;
  std::string list(const std::string& name, const std::string& text) {
    write_file(dir.file(name), text);
    return dir.file(name);
  }
};

TEST_F(mkdict_fixture, BuildsVerifiesAndDumps) {
  std::string fast = list("fast.txt", "the\nand\nThe\n");
  // Of the 10 lines, 6 are kept, 3 are dropped (McDonald, 'tis, caf\xe9) and PARIS gives way to
  // Paris. The first line ends in \r\n: were the \r left on the word, it would be dropped too and
  // the counts below would change.
  std::string main = list("main.txt", "the\r\nand\ncat\nPARIS\nParis\nNASA\nMcDonald\n'tis\ncaf\xe9\nzebra\n");
  std::string out = dir.file("disk");
  tool_result r = run_tool(ORTHOVA_MKDICT, {"-o", out, "-f", fast, main});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("main words: 10 lines, 6 kept; dropped 3"), std::string::npos) << r.out;

  r = run_tool(ORTHOVA_MKDICT, {"--dump", out});
  EXPECT_EQ(r.status, 0) << r.err;
  // The order ignores case, so NASA falls between cat and Paris. Words that are also in the fast
  // list stay in the main dictionary.
  EXPECT_EQ(r.out, "and\ncat\nNASA\nParis\nthe\nzebra\n");
  r = run_tool(ORTHOVA_MKDICT, {"--dump-fast", out});
  EXPECT_EQ(r.out, "and\nthe\n");

  r = run_tool(ORTHOVA_MKDICT, {"-q", "--verify", out, "-f", fast, main});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("verified"), std::string::npos) << r.out;
  // A sample checks every third form and non-word, from the first.
  size_t fast_forms = 0, main_forms = 0, non_words = 0;
  // The totals of the full run are read back, so the sampled run below can be checked against them
  // without fixed numbers.
  ASSERT_EQ(std::sscanf(r.out.substr(r.out.find("verified: ")).c_str(),
                        "verified: %zu fast and %zu main word forms found, %zu non-words", &fast_forms, &main_forms,
                        &non_words),
            3)
      << r.out;
  r = run_tool(ORTHOVA_MKDICT, {"-q", "--verify", out, "--sample", "3", "-f", fast, main});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  char sampled[160];
  // Adding 2 before dividing by 3 rounds up, because the first item is always checked: of 7 forms,
  // numbers 0, 3 and 6 are looked up, and (7 + 2) / 3 is 3.
  std::snprintf(sampled, sizeof sampled, "verified: %zu fast and %zu main word forms found, %zu non-words listed",
                (fast_forms + 2) / 3, (main_forms + 2) / 3, (non_words + 2) / 3);
  EXPECT_NE(r.out.find(sampled), std::string::npos) << r.out;
  // Checked against more words than it holds, verify lists what is missing.
  std::string more = list("more.txt", "the\nand\ncat\nParis\nNASA\nzebra\nwombat\n");
  r = run_tool(ORTHOVA_MKDICT, {"-q", "--verify", out, "-f", fast, more});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("main-dictionary forms not found: wombat Wombat WOMBAT"), std::string::npos) << r.out;
  // A sample whose lookups pass wombat by still finds it missing from the
  // decoded files.
  r = run_tool(ORTHOVA_MKDICT, {"-q", "--verify", out, "--sample", "100", "-f", fast, more});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("main-dictionary forms not stored: wombat Wombat WOMBAT"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("forms not found"), std::string::npos) << r.out;
  // The program disk's user dictionary is not touched: verify works on a copy.
  EXPECT_FALSE(file_exists(out + "/USERDICT.TXT"));
}

TEST_F(mkdict_fixture, WritesVerifiesAndDumpsTheExactFormTable) {
  std::string main = list("main.txt", "the\ncat\nMcCarthy\niPhone\ncaf\xc3\xa9\nMcCarthy\n");
  std::string out = dir.file("disk"), again = dir.file("again");
  tool_result r = run_tool(ORTHOVA_MKDICT, {"--accent-free", "-o", out, main});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 exact forms"), std::string::npos) << r.out;
  ASSERT_EQ(run_tool(ORTHOVA_MKDICT, {"-q", "--accent-free", "-o", again, main}).status, 0);
  EXPECT_EQ(read_file(out + "/EXACTFRM.BIN"), read_file(again + "/EXACTFRM.BIN"));

  r = run_tool(ORTHOVA_MKDICT, {"--dump-exact", out});
  EXPECT_EQ(r.status, 0) << r.err;
  // This table is listed in byte order, unlike the main dump, so the capital M comes first.
  EXPECT_EQ(r.out, "McCarthy\ncaf\xc3\xa9\niPhone\n");
  r = run_tool(ORTHOVA_MKDICT, {"--dump", out});
  EXPECT_EQ(r.out, "cafe\ncat\nthe\n");  // the accent-free spelling is a dictionary word
  // The option must match the build: the disk holds cafe, which main.txt itself lacks, so both
  // runs have to derive it.
  r = run_tool(ORTHOVA_MKDICT, {"-q", "--accent-free", "--verify", out, main});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("8 exact forms found, 4 wrong-case forms refused"), std::string::npos) << r.out;

  // Against more exact words than the table holds, verify names them.
  std::string more = list("more.txt", "the\ncat\nMcCarthy\niPhone\ncaf\xc3\xa9\nPhD\n");
  r = run_tool(ORTHOVA_MKDICT, {"-q", "--accent-free", "--verify", out, more});
  EXPECT_EQ(r.status, 1);
  // A missing exact word is reported with its possessive and its all-capitals form, but not as
  // Phd.
  EXPECT_NE(r.out.find("exact forms not found: PhD PhD's PHD"), std::string::npos) << r.out;

  // Another disk's table, and a damaged one: refused by verify (the engine
  // names it) and by the dump.
  std::string table = read_file(out + "/EXACTFRM.BIN");
  // The table is read before the loop overwrites it. One case lacks the last byte, the other is an
  // empty file.
  for (const std::string& bytes : {table.substr(0, table.size() - 1), std::string()}) {
    write_file(out + "/EXACTFRM.BIN", bytes);
    r = run_tool(ORTHOVA_MKDICT, {"-q", "--accent-free", "--verify", out, main});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("could not load"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EXACTFRM.BIN"), std::string::npos) << r.out;
    r = run_tool(ORTHOVA_MKDICT, {"--dump-exact", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("EXACTFRM.BIN: "), std::string::npos) << r.err;
  }
  // The foreign table is whole and shares a word with this disk; only the dictionaries differ, dog
  // for cat, so the refusal must come from comparing the two.
  std::string other = list("other.txt", "the\ndog\nMcCarthy\n");
  ASSERT_EQ(run_tool(ORTHOVA_MKDICT, {"-q", "-o", dir.file("foreign"), other}).status, 0);
  write_file(out + "/EXACTFRM.BIN", read_file(dir.file("foreign/EXACTFRM.BIN")));
  r = run_tool(ORTHOVA_MKDICT, {"--dump-exact", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("made for another disk's dictionaries"), std::string::npos) << r.err;
}

TEST_F(mkdict_fixture, SameListsGiveSameFiles) {
  std::string main = list("main.txt", "the\nand\ncat\nParis\nNASA\nzebra\nwombat\n");
  std::string a = dir.file("a"), b = dir.file("b");
  ASSERT_EQ(run_tool(ORTHOVA_MKDICT, {"-q", "-o", a, "-b", "16", main}).status, 0);
  ASSERT_EQ(run_tool(ORTHOVA_MKDICT, {"-q", "-o", b, "-b", "16", main}).status, 0);
  for (const char* f : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"})
    EXPECT_EQ(read_file(a + "/" + f), read_file(b + "/" + f)) << f;
}

TEST_F(mkdict_fixture, ErrorsAndUsage) {
  std::string main = list("main.txt", "cat\n");
  struct fixture {
    std::vector<std::string> args;
    // Status 2 means the command line itself is refused, 1 that a valid command failed at its
    // work.
    int status;
    const char* message;
  };
  const fixture cases[] = {
      {{}, 2, "nothing to do"},
      {{"-o", dir.file("x")}, 2, "no main word list"},
      {{"-o", dir.file("x"), "--bogus", main}, 2, "unknown option"},
      {{"-o", dir.file("x"), "-b", "0", main}, 2, "block size"},
      {{"-o", dir.file("x"), "-b", "40000", main}, 2, "block size"},
      {{"-o", dir.file("x"), "-b"}, 2, "needs a value"},
      {{"--verify", dir.path, "--sample", "0", main}, 2, "sample must be a number"},
      {{"-o", dir.file("x"), "--dump", dir.path}, 2, "only one"},
      {{"-o", dir.file("x"), dir.file("absent.txt")}, 1, "absent.txt"},
      {{"--dump", dir.file("nothing")}, 1, "HUFFTREE.BIN"},
      {{"-o", dir.file("no/such/dir"), main}, 1, "cannot create"},
  };
  for (const fixture& c : cases) {
    tool_result r = run_tool(ORTHOVA_MKDICT, c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Help that was asked for goes to standard output with status 0, whereas the messages above go
  // to standard error.
  tool_result r = run_tool(ORTHOVA_MKDICT, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: orthova-mkdict"), std::string::npos);
}

}  // namespace

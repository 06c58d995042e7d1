// orthova-list as an editor's pipe program (-a) and list program (-l) over
// a small dictionary: the version probe, the options editors send, one
// answer for every word, offsets in both encodings, the personal
// dictionary and TeX mode.
#include "dict_writer.h"
#include "pipe_words.h"
#include "program_run.h"
#include "tool_run.h"
#include "words.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> words = {"the", "cat", "sat", "on", "mat", "and", "dog", "Paris", "NASA", "don't", "world"};

const std::string banner = "@(#) Ispell pipe protocol 3.1.20 spoken by orthova-list (Orthova " ORTHOVA_VERSION ")\n";

struct pipe_fixture : ::testing::Test {
  temp_dir disk;
  temp_dir home;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(write_dictionaries(disk.path, {"the", "and", "on"}, words, {}, error)) << error;
  }
  // orthova-list with the fixture disk as drive A (as when -d names the
  // default dictionary).
  tool_result run(const std::vector<std::string>& args, const std::string& input = "") {
    return run_tool(ORTHOVA_LIST, args, input, {"ORTHOVA_DRIVE_A=" + disk.path, "HOME=" + home.path});
  }
  std::string user_dict() { return read_file(disk.file("USERDICT.TXT")); }
};

TEST_F(pipe_fixture, VersionProbeNamesOrthovaListWithAProtocolVersionEditorsAccept) {
  for (const char* probe : {"-v", "-vv"}) {
    tool_result r = run({probe});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner) << probe;
  }
  // The first number is the one editors compare with their minimum, 3.1.12;
  // the line claims to be no other checker.
  EXPECT_EQ(banner.find_first_of("0123456789"), banner.find("3.1.20"));
  EXPECT_EQ(banner.find("really"), std::string::npos);
  EXPECT_EQ(run({"-a"}, "").out, banner);
}

TEST_F(pipe_fixture, AcceptsTheOptionsEditorsSendInAnyOrder) {
  const std::vector<std::vector<std::string>> option_sets = {
      {"-a", "-m", "-B", "-d", "american"},
      {"-d", "english", "-B", "-a", "-m", "", "-C", "-S", "-P"},
      {"-a", "-m", "-d", disk.path, "-Tlatin1", "-n"},
      {"-a", "-T", "plain", "-damerican", "-i", "utf-8"},
      {"--encoding=iso-8859-1", "-a", "-d", "en_US"},
      {"-a", "-i", "UTF-8", "-p", home.file("words")},
  };
  for (const std::vector<std::string>& options : option_sets) {
    tool_result r = run(options, "^teh cat\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner + "& teh 1 1: the\n*\n\n") << testing::PrintToString(options);
  }
}

TEST_F(pipe_fixture, RefusesWhatItCannotHonourNamingIt) {
  struct refusal {
    std::vector<std::string> args;
    const char* named;
  };
  const std::vector<refusal> refusals = {
      {{"-a", "-x"}, "-x"},
      {{"-a", "--bogus"}, "--bogus"},
      {{"-a", "-i", "ebcdic"}, "ebcdic"},
      {{"-a", "-d", "klingon"}, "american"},  // the known names are listed
      {{"-a", "-l"}, "-l"},
      {{"-l", "--offsets"}, "--offsets"},
      {{"-a", "-p"}, "-p"},
  };
  for (const refusal& f : refusals) {
    tool_result r = run(f.args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(f.args);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(f.named), std::string::npos) << r.err;
  }
  // A personal dictionary that exists but cannot be read.
  tool_result r = run({"-a", "-p", home.path});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(home.path), std::string::npos) << r.err;
}

TEST_F(pipe_fixture, EveryWordGetsExactlyOneAnswerWhole) {
  const std::string long_word(200, 'x');
  struct line_case {
    std::string line;
    std::string answer;
  };
  const std::vector<line_case> cases = {
      // One-letter words are correct; digits part words.
      {"a cat x I", "*\n*\n*\n*\n"},
      {"cat9dgo 42", "*\n& dgo 1 4: dog\n"},
      // Longer than the dictionaries hold: one # line naming all of it.
      {"cat " + long_word + " dgo", "*\n# " + long_word + " 4\n& dgo 1 205: dog\n"},
      {"abcdefghijklmnopqrstuvwxyzabcd", "# abcdefghijklmnopqrstuvwxyzabcd 0\n"},
      // Apostrophes join letters only: 'quoted' is quoted, don't is whole.
      // (-a gives the extended suggestions: "don't" is three edits from
      // "dogs", out of their reach.)
      {"'teh' don't dogs' o'", "& teh 1 1: the\n*\n& dogs 1 12: dog\n*\n"},
      // Letters from 0x80 up: the word is passed over whole, UTF-8 or Latin-1.
      {"caf\xC3\xA9 na\xC3\xAFve \xC3\xA9t\xC3\xA9 teh", "*\n*\n*\n& teh 1 15: the\n"},
      {"caf\xE9 fianc\xE9 teh", "*\n*\n& teh 1 12: the\n"},
      // Signs from 0x80 up are not letters: the dash and quotes part words.
      {"cat\xE2\x80\x94teh \xE2\x80\x9C" "dgo\xE2\x80\x9D", "*\n& teh 1 4: the\n& dgo 1 9: dog\n"},
      // A typographic apostrophe between letters holds the word together,
      // passed over whole as plain files pass it over; elsewhere it parts words.
      {"isn\xE2\x80\x99t \xE2\x80\x99teh dgo\xE2\x80\x99", "*\n& teh 1 7: the\n& dgo 1 11: dog\n"},
  };
  std::string input, expected = banner;
  for (const line_case& c : cases) {
    input += c.line + "\n";
    expected += c.answer + "\n";
  }
  tool_result r = run({"-a"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST_F(pipe_fixture, OffsetsCountCharactersInUtf8AndBytesInLatin1) {
  // "wrold" is at character 7 of "^naïve wrold" (byte 8).
  const std::string utf8_line = "^na\xC3\xAFve wrold\n";
  const std::string latin1_line = "^na\xEFve wrold\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-a"}, {"-a", "-i", "utf-8"}, {"-a", "--encoding=utf8"}}) {
    EXPECT_EQ(run(options, utf8_line).out, banner + "*\n& wrold 1 7: world\n\n");
  }
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-a"}, {"-a", "-i", "latin1"}})
    EXPECT_EQ(run(options, latin1_line).out, banner + "*\n& wrold 1 7: world\n\n");
  // UTF-8 read as Latin-1 when told so: bytes, and every byte from 0x80 up
  // a letter, so that the word stays whole.
  EXPECT_EQ(run({"-a", "-i", "iso-8859-1"}, utf8_line).out, banner + "*\n& wrold 1 8: world\n\n");
  EXPECT_EQ(run({"-a", "-i", "latin1"}, "\xAB" "teh\xBB \xA0" "dgo\n").out, banner + "*\n*\n\n");
  // Invalid bytes in UTF-8 text count one each and part words; they never
  // shift the offsets after them.
  tool_result r = run({"-a", "-i", "utf-8"}, "^\xFF\xC3 teh \xE2\x80 dgo\xC3\x28wrold\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, banner + "& teh 1 4: the\n& dgo 1 11: dog\n& wrold 1 16: world\n\n");
}

TEST_F(pipe_fixture, PersonalDictionaryCommandsStoreWholeWordsOrRefuseVisibly) {
  tool_result r = run({"-a"},
                      "* xyzzy \n"    // blanks around the word are not part of it
                      "&Plugh\n"      // lower case: plugh, Plugh, PLUGH
                      "@Blorp\n"      // the session only
                      "#\n"
                      "xyzzy Xyzzy plugh PLUGH Blorp BLORP blorp\n"
                      "*caf\xC3\xA9\n"  // letters outside the alphabet
                      "*abcdefghijklmnopqrstuvwxyzabcd\n"
                      "*two words\n"
                      "caf\xC3\xA9 abcdefghijklmnopqrstuvwxyzabcd two\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // "two" has no extended suggestion: "the" is two edits from a word of three
  // letters.
  EXPECT_EQ(r.out, banner + "*\n*\n*\n*\n*\n*\n# blorp 36\n\n*\n*\n# two 36\n\n");
  // USERDICT.TXT holds the two stored words, nothing cut.
  EXPECT_EQ(user_dict(), "  xyzzy  plugh  \x1A");
  EXPECT_NE(r.err.find("\"caf\xC3\xA9\" not added"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"abcdefghijklmnopqrstuvwxyzabcd\" not added"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"two words\" not added"), std::string::npos) << r.err;
  // A new session finds the stored words, not the session's.
  r = run({"-a"}, "Xyzzy plugh Blorp\n");
  EXPECT_EQ(r.out, banner + "*\n*\n# Blorp 12\n\n");
}

TEST_F(pipe_fixture, PersonalFileHoldsAnyWordWholeOneALine) {
  const std::string file = home.file("personal");
  ASSERT_TRUE(write_file(file, "quux\nnot one word\n"));
  const std::string long_word(40, 'q');
  tool_result r = run({"-a", "-p", file},
                      "*caf\xC3\xA9\n*" + long_word + "\n&Frob\nquux Quux caf\xC3\xA9 " + long_word + " frob teh\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, banner + "*\n*\n*\n*\n*\n& teh 1 61: the\n\n");
  EXPECT_EQ(read_file(file), "quux\nnot one word\ncaf\xC3\xA9\n" + long_word + "\nfrob\n");
  EXPECT_EQ(user_dict(), "  \x1A");  // USERDICT.TXT untouched
  // Read back by a new session, with the case forms; "~/" is the home.
  r = run({"-a", "-p", "~/personal"}, "Frob FROB " + long_word + "\n");
  EXPECT_EQ(r.out, banner + "*\n*\n*\n\n");
  // A file that does not exist yet is made at the first add.
  r = run({"-a", "-p", home.file("new")}, "*zork\nzork\n");
  EXPECT_EQ(r.out, banner + "*\n\n");
  EXPECT_EQ(read_file(home.file("new")), "zork\n");
  // A last line without a line end keeps its word: the add goes on a line of its own.
  ASSERT_TRUE(write_file(file, "quillhavenx"));
  r = run({"-a", "-p", file}, "*zorbexx\n");
  EXPECT_EQ(read_file(file), "quillhavenx\nzorbexx\n");
  r = run({"-a", "-p", file}, "quillhavenx zorbexx\n");
  EXPECT_EQ(r.out, banner + "*\n*\n\n");
}

TEST_F(pipe_fixture, TexModeSkipsCommandsAndTheirNameArguments) {
  const std::string tex_line =
      "\\emph{teh} \\ref{sec:intrp} \\begin{itemze} \\cite[p.~3]{knth84} \\label{fig:dgo} \\\\ \\textbf{dgo}\n";
  // Plain mode checks the command names and the labels.
  tool_result r = run({"-a"}, tex_line);
  EXPECT_NE(r.out.find("# emph"), std::string::npos) << r.out;
  // TeX mode from + on the pipe or -t: only the text words are answered.
  const std::string tex_answer = "& teh 1 6: the\n& dgo 1 89: dog\n\n";
  EXPECT_EQ(run({"-a"}, "+\n" + tex_line).out, banner + tex_answer);
  EXPECT_EQ(run({"-a", "-t"}, tex_line).out, banner + tex_answer);
  EXPECT_EQ(run({"-a", "-Ttex"}, tex_line).out, banner + tex_answer);
  // An argument running over lines; - returns to plain mode, ~ is accepted.
  r = run({"-a"}, "+\n\\cite{knth,\nlamprt} teh\n-\n~tex\n\\emph\n");
  EXPECT_EQ(r.out, banner + "\n& teh 1 8: the\n\n# emph 1\n\n");
  // A passed-over argument counts its characters, not its bytes.
  r = run({"-a", "-t"}, "\\ref{na\xC3\xAFve} \\\xC3\xA9 teh\n");
  EXPECT_EQ(r.out, banner + "& teh 1 15: the\n\n");
}

TEST_F(pipe_fixture, ListModeReadsLinesAndListsWhatThePipeFlags) {
  const std::string long_word(50, 'z');
  const std::string text = "The cat teh\n'dgo' caf\xC3\xA9 x " + long_word + "\n*cat wrold\n\\emph{teh}\n";
  tool_result r = run({"-l", "-B", "-d", "american"}, text);
  EXPECT_EQ(r.status, 0) << r.err;
  // Lines starting with a command character are text here.
  EXPECT_EQ(r.out, "teh\ndgo\n" + long_word + "\nwrold\nemph\nteh\n");
  r = run({"-l", "-t"}, text);
  EXPECT_EQ(r.out, "teh\ndgo\n" + long_word + "\nwrold\nteh\n");
  // The personal file counts.
  ASSERT_TRUE(write_file(home.file("p"), "wrold\n"));
  r = run({"-l", "-p", home.file("p")}, "wrold teh\n");
  EXPECT_EQ(r.out, "teh\n");
}

// The pipe and plain files agree on which words are passed over whole:
// every ASCII letter of a foreign word is one that the plain-file rule
// passes over, and no other.
TEST(PipeWords, ForeignWordsAreThoseThePlainFileRulePassesOver) {
  const std::vector<std::string> lines = {
      "caf\xC3\xA9 na\xC3\xAFve Zo\xC3\xAB \xC3\xA9t\xC3\xA9 plain",
      "\xE2\x80\x9C" "teh\xE2\x80\x9D don\xE2\x80\x99t cat\xE2\x80\x94" "dog \xC2\xA0" "nbsp",
      "caf\xE9 fianc\xE9" "e \xAB" "guillemets\xBB",
      "\xCE\xB1\xCE\xB2" "c \xD0\xB4\xD0\xB0" "a x\xF0\x9F\x98\x80" "y",
  };
  for (const std::string& line : lines) {
    const bool utf8 = line_is_utf8(line, line_encoding::automatic);
    for (const line_word& w : scan_line(line, utf8, nullptr))
      for (size_t i = w.start; i < w.start + w.length; ++i) {
        if (static_cast<uint8_t>(line[i]) >= 0x80 || line[i] == '\'') continue;
        const char* p = line.data() + i;
        EXPECT_EQ(w.foreign, is_passed_over_whole(line.data(), p, line.data() + line.size()))
            << line << " at " << i;
      }
  }
}

}  // namespace

// A format on the pipe: its constructs are followed from line to line, the
// offsets stay the line's own, and a word touching an entity that reads as
// a letter is passed over whole.
TEST_F(pipe_fixture, FormatsFollowTheirConstructsFromLineToLine) {
  tool_result r = run({"-a", "--mode", "markdown"}, "teh `dgo` cat\n```\ndgo\n```\nthe [dgo](xyz) teh\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, banner + "& teh 1 0: the\n*\n\n\n\n\n*\n& dgo 1 5: dog\n& teh 1 15: the\n\n");
  const std::string html = "<p title=\"teh\">caf&eacute; dgo<!-- zzz\nqqq --> cat</p>\n";
  const std::string answer = "& teh 1 10: the\n*\n& dgo 1 27: dog\n\n*\n\n";
  EXPECT_EQ(run({"-a", "-H"}, html).out, banner + answer);
  EXPECT_EQ(run({"-a", "-X"}, html).out, banner + answer);
  EXPECT_EQ(run({"-a", "-T", "html"}, html).out, banner + answer);
  EXPECT_EQ(run({"-l", "--mode", "email", "--skip-quoted"}, "Subject: teh\nX-Zzz: qqq\n\n> dgo\ncta\n-- \nzzz\n").out,
            "teh\ncta\n");
}

// The pipe's TeX mode reads TeX by the tex format's rules: math, comments
// and options are passed over too, and math runs on over the line's end.
TEST_F(pipe_fixture, TexModeReadsTexByTheFormatsRules) {
  tool_result r = run({"-a", "-t"}, "$x + dgo$ teh % zzz\n\\item[qqq] cat $a\nzzz$ dgo\n");
  EXPECT_EQ(r.out, banner + "& teh 1 10: the\n\n*\n\n& dgo 1 5: dog\n\n");
  EXPECT_EQ(run({"-a"}, "+\n\\[ zzz \\] teh\n").out, banner + "& teh 1 10: the\n\n");
}

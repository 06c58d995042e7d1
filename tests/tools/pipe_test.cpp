// orthova-list as an editor's pipe program (-a) and list program (-l) over
// a small dictionary: the version probe, the options editors send, one
// answer for every word, offsets in both encodings, the personal
// dictionary and TeX mode.
#include "dict_writer.h"
#include "text.h"
#include "program_run.h"
#include "tool_run.h"
#include "words.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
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
      // One-letter words are correct; a token mixing letters and digits is
      // skipped, as a number is.
      {"a cat x I", "*\n*\n*\n*\n"},
      {"cat9dgo 42 dgo", "& dgo 1 11: dog\n"},
      // Longer than the dictionaries hold: one # line naming all of it.
      {"cat " + long_word + " dgo", "*\n# " + long_word + " 4\n& dgo 1 205: dog\n"},
      {"abcdefghijklmnopqrstuvwxyzabcd", "# abcdefghijklmnopqrstuvwxyzabcd 0\n"},
      // Apostrophes join letters only: 'quoted' is quoted, don't is whole.
      // (-a gives the extended suggestions: "don't" is three edits from
      // "dogs", out of their reach.)
      {"'teh' don't dogs' o'", "& teh 1 1: the\n*\n& dogs 1 12: dog\n*\n"},
      // Letters from 0x80 up: without the exact-form table the word is
      // passed over whole.
      {"caf\xC3\xA9 na\xC3\xAFve \xC3\xA9t\xC3\xA9 teh", "*\n*\n*\n& teh 1 15: the\n"},
      // Signs from 0x80 up are not letters: the dash and quotes part words.
      {"cat\xE2\x80\x94teh \xE2\x80\x9C" "dgo\xE2\x80\x9D", "*\n& teh 1 4: the\n& dgo 1 9: dog\n"},
      // A typographic apostrophe between letters is the word's, which is
      // checked as if it held ' and offered with the writer's apostrophe;
      // elsewhere it parts words.
      {"don\xE2\x80\x99t \xE2\x80\x99teh dgo\xE2\x80\x99 wrold\xE2\x80\x99s",
       "*\n& teh 1 7: the\n& dgo 1 11: dog\n& wrold\xE2\x80\x99s 1 16: world\n"},
  };
  std::string input, expected = banner;
  for (const line_case& c : cases) {
    input += c.line + "\n";
    expected += c.answer + "\n";
  }
  tool_result r = run({"-a", "-i", "utf-8"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  // Latin-1, the encoding without -i: its letters are letters.
  r = run({"-a"}, "caf\xE9 fianc\xE9 teh\n");
  EXPECT_EQ(r.out, banner + "*\n*\n& teh 1 12: the\n\n");
}

TEST_F(pipe_fixture, OffsetsCountCharactersInUtf8AndBytesInLatin1) {
  // "wrold" is at character 7 of "^naïve wrold" (byte 8).
  const std::string utf8_line = "^na\xC3\xAFve wrold\n";
  const std::string latin1_line = "^na\xEFve wrold\n";
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-a", "-i", "utf-8"}, {"-a", "--encoding=utf8"}})
    EXPECT_EQ(run(options, utf8_line).out, banner + "*\n& wrold 1 7: world\n\n");
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-a"}, {"-a", "-i", "latin1"}})
    EXPECT_EQ(run(options, latin1_line).out, banner + "*\n& wrold 1 7: world\n\n");
  // Without -i the line is Latin-1 whatever its bytes, as Emacs sends it:
  // UTF-8 (or mojibake) counts bytes, and only Latin-1's letters join words
  // (the \xAF of naïve's UTF-8 is a macron sign, so "ve" is a word).
  EXPECT_EQ(run({"-a"}, utf8_line).out, banner + "*\n# ve 5\n& wrold 1 8: world\n\n");
  EXPECT_EQ(run({"-a"}, "^\xC3\x82\xC2\xA3" "5 teh\n").out, banner + "*\n*\n& teh 1 7: the\n\n");
  // Latin-1's signs part words: guillemets, the no-break space.
  EXPECT_EQ(run({"-a", "-i", "latin1"}, "\xAB" "teh\xBB \xA0" "dgo\n").out, banner + "& teh 1 1: the\n& dgo 1 7: dog\n\n");
  // Invalid bytes in UTF-8 text count one each and part words; they never
  // shift the offsets after them.
  tool_result r = run({"-a", "-i", "utf-8"}, "^\xFF\xC3 teh \xE2\x80 dgo\xC3\x28wrold\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, banner + "& teh 1 4: the\n& dgo 1 11: dog\n& wrold 1 16: world\n\n");
}

// Adds are stored whole, and nothing is ever written to standard error in
// a session (an editor reads it as part of the pipe): a word USERDICT.TXT
// cannot hold goes to PERSONAL.TXT beside it; a line that is not one word
// adds nothing.
TEST_F(pipe_fixture, PersonalDictionaryCommandsStoreWholeWordsSilently) {
  tool_result r = run({"-a", "-i", "utf-8"},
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
  EXPECT_EQ(r.err, "");
  // USERDICT.TXT holds the two words it can hold, nothing cut; the others
  // are whole in the personal list.
  EXPECT_EQ(user_dict(), "  xyzzy  plugh  \x1A");
  EXPECT_EQ(read_file(disk.file("PERSONAL.TXT")), "caf\xC3\xA9\nabcdefghijklmnopqrstuvwxyzabcd\n");
  // A new session finds the stored words, not the session's.
  r = run({"-a"}, "Xyzzy plugh Blorp abcdefghijklmnopqrstuvwxyzabcd Abcdefghijklmnopqrstuvwxyzabcd\n");
  EXPECT_EQ(r.out, banner + "*\n*\n# Blorp 12\n*\n*\n\n");
}

// USERDICT.TXT's 500 words do not bound the user's words: word 501 and
// later go to PERSONAL.TXT, known in this session and the next, in every
// mode; no add is ever refused aloud. An add that cannot be written (the
// disk gone read-only) is kept for the session, silently.
TEST_F(pipe_fixture, WordsPastFiveHundredAreKeptForGood) {
  std::string file = "  ", adds;
  auto word_n = [](int n) {
    std::string w = "zq";
    for (int i = 0; i < 3; ++i, n /= 26) w += static_cast<char>('a' + n % 26);
    return w;
  };
  for (int i = 0; i < 499; ++i) file += word_n(i) + "  ";
  ASSERT_TRUE(write_file(disk.file("USERDICT.TXT"), file + "\x1A"));
  for (int i = 499; i < 520; ++i) adds += "*" + word_n(i) + "\n";
  tool_result r = run({"-a"}, adds + word_n(499) + " " + word_n(519) + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, banner + "*\n*\n\n");
  EXPECT_NE(user_dict().find(word_n(499) + "  \x1A"), std::string::npos) << "the 500th in USERDICT.TXT";
  std::string personal;
  for (int i = 500; i < 520; ++i) personal += word_n(i) + "\n";
  EXPECT_EQ(read_file(disk.file("PERSONAL.TXT")), personal);
  r = run({"-a"}, word_n(0) + " " + word_n(510) + " " + word_n(519) + "\n");
  EXPECT_EQ(r.out, banner + "*\n*\n*\n\n");
  r = run({"-l"}, word_n(510) + " teh\n");
  EXPECT_EQ(r.out, "teh\n");
  r = run({}, word_n(510) + " teh\n");
  EXPECT_EQ(r.out, "teh\n");
  // PERSONAL.TXT cannot be written (a directory has its name).
  ASSERT_EQ(rename(disk.file("PERSONAL.TXT").c_str(), home.file("kept").c_str()), 0);
  ASSERT_EQ(mkdir(disk.file("PERSONAL.TXT").c_str(), 0755), 0);
  r = run({"-a"}, "*zqlost\nzqlost\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, banner + "*\n\n");
}

// Real sessions adding at once, as two editors do: each of two pipes adds
// 200 words, to USERDICT.TXT (and past its 500 into PERSONAL.TXT) or to a
// personal file whose last line has no line end; the next session knows
// every word, and the personal file has no empty line.
TEST_F(pipe_fixture, TwoSessionsAddingAtOnceLoseNoWord) {
  auto word_n = [](char first, int n) {
    std::string w(1, first);
    for (int i = 0; i < 3; ++i, n /= 26) w += static_cast<char>('a' + n % 26);
    return w;
  };
  std::string adds[2], all;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 300; ++i) {
      adds[k] += "*" + word_n(k ? 'q' : 'p', i) + "\n";
      all += word_n(k ? 'q' : 'p', i) + " ";
    }
  ASSERT_TRUE(write_file(home.file("a"), adds[0]));
  ASSERT_TRUE(write_file(home.file("b"), adds[1]));
  ASSERT_TRUE(write_file(home.file("personal"), "hand"));
  for (const std::string& personal : {std::string(), home.file("personal")}) {
    SCOPED_TRACE(personal);
    const std::string program = std::string("'") + ORTHOVA_LIST + "' -a" + (personal.empty() ? "" : " -p '" + personal + "'");
    tool_result r = run_tool("/bin/sh", {"-c", program + " < '" + home.file("a") + "' > /dev/null & " + program +
                                                   " < '" + home.file("b") + "' > /dev/null & wait"},
                             "", {"ORTHOVA_DRIVE_A=" + disk.path, "HOME=" + home.path});
    EXPECT_EQ(r.err, "");
    std::vector<std::string> args{"-a"};
    if (!personal.empty()) args = {"-a", "-p", personal};
    r = run(args, all + "\n");
    // Every word known: 600 "*" lines; the others name what was lost.
    std::string lost;
    size_t known = 0;
    for (size_t at = banner.size(); at < r.out.size();) {
      size_t end = r.out.find('\n', at);
      if (end == std::string::npos) end = r.out.size();
      if (r.out.compare(at, end - at, "*") == 0) ++known;
      else if (end > at) lost += r.out.substr(at, std::min<size_t>(end - at, 12)) + "; ";
      at = end + 1;
    }
    EXPECT_EQ(known, 600u) << lost << "\nUSERDICT.TXT: " << user_dict();
  }
  const std::string personal = read_file(home.file("personal"));
  EXPECT_EQ(personal.find("\n\n"), std::string::npos) << "no empty line";
  EXPECT_EQ(personal.rfind("hand\n", 0), 0u);
}

// A word of 29 letters, the most USERDICT.TXT holds, is looked up, and so
// found there; only a longer one is answered # whole.
TEST_F(pipe_fixture, AWordOfTwentyNineLettersIsLookedUpInTheUserDictionary) {
  const std::string w29 = "abcdefghijklmnopqrstuvwxyzabc", w30 = w29 + "d";
  ASSERT_TRUE(write_file(disk.file("USERDICT.TXT"), "  " + w29 + "  \x1A"));
  EXPECT_EQ(run({"-a"}, w29 + " " + w30 + "\n").out, banner + "*\n# " + w30 + " 30\n\n");
  EXPECT_EQ(run({"-l"}, w29 + " " + w30 + "\n").out, w30 + "\n");
}

TEST_F(pipe_fixture, PersonalFileHoldsAnyWordWholeOneALine) {
  const std::string file = home.file("personal");
  ASSERT_TRUE(write_file(file, "quux\nnot one word\n"));
  const std::string long_word(40, 'q');
  tool_result r = run({"-a", "-i", "utf-8", "-p", file},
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
  r = run({"-a", "-t", "-i", "utf-8"}, "\\ref{na\xC3\xAFve} \\\xC3\xA9 teh\n");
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
  // Without -i each line is UTF-8 when it is that, else Latin-1, so that a
  // word is never cut at its accented letters (this disk passes such words
  // over whole); -i latin-1 reads every line so, and cuts crèmme's UTF-8.
  const std::string mixed = "the caf\xC3\xA9 cr\xC3\xA8mme teh\ncaf\xE9 cr\xE8mme\n";
  EXPECT_EQ(run({"-l"}, mixed).out, "teh\n");
  EXPECT_EQ(run({"-l", "-i", "latin-1"}, mixed).out, "mme\nteh\n");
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
  // A macro the text defined on an earlier line is known on the later ones:
  // the keys it sets in typewriter type get no answer, the text beside them does.
  r = run({"-a", "-t"}, "\\def\\kbd#1{{\\tt#1}}\n\\kbd{zzz} teh\n");
  EXPECT_EQ(r.out, banner + "\n& teh 1 10: the\n\n");
}

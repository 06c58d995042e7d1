// The user dictionary: hashing, case forms, the file as read and as written,
// and the 500-word limit.
#include "engine_fixture.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using words = std::vector<std::string>;

TEST(UserHash, WorkedExampleAbc) {
  uint32_t h = user_hash("abc");
  EXPECT_EQ(h, 0x616263u);
  EXPECT_EQ(h % 1609, 885u);
  EXPECT_EQ(h % 1607 + 1, 783u);
  EXPECT_EQ(user_tag("abc"), 22284);
  // Whole groups of four, then the rest as a shorter big-endian number.
  EXPECT_EQ(user_hash("abcd"), 0x61626364u);
  EXPECT_EQ(user_hash("abcdef"), 0x61626364u ^ 0x6566u);
}

TEST(UserTag, ProductWrapsAndTheShiftKeepsTheSign) {
  // A long word drives h through 32-bit overflow; the tag follows the signed
  // arithmetic of the definition.
  const char* w = "zzzzzzzzzzzzzzzzzzzzzzzzzzzzz";
  int32_t h = 'z';
  for (const char* p = w; *p; ++p)
    h = static_cast<int32_t>(static_cast<uint32_t>(h) * static_cast<uint8_t>(*p)) >> 4;
  h += 29;
  EXPECT_EQ(user_tag(w), static_cast<uint16_t>(h % 65521));
}

class UserDict : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    hand_letter a{{{"am"}}, {}};
    write_hand({a}, {a});
  }
};

TEST_F(UserDict, AddedWordIsWrittenAndTakenWithItsForms) {
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(get("USERDICT.TXT"), "\x20\x20\x1A");
  EXPECT_EQ(user_count, 0);
  EXPECT_EQ(add("colour"), nullptr);
  EXPECT_EQ(spell_error, 0);
  EXPECT_EQ(get("USERDICT.TXT"), "\x20\x20" "colour\x20\x20\x1A");
  EXPECT_EQ(check("colour Colour COLOUR cOLOUR"), words{"cOLOUR"});
  // A following run loads it again.
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(user_count, 1);
  EXPECT_EQ(check("colour Colour COLOUR cOLOUR"), words{"cOLOUR"});
}

// Taking back this run's adds, newest first, leaves the file's bytes as they
// were before each, whatever the add had to do (a new 1A, two spaces before
// the word, bytes kept after the 1A); the table forgets the word. An add
// that is no longer the last thing written leaves the file all the same,
// the words added after it staying.
TEST_F(UserDict, TakingBackAnAddRestoresTheFileExactly) {
  for (const std::string& start :
       {std::string("  \x1A"), std::string("alpha\r\nbravo\r\n"), std::string("  alpha\x1A"),
        std::string("  alpha  \x1A\n")}) {
    put("USERDICT.TXT", start);
    ASSERT_EQ(init(), words{});
    EXPECT_EQ(add("colour"), nullptr);
    std::string one = get("USERDICT.TXT");
    EXPECT_EQ(add("zorp"), nullptr);
    EXPECT_EQ(spell_take_back_user_word("zorp"), take_back_result::taken_back);
    EXPECT_EQ(get("USERDICT.TXT"), one);
    EXPECT_EQ(check("zorp colour"), words{"zorp"});
    EXPECT_EQ(spell_take_back_user_word("colour"), take_back_result::taken_back);
    EXPECT_EQ(get("USERDICT.TXT"), start);
    EXPECT_EQ(check("colour"), words{"colour"});
    EXPECT_EQ(spell_take_back_user_word("colour"), take_back_result::kept) << "nothing left to take back";
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
  put("USERDICT.TXT", "  \x1A");
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(add("colour"), nullptr);
  put("USERDICT.TXT", "  colour  other  \x1A");  // another checker's add after it
  EXPECT_EQ(spell_take_back_user_word("colour"), take_back_result::taken_back);
  EXPECT_EQ(get("USERDICT.TXT"), "  other  \x1A") << "the other checker's word stays";
  EXPECT_EQ(check("colour"), words{"colour"});
  EXPECT_EQ(spell_take_back_user_word("zorp"), take_back_result::kept) << "not this run's last add";
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);

  // An add the file refused was known for this run only: taking it back
  // forgets it, and the file is as it was.
  put("USERDICT.TXT", "  \x1A");
  ASSERT_EQ(init(), words{});
  platform_fail_file_call(1);
  EXPECT_EQ(add("zorp"), nullptr);
  EXPECT_EQ(check("zorp"), words{});
  EXPECT_EQ(spell_take_back_user_word("zorp"), take_back_result::taken_back);
  EXPECT_EQ(check("zorp"), words{"zorp"});
  EXPECT_EQ(get("USERDICT.TXT"), "  \x1A");
}

TEST_F(UserDict, CaseFormsOfEachKind) {
  put("USERDICT.TXT", "  colour  Smith  NASA  McDonald  \x1A");
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(user_count, 4);
  EXPECT_EQ(check("colour Colour COLOUR Smith SMITH smith NASA Nasa nasa McDonald MCDONALD mcdonald"),
            (words{"smith", "Nasa", "nasa", "MCDONALD", "mcdonald"}));
}

TEST_F(UserDict, FileAsRead) {
  struct Case {
    const char* what;
    std::string file;
    words taken;
  } cases[] = {
      {"a word the file ends in is not taken", "zyxt", {}},
      {"a line end after it takes it", "zyxt\n", {"zyxt"}},
      {"one word a line", "one\r\ntwo\r\n", {"one", "two"}},
      {"1A where a word could begin ends the content", "one \x1A two ", {"one"}},
      {"1A right after a word only ends the word", "one\x1Atwo ", {"one", "two"}},
      {"leading apostrophes are separators", "''tis dogs' ", {"tis", "dogs'"}},
      {"35 letters: 29, then the last 5", std::string(35, 'q') + " ",
       {std::string(29, 'q'), std::string(5, 'q')}},
      {"binary junk", std::string("\x00\xff\x80\x12" "ab\x7f" "cd\x01", 10), {"ab", "cd"}},
  };
  for (const Case& c : cases) {
    put("USERDICT.TXT", c.file);
    int f = dos_open("USERDICT.TXT", dos_access_read);
    ASSERT_GE(f, 0);
    words got;
    char buf[word_buf_size];
    while (read_user_word(f, buf)) got.push_back(buf);
    dos_close(f);
    EXPECT_EQ(got, c.taken) << c.what;
  }
}

TEST_F(UserDict, FiveHundredWordsAtMost) {
  std::string file = "  ";
  auto word_n = [](int n) {
    std::string w = "w";
    for (int i = 0; i < 3; ++i, n /= 26) w += static_cast<char>('a' + n % 26);
    return w;
  };
  for (int i = 0; i < 501; ++i) file += word_n(i) + "  ";
  file += "\x1A";
  put("USERDICT.TXT", file);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(user_count, 500);
  EXPECT_EQ(check(word_n(499) + " " + word_n(500)), words{word_n(500)});
  // Full: SPELL_ADD_USER adds nothing and says so.
  EXPECT_EQ(add("extra"), nullptr);
  EXPECT_EQ(spell_error, spell_user_dict_full);
  EXPECT_EQ(get("USERDICT.TXT"), file);
  EXPECT_EQ(check("extra"), words{"extra"});
}

TEST_F(UserDict, AddingNeverOverwritesAnythingButAFinal1A) {
  // A final 1A gives way to the word; any other last byte stays, and a word
  // the file ends in is put apart by two spaces so that both stay whole.
  struct Case {
    std::string before, after;
  } cases[] = {
      {"  old  \x1A", "  old  new  \x1A"},
      {"  old\n", "  old\nnew  \x1A"},
      {"alpha\r\nbravo", "alpha\r\nbravo  new  \x1A"},
      {"  zorbex", "  zorbex  new  \x1A"},
      {"dogs'", "dogs'  new  \x1A"},
      {"x\x1A", "x  new  \x1A"},
      {"\x12\x1A", "\x12new  \x1A"},
      {"\x1A", "new  \x1A"},
      {"", "new  \x1A"},
      // A 1A that ends the words but is not the last byte (an editor's final
      // newline after it): the word goes before it, the bytes after it stay.
      {"  old  \x1A\n", "  old  new  \x1A\n"},
      {"one \x1A two ", "one new  \x1A two "},
      {"\x1A\n", "new  \x1A\n"},
      {"  old\x1A\r\n", "  old\x1A\r\nnew  \x1A"},  // a 1A right after a word ends only the word
  };
  for (const Case& c : cases) {
    put("USERDICT.TXT", c.before);
    ASSERT_EQ(init(), words{});
    EXPECT_EQ(add("new"), nullptr);
    EXPECT_EQ(spell_error, 0);
    EXPECT_EQ(get("USERDICT.TXT"), c.after) << c.before;
    EXPECT_EQ(check("new"), words{});
    // The next run reads the word.
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    ASSERT_EQ(init(), words{});
    EXPECT_EQ(check("new"), words{}) << c.before;
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
}

// More after the words' ending 1A than an add moves on behind the new
// word: nothing is written, and the add says so.
TEST_F(UserDict, AnAddThatWouldMoveTooMuchAfterTheEnding1AWritesNothing) {
  std::string big = "  old  \x1A" + std::string(5000, '\n');
  put("USERDICT.TXT", big);
  ASSERT_EQ(init(), words{});
  add("new");
  EXPECT_EQ(spell_error, spell_short_write);
  EXPECT_EQ(get("USERDICT.TXT"), big);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
}

TEST_F(UserDict, RangeWithoutAWordGivesOneNodeAndWritesNothing) {
  ASSERT_EQ(init(), words{});
  for (std::string text : {"a", "x - 9", "'"}) {
    char* first = text.data();
    list_node* r = spell_cmd(SPELL_ADD_USER, first, first + text.size() - 1, 0);
    ASSERT_NE(r, nullptr) << text;
    EXPECT_EQ(r->link, nullptr);
    EXPECT_EQ(r->value, first + text.size() - 1);
    free_list(r);
  }
  EXPECT_EQ(get("USERDICT.TXT"), "\x20\x20\x1A");
  EXPECT_EQ(user_count, 0);
}

TEST_F(UserDict, AddTakesTheRangesFirstWordAndCountsRepeats) {
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(add("  zorp, blah"), nullptr);
  EXPECT_EQ(add("zorp"), nullptr);
  EXPECT_EQ(user_count, 2);
  EXPECT_EQ(get("USERDICT.TXT"), "  zorp  zorp  \x1A");
  EXPECT_EQ(check("zorp blah"), words{"blah"});
}

// A word beginning with an apostrophe gets its case forms from its first
// letter on; the check pass asks the user dictionary only for such words.
// Reading the file back drops the leading apostrophe, so a later run knows
// the word without it.
TEST_F(UserDict, WordBeginningWithAnApostrophe) {
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(check("'tis"), words{"'tis"});
  EXPECT_EQ(add("'tis"), nullptr);
  EXPECT_EQ(get("USERDICT.TXT"), "  'tis  \x1A");
  EXPECT_EQ(check("'tis 'Tis 'TIS tis 'tIS"), (words{"tis", "'tIS"}));
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(check("'tis tis Tis"), words{"'tis"});
}

TEST_F(UserDict, AddWhenTheFileCannotBeWritten) {
  ASSERT_EQ(init(), words{});
  // The open for writing fails: error 1, nothing written, the word still
  // counts for this run.
  platform_fail_file_call(1);
  EXPECT_EQ(add("zorp"), nullptr);
  EXPECT_EQ(spell_error, spell_open_failed);
  EXPECT_EQ(get("USERDICT.TXT"), "\x20\x20\x1A");
  EXPECT_EQ(check("zorp"), words{});
  // Every later file call of an add failing in turn: never more than a short
  // write, and the word is taken.
  for (long n = 2; n <= 6; ++n) {
    put("USERDICT.TXT", "  \x1A");
    platform_fail_file_call(n);
    EXPECT_EQ(add("blah"), nullptr);
    platform_fail_file_call(0);
    EXPECT_TRUE(spell_error == spell_short_write || spell_error == 0) << n;
    std::string file = get("USERDICT.TXT");
    EXPECT_EQ(file.substr(0, 2), "  ") << n;
  }
}

// The words of USERDICT.TXT as a load reads them.
words file_words(const std::string& path) {
  words got;
  int f = dos_open(path.c_str(), dos_access_read);
  if (f < 0) return got;
  char buf[word_buf_size];
  while (read_user_word(f, buf)) got.push_back(buf);
  dos_close(f);
  return got;
}

// Two adds killed at each of their file calls in turn, each run followed by
// a normal add: every word added before the kill is whole, and nothing
// else is in the file.
TEST_F(UserDict, AnAddKilledAtAnyPointLeavesEveryEarlierWordWhole) {
  for (const std::string& start : {std::string("  alpha  \x1A"), std::string("alpha\r\nbravo\r\n")}) {
    bool finished = false;
    for (long n = 1; !finished && n < 200; ++n) {
      put("USERDICT.TXT", start);
      ASSERT_EQ(init(), words{});
      pid_t child = fork();
      if (child == 0) {
        platform_kill_at_file_call(n);
        add("zorbex");
        add("quux");
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      finished = WIFEXITED(status);
      words got = file_words("USERDICT.TXT");
      EXPECT_TRUE(got.size() >= 1 && got[0] == "alpha") << n;
      words expected = start[0] == ' ' ? words{"alpha"} : words{"alpha", "bravo"};
      words both = expected;
      both.push_back("zorbex");
      words all = both;
      all.push_back("quux");
      EXPECT_TRUE(got == expected || got == both || got == all) << n << ": " << get("USERDICT.TXT");
      if (finished) {
        EXPECT_EQ(got, all);
      }
      // The next run's add finds the file as the kill left it.
      spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
      ASSERT_EQ(init(), words{});
      EXPECT_EQ(add("delta"), nullptr);
      words after = file_words("USERDICT.TXT");
      got.push_back("delta");
      EXPECT_EQ(after, got) << n;
      spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    }
    EXPECT_TRUE(finished);
  }
}

TEST_F(UserDict, IsCreatedOnlyWhereNothingHasItsName) {
  // A dangling link is not followed to create a file somewhere else, and the
  // start fails instead of losing anything.
  temp_dir elsewhere;
  ASSERT_EQ(symlink(elsewhere.file("words").c_str(), (disk.path + "/USERDICT.TXT").c_str()), 0);
  EXPECT_EQ(init(), words{"USERDICT.TXT"});
  EXPECT_FALSE(file_exists(elsewhere.file("words")));
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
}

}  // namespace

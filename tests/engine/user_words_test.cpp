// The user's words when programs meet: adds under the file's lock (real
// processes racing, held at the worst moment by the platform's fault
// injection), the personal list beyond USERDICT.TXT's 500 words, and taking
// the last add back.
#include "engine_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using words = std::vector<std::string>;

std::string word_n(char first, int n) {
  std::string w(1, first);
  for (int i = 0; i < 3; ++i, n /= 26) w += static_cast<char>('a' + n % 26);
  return w;
}

// The 1-based number of the first traced file call that starts with call.
long call_number(const std::string& trace, const std::string& call) {
  long n = 0;
  for (size_t at = 0; at < trace.size();) {
    size_t end = trace.find('\n', at);
    ++n;
    if (trace.compare(at, call.size(), call) == 0) return n;
    at = end + 1;
  }
  return 0;
}

words lines_of(const std::string& text) {
  words out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

words user_dict_words(const std::string& text) {
  words out;
  std::string w;
  for (char c : text) {
    if (c == 0x1A && w.empty()) break;
    if (std::isalpha(static_cast<unsigned char>(c)) || (c == '\'' && !w.empty())) {
      w += c;
    } else {
      if (!w.empty()) out.push_back(w);
      w.clear();
    }
  }
  return out;
}

class UserWords : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    hand_letter a{{{"am"}}, {}};
    write_hand({a}, {a});
  }

  // Another program adds word: a process of its own, with its own session
  // over the same files.
  void another_program_adds(const char* word) {
    pid_t other = fork();
    if (other == 0) {
      spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
      if (!init().empty() || add(word) != nullptr || spell_error != spell_ok) _exit(1);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // Two processes, each adding 200 words with add: the first is held
  // (SIGSTOP) at the write of its first add, after it found the file's end;
  // the second starts then. With the lock the second stops as it finds the
  // file locked, and the first goes on; without it the second writes all
  // its words at the end the first already found. Then both run freely
  // to the end, racing for the lock. Returns each process's exit status.
  void race(const std::string& file, const std::string& start, void (*add_word)(const std::string&)) {
    put(file, start);
    ASSERT_EQ(init(), words{});
    // Where the first add writes: counted on a probe add, undone after.
    platform_trace_file_calls(true);
    add_word("probe");
    const long write_call = call_number(platform_file_call_trace(), "write");
    platform_trace_file_calls(false);
    ASSERT_GT(write_call, 0);
    put(file, start);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    ASSERT_EQ(init(), words{});

    auto adder = [&](char first, bool held_at_write, bool stop_when_waiting) {
      pid_t pid = fork();
      if (pid == 0) {
        if (held_at_write) platform_stop_at_file_call(write_call);
        platform_stop_at_busy_lock(stop_when_waiting);
        for (int i = 0; i < 200; ++i) add_word(word_n(first, i));
        _exit(spell_error == spell_ok ? 0 : 10 + spell_error);
      }
      return pid;
    };
    pid_t first = adder('p', true, false);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "held at its first write";
    pid_t second = adder('q', false, true);
    int second_status = 0;
    ASSERT_EQ(waitpid(second, &second_status, WUNTRACED), second);
    const bool second_waited = WIFSTOPPED(second_status);
    kill(first, SIGCONT);
    if (second_waited) kill(second, SIGCONT);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (second_waited) {
      ASSERT_EQ(waitpid(second, &second_status, 0), second);
    }
    EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 0) << second_status;
    EXPECT_TRUE(second_waited) << "the second add did not wait for the first one's lock";
  }
};

words all_raced(const words& before) {
  words want = before;
  for (char first : {'p', 'q'})
    for (int i = 0; i < 200; ++i) want.push_back(word_n(first, i));
  std::sort(want.begin(), want.end());
  return want;
}

void add_through_engine(const std::string& w) {
  std::string text = w;
  free_list(spell_cmd(SPELL_ADD_USER, text.data(), text.data() + text.size() - 1, 0));
}

void add_word_line(const std::string& w) { spell_append_word_line("WORDS.TXT", w.data(), w.size()); }

TEST_F(UserWords, TwoProgramsAddingToUserDictAtOnceLoseNothing) {
  race("USERDICT.TXT", "  alpha", add_through_engine);
  const std::string file = get("USERDICT.TXT");
  words got = user_dict_words(file);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, all_raced({"alpha"}));
  EXPECT_EQ(std::count(file.begin(), file.end(), '\x1A'), 1) << "one end mark, at the end";
  EXPECT_EQ(file.substr(file.size() - 3), "  \x1A");
  // The next run knows all 401.
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(user_count, 401);
  EXPECT_EQ(check(word_n('p', 0) + " " + word_n('q', 199) + " " + word_n('p', 123)), words{});
}

// A personal file (orthova-list -p) whose last line has no line end: it is
// ended once, and no word joins another or leaves an empty line.
TEST_F(UserWords, TwoProgramsAppendingToAWordFileAtOnceLoseNothing) {
  race("WORDS.TXT", "hand", add_word_line);
  words got = lines_of(get("WORDS.TXT"));
  EXPECT_EQ(std::count(got.begin(), got.end(), std::string()), 0) << "no empty line";
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, all_raced({"hand"}));
}

TEST_F(UserWords, WordLineFilesAsWrittenAndRead) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", "zorp\n"},
      {"hand", "hand\nzorp\n"},
      {"one\r\ntwo\r\n", "one\r\ntwo\r\nzorp\n"},
  };
  for (const Case& c : cases) {
    put("WORDS.TXT", c.before);
    EXPECT_EQ(spell_append_word_line("WORDS.TXT", "zorp", 4), spell_ok);
    EXPECT_EQ(get("WORDS.TXT"), c.after) << c.before;
  }
  std::remove(disk.file("WORDS.TXT").c_str());
  EXPECT_EQ(spell_append_word_line("WORDS.TXT", "new", 3), spell_ok) << "made when absent";
  EXPECT_EQ(get("WORDS.TXT"), "new\n");
  // A failed open (the disk gone) writes nothing and says so.
  platform_fail_file_call(1);
  EXPECT_EQ(spell_append_word_line("WORDS.TXT", "lost", 4), spell_open_failed);
  EXPECT_EQ(get("WORDS.TXT"), "new\n");
  // A disk that fills up in the middle of the word: no piece of it stays.
  platform_trace_file_calls(true);
  spell_append_word_line("WORDS.TXT", "probe", 5);
  const long write_call = call_number(platform_file_call_trace(), "write");
  platform_trace_file_calls(false);
  put("WORDS.TXT", "new\n");
  platform_inject_file_fault(write_call, dos_error_disk_full, 2);
  EXPECT_EQ(spell_append_word_line("WORDS.TXT", "lost", 4), spell_short_write);
  EXPECT_EQ(get("WORDS.TXT"), "new\n");
}

// 500 words fill USERDICT.TXT. With the personal list chosen, more go to
// PERSONAL.TXT, known in every case form at once and in later runs; the
// data-disk document's rule (nothing added, spell_user_dict_full) holds
// without it.
TEST_F(UserWords, WordsBeyondFiveHundredGoToThePersonalList) {
  std::string file = "  ";
  for (int i = 0; i < 500; ++i) file += word_n('w', i) + "  ";
  file += "\x1A";
  put("USERDICT.TXT", file);
  spell_use_personal_list(true);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(add("extra"), nullptr);
  EXPECT_EQ(spell_error, spell_ok);
  EXPECT_EQ(add("Smithers"), nullptr);
  EXPECT_EQ(get("USERDICT.TXT"), file) << "USERDICT.TXT keeps its 500";
  EXPECT_EQ(get("PERSONAL.TXT"), "extra\nSmithers\n");
  const std::string long_word(40, 'z');
  const std::string accented = "caf\xC3\xA9";
  EXPECT_EQ(spell_add_personal(long_word.data(), long_word.size()), spell_ok);
  EXPECT_EQ(spell_add_personal(accented.data(), accented.size()), spell_ok);
  EXPECT_TRUE(spell_personal_accepts(long_word.data(), long_word.size()));
  const words misses{"eXTRA", "smithers"};
  EXPECT_EQ(check("extra Extra EXTRA eXTRA Smithers SMITHERS smithers"), misses);
  EXPECT_EQ(check("extra eXTRA", SPELL_CHECK_FAST), words{"eXTRA"});
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(check("extra Extra EXTRA eXTRA Smithers SMITHERS smithers"), misses);
  EXPECT_TRUE(spell_personal_accepts(accented.data(), accented.size()));
  EXPECT_TRUE(spell_personal_accepts(long_word.data(), long_word.size()));
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);

  // The data-disk document: neither read nor written.
  spell_use_personal_list(false);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(check("extra"), words{"extra"});
  EXPECT_EQ(add("more"), nullptr);
  EXPECT_EQ(spell_error, spell_user_dict_full);
  EXPECT_EQ(spell_add_personal("more", 4), spell_open_failed);
  EXPECT_EQ(get("PERSONAL.TXT"), "extra\nSmithers\n" + long_word + "\n" + accented + "\n");
}

TEST_F(UserWords, PersonalListAsRead) {
  put("PERSONAL.TXT", "one\r\ntwo  \n\nthree four\nfive");
  spell_use_personal_list(true);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(check("one two five three four"), (words{"three", "four"}));
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  // A list that is there but cannot be read fails the start, naming it.
  platform_trace_file_calls(true);
  ASSERT_EQ(init(), words{});
  const long read_call = call_number(platform_file_call_trace(), "read PERSONAL.TXT");
  platform_trace_file_calls(false);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  ASSERT_GT(read_call, 0);
  platform_fail_file_call(read_call);
  EXPECT_EQ(init(), words{"PERSONAL.TXT"});
}

// Taking the last add back: the file exactly as before when nothing came
// after the add; otherwise only the word and its separator leave, and every
// other byte, another program's later add included, stays.
TEST_F(UserWords, TakingTheLastAddBackRestoresTheFile) {
  for (const std::string& before : {std::string("  \x1A"), std::string("  old"), std::string("  old  \x1A\n"),
                                    std::string(""), std::string("alpha\r\nbravo\r\n")}) {
    put("USERDICT.TXT", before);
    ASSERT_EQ(init(), words{});
    const int16_t count = user_count;
    EXPECT_EQ(add("zorp"), nullptr);
    EXPECT_EQ(add("Blah"), nullptr);
    EXPECT_TRUE(spell_take_back_last_add());
    EXPECT_EQ(spell_error, spell_ok);
    EXPECT_EQ(check("zorp Blah BLAH"), (words{"Blah", "BLAH"}));
    EXPECT_TRUE(spell_take_back_last_add());
    EXPECT_EQ(get("USERDICT.TXT"), before);
    EXPECT_EQ(check("zorp"), words{"zorp"});
    EXPECT_EQ(user_count, count);
    EXPECT_FALSE(spell_take_back_last_add()) << "nothing left to take back";
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
}

TEST_F(UserWords, TakingBackLeavesOtherProgramsWordsAndOtherWordsAlone) {
  put("USERDICT.TXT", "  Smith  zorp  \x1A");
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(add("colour"), nullptr);
  EXPECT_EQ(add("zorp"), nullptr);
  // Another program adds after both.
  another_program_adds("other");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(spell_take_back_last_add());
  EXPECT_EQ(get("USERDICT.TXT"), "  Smith  zorp  colour  other  \x1A");
  EXPECT_EQ(check("zorp colour Smith SMITH smith"), words{"smith"}) << "zorp is held by the file's own word";
  EXPECT_TRUE(spell_take_back_last_add());
  EXPECT_EQ(get("USERDICT.TXT"), "  Smith  zorp  other  \x1A");
  EXPECT_EQ(check("colour Colour Smith SMITH"), (words{"colour", "Colour"}));
  // The file changed under the add's place (a hand edit before it): the
  // word is found where it now is.
  EXPECT_EQ(add("quux"), nullptr);
  put("USERDICT.TXT", "  zorp  other  quux  \x1A");
  EXPECT_TRUE(spell_take_back_last_add());
  EXPECT_EQ(get("USERDICT.TXT"), "  zorp  other  \x1A");
}

TEST_F(UserWords, TakingBackAPersonalListAdd) {
  std::string file = "  ";
  for (int i = 0; i < 500; ++i) file += word_n('w', i) + "  ";
  put("USERDICT.TXT", file + "\x1A");
  put("PERSONAL.TXT", "hand");
  spell_use_personal_list(true);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(add("extra"), nullptr);
  EXPECT_EQ(add("more"), nullptr);
  EXPECT_EQ(get("PERSONAL.TXT"), "hand\nextra\nmore\n");
  EXPECT_TRUE(spell_take_back_last_add());
  EXPECT_TRUE(spell_take_back_last_add());
  EXPECT_EQ(get("PERSONAL.TXT"), "hand");
  EXPECT_EQ(check("hand extra more"), (words{"extra", "more"}));
}

// An add whose write failed is known for the run only: taking it back
// changes no file.
TEST_F(UserWords, TakingBackAnAddThatWasNotWritten) {
  ASSERT_EQ(init(), words{});
  platform_fail_file_call(1);
  EXPECT_EQ(add("zorp"), nullptr);
  EXPECT_EQ(spell_error, spell_open_failed);
  EXPECT_TRUE(spell_take_back_last_add());
  EXPECT_EQ(spell_error, spell_ok);
  EXPECT_EQ(get("USERDICT.TXT"), "  \x1A");
  EXPECT_EQ(check("zorp"), words{"zorp"});
}

}  // namespace

namespace {

// Another program filled USERDICT.TXT to 500 words after this one loaded
// it: an add finds that out under the lock and writes no 501st word, which
// no load would read. The data-disk document's add says the dictionary is
// full (the word known for this run); with the personal list the word goes
// there.
TEST_F(UserWords, AFileFilledByAnotherProgramTakesNoMoreWords) {
  std::string file = "  ";
  for (int i = 0; i < 499; ++i) file += word_n('w', i) + "  ";
  for (bool personal : {false, true}) {
    SCOPED_TRACE(personal);
    put("USERDICT.TXT", file + "\x1A");
    spell_use_personal_list(personal);
    ASSERT_EQ(init(), words{});
    another_program_adds("other");
    if (HasFatalFailure()) return;
    const std::string full = get("USERDICT.TXT");
    EXPECT_EQ(add("zorp"), nullptr);
    EXPECT_EQ(spell_error, personal ? spell_ok : spell_user_dict_full);
    EXPECT_EQ(get("USERDICT.TXT"), full);
    EXPECT_EQ(check("zorp"), words{});
    if (personal) {
      EXPECT_EQ(get("PERSONAL.TXT"), "zorp\n");
    }
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
}

}  // namespace

// The command dispatch, and commands given outside SPELL_INIT .. SPELL_TERM.
#include "engine_fixture.h"

namespace {

using words = std::vector<std::string>;

class Dispatch : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    write_dicts({"the"}, {"cat"});
  }
  std::string text = "teh cat";
  char* first() { return text.data(); }
  char* last() { return text.data() + text.size() - 1; }
};

TEST_F(Dispatch, UnusedCodesReturnNullAndClearTheError) {
  ASSERT_EQ(init(), words{});
  for (int16_t code : {0, 5, 6, 7, 8, 11, 12, -1, -32768, 32767}) {
    spell_error = spell_close_failed;
    EXPECT_EQ(spell_cmd(code, first(), last(), 20), nullptr) << code;
    EXPECT_EQ(spell_error, 0) << code;
  }
}

TEST_F(Dispatch, CommandsBeforeInitAndAfterTermDoNothing) {
  for (int round = 0; round < 2; ++round) {
    for (int16_t code : {SPELL_CHECK, SPELL_SUGGEST, SPELL_CHECK_FAST, SPELL_ADD_USER, SPELL_TERM}) {
      long calls = platform_file_calls();
      EXPECT_EQ(spell_cmd(code, first(), last(), 20), nullptr) << code;
      EXPECT_EQ(spell_error, 0) << code;
      EXPECT_EQ(platform_file_calls(), calls) << code;
    }
    ASSERT_EQ(init(), words{});
    EXPECT_EQ(check(text), words{"teh"});
    EXPECT_EQ(spell_cmd(SPELL_TERM, nullptr, nullptr, 0), nullptr);
  }
}

TEST_F(Dispatch, SecondInitStartsAfresh) {
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(add("teh"), nullptr);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(check(text), words{});  // the added word was written and is loaded again
  EXPECT_EQ(user_count, 1);
}

TEST_F(Dispatch, AfterAFailedInitWhatLoadedIsUsed) {
  std::remove(disk.file("FASTDICT.IDX").c_str());
  ASSERT_EQ(init(), words{"FASTDICT.HUF"});
  EXPECT_EQ(check("the cat teh"), (words{"the", "teh"}));
  EXPECT_EQ(check("the cat teh", SPELL_CHECK_FAST), (words{"the", "cat", "teh"}));
}

// With the heap exhausted a failing step cannot be listed; SPELL_INIT must
// still not look like a success. From allocation k on everything fails, so
// each step in turn is the first to meet the empty heap.
TEST_F(Dispatch, InitOnAnExhaustedHeapNeverLooksLikeSuccess) {
  long total = 0;
  {
    long before = heap_alloc_calls();
    ASSERT_EQ(init(), words{});
    total = heap_alloc_calls() - before;
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
  ASSERT_GT(total, 1);
  for (long k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    heap_fail_from(k);
    list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
    heap_fail_from(0);
    EXPECT_TRUE(failed != nullptr || spell_error != spell_ok);
    free_list(failed);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
}

}  // namespace

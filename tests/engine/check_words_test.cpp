// spell_check_words: the lookups of text's words from every way in but the
// data-disk document, one pass over all of them, and what a failed pass
// leaves.
#include "engine_fixture.h"

#include <cstdio>
#include <memory>

namespace {

using words = std::vector<std::string>;

class CheckWords : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    write_dicts({"the", "cat", "and"}, {"Paris", "sat", "don't", "on"});
    put("USERDICT.TXT", "  McCarthy  \x1A");
    ASSERT_EQ(init(), words{});
  }
  // The verdicts for ws, and the pass's result in *error.
  std::vector<bool> judge(const words& ws, int16_t* error = nullptr, spell_range_check check = nullptr) {
    std::vector<const char*> p;
    std::vector<size_t> n;
    for (const std::string& w : ws) {
      p.push_back(w.data());
      n.push_back(w.size());
    }
    std::unique_ptr<bool[]> accepted(new bool[ws.size() + 1]);
    const int16_t e = spell_check_words(p.data(), n.data(), ws.size(), accepted.get(), check);
    if (error) *error = e;
    return std::vector<bool>(accepted.get(), accepted.get() + ws.size());
  }
};

int checks = 0;
list_node* counting_check(char* first, char* last) {
  ++checks;
  return spell_cmd(SPELL_CHECK, first, last, 0);
}

TEST_F(CheckWords, EachWordByItsPath) {
  const words ws = {"the",  "The",  "teh",      "x",        "PARIS",   "paris",  "don't",
                    "McCarthy", "MCCARTHY", "Mccarthy", "caf\xC3\xA9", std::string(30, 'a'), "sat", "sta"};
  const std::vector<bool> expected = {true,  true,  false, true, true, false, true,
                                      true,  false, false, true, false, true, false};
  int16_t error = -1;
  checks = 0;
  EXPECT_EQ(judge(ws, &error, counting_check), expected);
  EXPECT_EQ(error, spell_ok);
  EXPECT_EQ(checks, 1) << "one pass for all the words";
  // No word to look up in the dictionaries: no pass.
  checks = 0;
  EXPECT_EQ(judge({"a", "na\xC3\xAFve"}, &error, counting_check), (std::vector<bool>{true, true}));
  EXPECT_EQ(checks, 0);
}

TEST_F(CheckWords, AFailedPassIsReported) {
  ASSERT_EQ(std::remove(disk.file("MAINDICT.HUF").c_str()), 0);
  int16_t error = spell_ok;
  judge({"the", "sat"}, &error);
  EXPECT_EQ(error, spell_open_failed);
  EXPECT_EQ(spell_error, spell_open_failed);
}

}  // namespace

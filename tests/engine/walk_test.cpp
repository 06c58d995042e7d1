// spell_walk: a loaded dictionary's words in order, their case forms, and
// the entries a lookup decides on, against the lookups themselves.
#include "engine_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace {

using words = std::vector<std::string>;

struct walked {
  std::string text;
  uint8_t form;
  bool decides;
  bool operator==(const walked&) const = default;
};

void collect(void* context, const walk_word& w) {
  EXPECT_EQ(static_cast<size_t>(w.length), std::strlen(w.text));
  static_cast<std::vector<walked>*>(context)->push_back({w.text, w.form, w.decides});
}

std::vector<walked> walk(int16_t dictionary, int16_t* result = nullptr) {
  std::vector<walked> out;
  int16_t r = spell_walk(dictionary, collect, &out);
  EXPECT_EQ(spell_error, r);
  if (result) *result = r;
  return out;
}

std::string lower(std::string w) {
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w;
}

// The three regular case forms of a word.
words case_forms(const std::string& w) {
  std::string cap = lower(w), caps = lower(w);
  cap[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[0])));
  for (char& c : caps) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {lower(w), cap, caps};
}

// What the walk says the dictionary accepts, for a regular-case word.
bool walk_accepts(const std::vector<walked>& entries, const std::string& text) {
  for (const walked& e : entries)
    if (e.decides && lower(e.text) == lower(text)) return form_accepts(e.form, text.c_str());
  return false;
}

TEST(FormAccepts, TheCaseRuleOfEachForm) {
  struct Case {
    uint8_t form;
    const char* text;
    bool accepts;
  } cases[] = {
      {form_any_case, "the", true},     {form_any_case, "The", true},     {form_any_case, "THE", true},
      {form_capitalised, "paris", false}, {form_capitalised, "Paris", true}, {form_capitalised, "PARIS", true},
      {form_capitals, "nasa", false},   {form_capitals, "Nasa", false},   {form_capitals, "NASA", true},
  };
  for (const Case& c : cases) EXPECT_EQ(form_accepts(c.form, c.text), c.accepts) << int{c.form} << " " << c.text;
}

TEST_F(EngineTest, WalksBothDictionariesInOrderWithTheirForms) {
  write_dicts({"Ann", "dog", "the"}, {"ability", "able", "Boston", "NASA", "o'clock", "zoo", "zoology"}, 64);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(walk(walk_fast), (std::vector<walked>{
                                 {"Ann", form_capitalised, true}, {"dog", form_any_case, true}, {"the", form_any_case, true}}));
  std::vector<walked> main = walk(walk_main);
  words texts;
  for (const walked& w : main) {
    texts.push_back(w.text);
    EXPECT_TRUE(w.decides) << w.text;
  }
  EXPECT_EQ(texts, (words{"ability", "able", "Boston", "NASA", "o'clock", "zoo", "zoology"}));
  EXPECT_EQ(main[3].form, form_capitals);
  EXPECT_EQ(walk(7), std::vector<walked>{});
}

TEST_F(EngineTest, NothingIsWalkedWithoutADictionary) {
  EXPECT_EQ(walk(walk_main), std::vector<walked>{});  // before SPELL_INIT
  write_dicts({"the"}, {"zoo"});
  put("MAINDICT.IDX", "");  // the main dictionary does not load
  EXPECT_EQ(init(), words{"MAINDICT.HUF"});
  EXPECT_EQ(walk(walk_main), std::vector<walked>{});
  EXPECT_EQ(walk(walk_fast).size(), 1u);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  EXPECT_EQ(walk(walk_fast), std::vector<walked>{});
}

// Blocks a writer would never make: words out of order, two entries equal
// but for case, words in a block no lookup chooses for them, and c's words
// (c has no slot of its own) among b's. Whatever the walk says decides must
// be exactly what the lookups answer, for every case form of every word and
// for near misses.
TEST_F(EngineTest, DecidingEntriesAgreeWithTheLookups) {
  hand_letter a{{{"am", "an", "ad", "an", "ax"}, {"bed"}}, {}};
  hand_letter b{{{"bad", "bag", "cat"}, {"bat", "bad", "bed", "bee"}}, {{"bet", "bid", "azz", "bit"}, {"big", "bog", "bid"}}};
  hand_letter d{{{"dog", "do", "dot", "doe"}}, {}};
  write_hand({a}, {a, b, {}, d});
  ASSERT_EQ(init(), words{});
  // The hand tree has no capitals: every stored word is lower case, and the
  // probes try each case form of each.
  std::vector<walked> main = walk(walk_main);
  ASSERT_FALSE(main.empty());
  std::map<std::string, int> deciding;
  words probes;
  for (const walked& e : main) {
    if (e.decides) ++deciding[lower(e.text)];
    for (const std::string& f : case_forms(e.text)) probes.push_back(f);
    probes.push_back(e.text + "s");
    probes.push_back(e.text.substr(0, e.text.size() - 1) + "z");
  }
  for (const auto& [word, count] : deciding) EXPECT_EQ(count, 1) << word;
  // Some entries here cannot decide: the second "an", "ad" after "an" of
  // its length, "bad" again, "azz" in b's blocks, "bid" again.
  EXPECT_LT(deciding.size(), main.size());
  for (const std::string& p : probes) {
    letter_slot* slot = slot_for(main_index, p.c_str());
    if (slot) slot->handle = dos_open("MAINDICT.HUF", dos_access_read);
    bool looked_up = lookup_word(huff_tree, slot, p.c_str());
    if (slot) dos_close(slot->handle);
    EXPECT_EQ(walk_accepts(main, p), looked_up) << p;
  }
}

TEST_F(EngineTest, CaseFormsDecideAsTheCheckPassDoes) {
  write_dicts({"the"}, {"Paris", "NASA", "bed", "zoo", "McDonald"});
  ASSERT_EQ(init(), words{});
  std::vector<walked> main = walk(walk_main);
  words text;
  for (const char* w : {"Paris", "NASA", "bed", "zoo", "McDonald"})
    for (const std::string& f : case_forms(w)) text.push_back(f);
  std::string joined;
  for (const std::string& w : text) joined += w + " ";
  words misses = check(joined);
  for (const std::string& w : text) {
    bool listed = std::find(misses.begin(), misses.end(), w) != misses.end();
    EXPECT_EQ(walk_accepts(main, w), !listed) << w;
  }
}

TEST_F(EngineTest, AnUnreadableBlockIsReportedAndTheWalkGoesOn) {
  write_dicts({"the"}, {"ability", "able", "bed", "zoo"}, 16);
  ASSERT_EQ(init(), words{});
  size_t all = walk(walk_main).size();
  // The open, then a seek and a read per block: fail the first block's read.
  platform_fail_file_call(3);
  int16_t result;
  std::vector<walked> some = walk(walk_main, &result);
  EXPECT_EQ(result, spell_short_read);
  EXPECT_GT(some.size(), 0u);
  EXPECT_LT(some.size(), all);
  platform_fail_file_call(1);
  EXPECT_EQ(walk(walk_main, &result), std::vector<walked>{});
  EXPECT_EQ(result, spell_open_failed);
  EXPECT_EQ(walk(walk_main, &result).size(), all);
  EXPECT_EQ(result, spell_ok);
}

}  // namespace

// The exact-form table (EXACTFRM.BIN): lookups in every case form, the
// refusal of a damaged or another disk's table, and what the suggesters
// offer from it.
#include "engine_fixture.h"
#include "exact_forms.h"
#include "extended_cmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using words = std::vector<std::string>;

const words table_words = {"McCarthy", "O'Connor", "PhD", "Z\xc3\xbcrich", "caf\xc3\xa9", "iPhone", "na\xc3\xafve"};

class ExactForms : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    write_dicts({"the", "and"}, {"the", "and", "cafe", "naive", "Zurich", "phone", "cart"}, 2048);
  }
  void TearDown() override {
    EngineTest::TearDown();
    spell_choose_suggester(suggester::classic);
    spell_use_exact_forms(true);
  }
  uint32_t this_disk() { return exact_disk_check(get("MAINDICT.IDX"), get("HUFFTREE.BIN")); }
  void put_table(const std::vector<uint8_t>& bytes) { put(exact_form_file, std::string(bytes.begin(), bytes.end())); }
  void put_table(const words& list) { put_table(encode_exact_forms(list, this_disk())); }
};

bool accepts(const std::string& w) { return spell_exact_accepts(w.data(), w.size()); }

words ask(int16_t code, const char* text, int count = 10) {
  char field[31] = {};
  std::strncpy(field, text, 30);
  list_node* list = spell_cmd(code, field, field + std::strlen(field) - 1, static_cast<int16_t>(count));
  words out;
  for (list_node* s = list; s != nullptr; s = s->link) out.emplace_back(s->value);
  free_list_texts(list);
  return out;
}

TEST_F(ExactForms, AcceptsAStoredFormItsCapitalsAndItsPossessive) {
  put_table(table_words);
  EXPECT_FALSE(accepts("McCarthy"));  // before SPELL_INIT
  ASSERT_EQ(init(), words{});
  ASSERT_TRUE(spell_exact_available());
  struct fixture {
    const char* word;
    bool accepted;
  };
  const fixture cases[] = {
      {"McCarthy", true},          {"MCCARTHY", true},           {"mccarthy", false},
      {"Mccarthy", false},         {"McCARTHY", false},          {"McCarthy's", true},
      {"McCarthy\xe2\x80\x99s", true}, {"MCCARTHY'S", true},     {"McCarthy'S", false},
      {"McCarthys", false},        {"iPhone", true},             {"IPHONE", true},
      {"Iphone", false},           {"iphone", false},            {"PhD", true},
      {"PHD", true},               {"phd", false},               {"PhD's", true},
      {"O'Connor", true},          {"O\xe2\x80\x99" "Connor", true}, {"O'CONNOR", true},
      {"O'connor", false},
      // Stored without a capital: capitalised too, as dictionary words are.
      {"caf\xc3\xa9", true},       {"Caf\xc3\xa9", true},        {"CAF\xc3\x89", true},
      {"CAF\xc3\xa9", false},      {"caf\xc3\x89", false},       {"caf\xc3\xa9's", true},
      {"CAF\xc3\x89'S", true},     {"na\xc3\xafve", true},       {"NA\xc3\x8fVE", true},
      {"Z\xc3\xbcrich", true},     {"Z\xc3\x9cRICH", true},      {"z\xc3\xbcrich", false},
      // The accent-free spellings are the dictionaries' business, not the table's.
      {"cafe", false},             {"Zurich", false},
      {"", false},                 {"'s", false},                {"M", false},
  };
  for (const fixture& c : cases) EXPECT_EQ(accepts(c.word), c.accepted) << c.word;
  // The data-disk document's check pass never asks the table: irregular
  // case goes to the user dictionary alone, as it always did.
  EXPECT_EQ(check("McCarthy and iPhone"), (words{"McCarthy", "iPhone"}));
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  EXPECT_FALSE(spell_exact_available());
  EXPECT_FALSE(accepts("McCarthy"));
}

TEST_F(ExactForms, ADiskWithoutATableLoadsWithoutOne) {
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(spell_error, spell_ok);
  EXPECT_FALSE(spell_exact_available());
  EXPECT_FALSE(accepts("McCarthy"));
}

TEST_F(ExactForms, ADamagedOrForeignTableIsRefusedWhole) {
  const std::vector<uint8_t> sound = encode_exact_forms(table_words, this_disk());
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = sound;
    b[at] = value;
    return b;
  };
  std::vector<uint8_t> cut(sound.begin(), sound.end() - 3);
  std::vector<uint8_t> longer = sound;
  longer.push_back(0);
  struct fixture {
    const char* what;
    std::vector<uint8_t> bytes;
    exact_file_fault fault;
  };
  const fixture cases[] = {
      {"not a table", changed(0, 'X'), exact_file_fault::header},
      {"empty", {}, exact_file_fault::header},
      {"cut short", cut, exact_file_fault::size},
      {"lengthened", longer, exact_file_fault::size},
      {"a word's byte changed", changed(sound.size() - 3, 'x'), exact_file_fault::checksum},
      {"another disk's", encode_exact_forms(table_words, this_disk() ^ 1), exact_file_fault::disk},
      {"out of order", encode_exact_forms({"iPhone", "McCarthy"}, this_disk()), exact_file_fault::order},
      {"repeated", encode_exact_forms({"PhD", "PhD"}, this_disk()), exact_file_fault::order},
      {"a word the dictionaries hold", encode_exact_forms({"cart"}, this_disk()), exact_file_fault::word},
      {"a broken UTF-8 word", encode_exact_forms({"caf\xc3"}, this_disk()), exact_file_fault::word},
      {"a wrong count", changed(7, 9), exact_file_fault::size},
  };
  for (const fixture& c : cases) {
    std::vector<std::string_view> found;
    EXPECT_EQ(decode_exact_forms(c.bytes.data(), c.bytes.size(), this_disk(), found), c.fault) << c.what;
    EXPECT_TRUE(found.empty()) << c.what;
    put_table(c.bytes);
    // Refused like a damaged dictionary file: named among SPELL_INIT's
    // failures, nothing of it used, everything else loaded.
    EXPECT_EQ(init(), words{"EXACTFRM.BIN"}) << c.what;
    EXPECT_FALSE(spell_exact_available()) << c.what;
    EXPECT_FALSE(accepts("McCarthy")) << c.what;
    EXPECT_EQ(check("the cafe and"), words{}) << c.what;
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
  // The same words for this disk load.
  put_table(sound);
  EXPECT_EQ(init(), words{});
  EXPECT_TRUE(accepts("McCarthy"));
}

// The data-disk document's checker leaves the table unread: a damaged one
// fails nothing, and neither suggester offers its words.
TEST_F(ExactForms, AProgramThatDoesNotUseTheTableNeverReadsIt) {
  put_table(table_words);
  spell_use_exact_forms(false);
  spell_choose_suggester(suggester::extended);
  ASSERT_EQ(init(), words{});
  EXPECT_FALSE(spell_exact_available());
  EXPECT_FALSE(accepts("McCarthy"));
  for (int16_t code : {SPELL_SUGGEST, SPELL_SUGGEST_EXTENDED})
    for (const std::string& s : ask(code, "mccarthy")) EXPECT_NE(s, "McCarthy") << code;
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  put_table(std::vector<uint8_t>{'O', 'X', 'F', '1'});
  EXPECT_EQ(init(), words{});
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  spell_use_exact_forms(true);
  EXPECT_EQ(init(), words{"EXACTFRM.BIN"});
}

TEST_F(ExactForms, BothSuggestersOfferTheTablesWords) {
  put_table(table_words);
  spell_choose_suggester(suggester::extended);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(ask(SPELL_SUGGEST_EXTENDED, "mccarthy", 1), words{"McCarthy"});
  EXPECT_EQ(ask(SPELL_SUGGEST_EXTENDED, "iphnoe", 1), words{"iPhone"});
  EXPECT_EQ(ask(SPELL_SUGGEST_EXTENDED, "Mccarthy", 1), words{"McCarthy"});
  // In the misspelling's capitals, Latin-1's letters too: CAFÉ, not CAFé.
  words caps = ask(SPELL_SUGGEST_EXTENDED, "CAF\xc3\x88", 5);
  EXPECT_NE(std::find(caps.begin(), caps.end(), "CAF\xc3\x89"), caps.end());
  for (const std::string& s : caps) EXPECT_EQ(s.find("\xc3\xa9"), std::string::npos) << s;
  // The classic one: the table's words equal to the misspelling ignoring
  // case go first, then its own list, cut to the count.
  words classic = ask(SPELL_SUGGEST, "mccarthy", 3);
  ASSERT_FALSE(classic.empty());
  EXPECT_EQ(classic[0], "McCarthy");
  EXPECT_LE(classic.size(), 3u);
  EXPECT_EQ(ask(SPELL_SUGGEST, "iphone", 1), words{"iPhone"});
  EXPECT_EQ(ask(SPELL_SUGGEST, "PHD", 1), words{"PhD"});
  // cafe is a word: café is no correction of it, and the classic lists of
  // other words are as they were.
  for (const std::string& s : ask(SPELL_SUGGEST, "cafe")) EXPECT_NE(s, "caf\xc3\xa9");
  words plain = ask(SPELL_SUGGEST, "crat");
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  std::remove(disk.file(exact_form_file).c_str());
  spell_choose_suggester(suggester::classic);
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(ask(SPELL_SUGGEST, "crat"), plain);
}

#ifdef ORTHOVA_DISK_DIR
// The shipped disk: its table loads, and the extended suggester's levels
// (WORDLVL.BIN) still match the index the engine builds, by its own walk and
// by a program's: the table's words stand in an index of their own.
TEST(ShippedDisk, ItsExactFormsLoadAndItsLevelsStillMatch) {
  temp_dir disk;
  ASSERT_TRUE(make_program_disk(disk.path, ORTHOVA_DISK_DIR));
  for (bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "the program's walk" : "the engine's walk");
    headless_start();
    platform_map_drive(0, disk.path.c_str());
    dos_select_disk(0);
    spell_choose_suggester(suggester::extended);
    spell_defer_extended_index(deferred);
    EXPECT_EQ(names_of(spell_cmd(SPELL_INIT, nullptr, nullptr, 0)), words{});
    if (deferred) {
      spell_walk(walk_main, [](void*, const walk_word& w) { spell_extended_take(walk_main, w); }, nullptr);
      spell_walk(walk_fast, [](void*, const walk_word& w) { spell_extended_take(walk_fast, w); }, nullptr);
      spell_extended_taken();
    }
    EXPECT_TRUE(spell_exact_available());
    for (const char* w : {"McCarthy", "MCCARTHY", "McDonald's", "iPhone", "caf\xc3\xa9", "CAF\xc3\x89", "TeX"})
      EXPECT_TRUE(accepts(w)) << w;
    EXPECT_FALSE(accepts("mccarthy"));
    const extended_index& index = engine_extended_index();
    size_t known = 0;
    for (uint8_t level : index.level) known += level != level_unknown;
    EXPECT_GT(known, index.count * 9 / 10);  // levels applied: the file matches the index
    EXPECT_EQ(ask(SPELL_SUGGEST_EXTENDED, "mccarthy", 1), words{"McCarthy"});
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    spell_choose_suggester(suggester::classic);
    spell_defer_extended_index(false);
  }
}
#endif

}  // namespace

// SPELL_SUGGEST_EXTENDED through spell_cmd over dictionaries on a disk: the
// index from the fast, main and user dictionaries, built at SPELL_INIT when
// chosen (else at the first request), the size levels from WORDLVL.BIN, the
// table's correction, letter case, and the choice between the suggesters.
#include "engine_fixture.h"
#include "extended_cmd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using words = std::vector<std::string>;

words ask(int16_t code, const char* text, int count = 20) {
  char field[31] = {};
  std::strncpy(field, text, 30);
  size_t n = std::strlen(field);
  list_node* list = spell_cmd(code, field, field + (n > 0 ? n - 1 : 0), static_cast<int16_t>(count));
  words out;
  for (list_node* s = list; s != nullptr; s = s->link) out.emplace_back(s->value);
  free_list_texts(list);
  return out;
}

words extended(const char* text, int count = 20) { return ask(SPELL_SUGGEST_EXTENDED, text, count); }

class ExtendedEngine : public EngineTest {
 protected:
  void write(const words& fast, const words& main) { write_dicts(fast, main, 2048); }
  void init(suggester kind = suggester::extended) {
    spell_choose_suggester(kind);
    ASSERT_EQ(EngineTest::init(), words{});
    ASSERT_EQ(spell_error, spell_ok);
  }
  void TearDown() override {
    EngineTest::TearDown();
    spell_choose_suggester(suggester::classic);
    spell_defer_extended_index(false);
  }
};

TEST_F(ExtendedEngine, SuggestsFromEveryDictionaryInTheWordsCase) {
  // "zebu" is only in the fast dictionary, "Orthova" only in the user's.
  write({"the", "and", "which", "zebu"}, {"the", "and", "which", "witch", "wick", "with", "Paris", "NASA"});
  {
    std::ofstream user(disk.file("USERDICT.TXT"), std::ios::binary);
    user << "  Orthova  \x1a";
  }
  init();
  EXPECT_TRUE(engine_extended_index().built);
  EXPECT_EQ(extended("wich", 1), words{"which"});
  EXPECT_EQ(extended("Wich", 2), (words{"Which", "Witch"}));
  EXPECT_EQ(extended("WICH", 1), words{"WHICH"});
  EXPECT_EQ(extended("pariss", 1), words{"Paris"});
  EXPECT_EQ(extended("nasa", 1), words{"NASA"});
  EXPECT_EQ(extended("zebo", 1), words{"zebu"});
  EXPECT_EQ(extended("orthvoa", 1), words{"Orthova"});
  // A word added during the session is offered from then on.
  EXPECT_TRUE(extended("blorpy", 5).empty());
  char added[] = "blorp";
  EXPECT_EQ(spell_cmd(SPELL_ADD_USER, added, added + 4, 0), nullptr);
  EXPECT_EQ(extended("blorpy", 5), words{"blorp"});
  // The common-misspelling table's correction comes first.
  EXPECT_EQ(extended("teh", 1), words{"the"});
  // A word that begins with an apostrophe has no letter slot; the extended
  // suggester needs none and offers the words near it.
  EXPECT_EQ(extended("'wich", 1), words{"which"});
  // Nothing for a one-letter word, a range without a word, no count.
  EXPECT_TRUE(extended("w").empty());
  EXPECT_TRUE(extended("  ").empty());
  EXPECT_TRUE(extended("wich", 0).empty());
}

// An index built at the first request takes the user's words the table
// holds then: the file's, this run's adds, not a word taken back.
TEST_F(ExtendedEngine, AnIndexBuiltLaterTakesTheUserWordsTheTableHolds) {
  write({"the", "and"}, {"the", "and", "which"});
  {
    std::ofstream user(disk.file("USERDICT.TXT"), std::ios::binary);
    user << "  Orthova  \x1a";
  }
  init(suggester::classic);
  char kept[] = "zyxxa", taken[] = "quuxle";
  EXPECT_EQ(spell_cmd(SPELL_ADD_USER, kept, kept + 4, 0), nullptr);
  EXPECT_EQ(spell_cmd(SPELL_ADD_USER, taken, taken + 5, 0), nullptr);
  EXPECT_TRUE(spell_take_back_last_add());
  EXPECT_FALSE(engine_extended_index().built);
  EXPECT_EQ(extended("orthvoa", 1), words{"Orthova"});
  EXPECT_EQ(extended("zyxxo", 1), words{"zyxxa"});
  EXPECT_EQ(extended("quuxl", 5), words{});
}

TEST_F(ExtendedEngine, TheClassicListsStayAsTheyWere) {
  write({"the", "and"}, {"the", "and", "available", "avail", "which", "witch", "wick", "with"});
  init(suggester::classic);
  EXPECT_FALSE(engine_extended_index().built);  // a classic program pays nothing
  EXPECT_EQ(spell_suggest_code(), SPELL_SUGGEST);
  words classic_wich = ask(SPELL_SUGGEST, "wich");
  words classic_vailable = ask(SPELL_SUGGEST, "vailable");
  EXPECT_TRUE(classic_vailable.empty());  // another first letter: out of the classic reach
  // Asked without SPELL_INIT having built it, the index is built then.
  EXPECT_EQ(extended("vailable", 1), words{"available"});
  EXPECT_TRUE(engine_extended_index().built);
  EXPECT_EQ(ask(SPELL_SUGGEST, "wich"), classic_wich);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  EXPECT_FALSE(engine_extended_index().built);
  EXPECT_TRUE(extended("vailable").empty());  // after SPELL_TERM: nothing
  init(suggester::extended);
  EXPECT_EQ(spell_suggest_code(), SPELL_SUGGEST_EXTENDED);
  EXPECT_EQ(ask(SPELL_SUGGEST, "wich"), classic_wich);
}

TEST_F(ExtendedEngine, SizeLevelsFromTheDiskOrderEqualEdits) {
  write({"the", "and"}, {"the", "and", "cat", "cot"});
  init();
  // "cxt" is one substitution from both; without levels the order is the
  // keys' order.
  EXPECT_EQ(extended("cxt", 2), (words{"cat", "cot"}));
  auto level_file = [&](const words& list, uint8_t cot_level) {
    extended_index index;
    begin_extended_index(index);
    for (const auto& w : list) add_index_word(index, w, w == "cot" ? cot_level : 60);
    finish_extended_index(index);
    std::vector<uint8_t> bytes = encode_word_levels(index);
    std::ofstream out(disk.file("WORDLVL.BIN"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  level_file({"and", "cat", "cot", "the"}, 10);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  init();
  EXPECT_EQ(extended("cxt", 2), (words{"cot", "cat"}));
  // A file made for other words is not used.
  level_file({"and", "cat", "cot", "dog", "the"}, 10);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  init();
  EXPECT_EQ(extended("cxt", 2), (words{"cat", "cot"}));
}

// A program that walks the dictionaries itself lets its walk build the
// index; without such a walk the first request builds it.
TEST_F(ExtendedEngine, ADeferredIndexIsBuiltByTheProgramsWalk) {
  write({"the", "and", "zebu"}, {"the", "and", "which", "witch"});
  spell_defer_extended_index(true);
  init();
  EXPECT_FALSE(engine_extended_index().built);
  auto take = [](void* context, const walk_word& w) {
    spell_extended_take(*static_cast<int16_t*>(context), w);
  };
  for (int16_t dictionary : {walk_fast, walk_main}) {
    int16_t which = dictionary;
    EXPECT_EQ(spell_walk(dictionary, take, &which), spell_ok);
  }
  spell_extended_taken();
  EXPECT_TRUE(engine_extended_index().built);
  EXPECT_EQ(engine_extended_index().count, 5u);  // "zebu" from the fast dictionary, the others once
  EXPECT_EQ(extended("wich", 1), words{"which"});
  EXPECT_EQ(extended("zebo", 1), words{"zebu"});
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  init();  // deferred, and no walk: the request builds it
  spell_extended_taken();
  EXPECT_FALSE(engine_extended_index().built);
  EXPECT_EQ(extended("wich", 1), words{"which"});
  EXPECT_TRUE(engine_extended_index().built);
}

TEST(SuggesterChoice, OptionThenSettingThenDefault) {
  struct row {
    const char* option;
    const char* setting;  // null: unset
    suggester fallback;
    bool ok;
    suggester kind;
  };
  const row rows[] = {
      {nullptr, nullptr, suggester::classic, true, suggester::classic},
      {nullptr, nullptr, suggester::extended, true, suggester::extended},
      {"", "", suggester::extended, true, suggester::extended},
      {nullptr, "classic", suggester::extended, true, suggester::classic},
      {"extended", "classic", suggester::classic, true, suggester::extended},
      {"classic", "bogus", suggester::extended, true, suggester::classic},
      {"Extended", nullptr, suggester::classic, false, suggester::classic},
      {nullptr, "fast", suggester::classic, false, suggester::classic},
  };
  for (const row& r : rows) {
    if (r.setting)
      setenv("ORTHOVA_SUGGESTIONS", r.setting, 1);
    else
      unsetenv("ORTHOVA_SUGGESTIONS");
    suggester kind = suggester::classic;
    char error[128] = {};
    EXPECT_EQ(choose_suggester(r.option, r.fallback, kind, error, sizeof error), r.ok)
        << (r.option ? r.option : "-") << " " << (r.setting ? r.setting : "-");
    if (r.ok) EXPECT_EQ(kind, r.kind);
    else EXPECT_NE(std::strstr(error, "known: classic, extended"), nullptr) << error;
  }
  unsetenv("ORTHOVA_SUGGESTIONS");
}

TEST_F(ExtendedEngine, TheDisksLanguageFileChoosesTheKeyboardOnAUtf8Disk) {
  // bazt and bayt are one substitution from batt: z is t's neighbour on
  // QWERTZ, y on the US keyboard. für makes the disk one of UTF-8 words.
  const words list = {"bayt", "bazt", "f\xC3\xBCr", "fuhr", "Furt"};
  write({"the"}, list);
  init();
  EXPECT_TRUE(spell_words_in_utf8());
  EXPECT_EQ(extended("batt", 2), (words{"bayt", "bazt"}));  // no LANGUAGE.TXT: English
  // A word written with a wrong accent is taken whole, not cut at it.
  EXPECT_EQ(extended("f\xC3\xBAr", 1), words{"f\xC3\xBCr"});
  EXPECT_EQ(extended("FUR", 1), words{"F\xC3\x9CR"});
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  put("LANGUAGE.TXT", "german\r\n");
  init();
  EXPECT_EQ(disk_language(), suggest_language::german);
  EXPECT_EQ(extended("batt", 2), (words{"bazt", "bayt"}));
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  put("LANGUAGE.TXT", "klingon\n");
  init();
  EXPECT_EQ(disk_language(), suggest_language::english);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  // A disk of ASCII words is English's whatever the file says.
  write({"the"}, {"bayt", "bazt"});
  put("LANGUAGE.TXT", "german\n");
  init();
  EXPECT_FALSE(spell_words_in_utf8());
  EXPECT_EQ(disk_language(), suggest_language::english);
  EXPECT_EQ(extended("batt", 2), (words{"bayt", "bazt"}));
}

}  // namespace

// The extended suggester over word lists fed directly (the words of the
// shipped disk's scowl lists with their size levels, or small hand-made
// lists): ranks of well-known misspellings, letter case, words only a user
// list holds, the sound-alike key, the costs and the size-level file.
#include "suggest_extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

using words = std::vector<std::string>;

// The categories and levels of the shipped disk (disk/american.lists).
std::vector<dictionary_word> scowl_words() {
  const char* categories[] = {"english-words", "american-words", "english-upper", "american-upper",
                              "english-proper-names", "american-proper-names", "english-contractions",
                              "american-contractions", "english-abbreviations", "american-abbreviations"};
  const int levels[] = {10, 20, 35, 40, 50, 55, 60};
  std::vector<dictionary_word> out;
  for (const char* c : categories)
    for (int l : levels) {
      std::ifstream in(std::string(ORTHOVA_SCOWL_DIR) + "/" + c + "." + std::to_string(l));
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool plain = line.size() >= 2 && line.size() <= 29 && line[0] != '\'';
        for (char ch : line)
          if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '\'')) plain = false;
        if (plain) out.push_back({line, static_cast<uint8_t>(l)});
      }
    }
  return out;
}

const extended_index& shipped_index() {
  static extended_index index = [] {
    extended_index ix;
    build_extended_index(ix, scowl_words());
    return ix;
  }();
  return index;
}

int rank_of(const extended_index& index, const char* typed, const char* intended) {
  words got = extended_suggestions(index, typed, 20, nullptr);
  auto it = std::find(got.begin(), got.end(), intended);
  return it == got.end() ? 0 : static_cast<int>(it - got.begin()) + 1;
}

std::string joined(const words& w) {
  std::string s;
  for (const auto& x : w) s += x + " ";
  return s;
}

struct expected_rank {
  const char* typed;
  const char* intended;
  int within;  // 1: first; 5: among the first five
};

// Misspellings people make, by kind of error.
constexpr expected_rank well_known[] = {
    // dropped letters
    {"wich", "which", 1}, {"goverment", "government", 1}, {"enviroment", "environment", 1},
    {"probly", "probably", 5}, {"beleve", "believe", 1}, {"wether", "whether", 5},
    // doubled and undoubled letters
    {"occured", "occurred", 1}, {"untill", "until", 1}, {"tommorrow", "tomorrow", 1},
    {"accomodate", "accommodate", 1}, {"begining", "beginning", 1}, {"adress", "address", 1},
    // exchanged neighbours
    {"recieve", "receive", 1}, {"thier", "their", 1}, {"beacuse", "because", 1}, {"wierd", "weird", 1},
    // wrong letters, keyboard neighbours
    {"definately", "definitely", 1}, {"seperate", "separate", 1}, {"grammer", "grammar", 1},
    {"thw", "the", 5},
    // sound-alikes
    {"fone", "phone", 5}, {"nite", "night", 5}, {"fisiks", "physics", 5}, {"kwik", "quick", 5},
    {"fonetik", "phonetic", 5},
    // a wrong first letter
    {"vacume", "vacuum", 5}, {"rong", "wrong", 5}, {"sience", "science", 5},
    // a length two away
    {"libary", "library", 1}, {"comunication", "communication", 1}, {"acomodation", "accommodation", 5},
    {"excercise", "exercise", 1}, {"embarassment", "embarrassment", 1},
};

TEST(ExtendedSuggestions, WellKnownMisspellingsRankWhereExpected) {
  const extended_index& index = shipped_index();
  ASSERT_GT(index.count, 100000u);
  for (const auto& c : well_known) {
    int rank = rank_of(index, c.typed, c.intended);
    EXPECT_TRUE(rank >= 1 && rank <= c.within)
        << c.typed << " -> " << c.intended << ": rank " << rank << " of "
        << joined(extended_suggestions(index, c.typed, 20, nullptr));
  }
}

TEST(ExtendedSuggestions, CaseIsRestoredLikeTheClassicSuggestions) {
  extended_index index;
  build_extended_index(index, {{"which", 10}, {"witch", 35}, {"John", 20}, {"NASA", 50}, {"polish", 20},
                               {"Polish", 20}});
  EXPECT_EQ(extended_suggestions(index, "Wich", 1, nullptr), words{"Which"});
  EXPECT_EQ(extended_suggestions(index, "WICH", 1, nullptr), words{"WHICH"});
  EXPECT_EQ(extended_suggestions(index, "jon", 1, nullptr), words{"John"});
  EXPECT_EQ(extended_suggestions(index, "Nasa", 1, nullptr), words{"NASA"});
  // The lower-case form of a word held in two cases is the one offered.
  EXPECT_EQ(extended_suggestions(index, "pollish", 1, nullptr), words{"polish"});
  EXPECT_EQ(extended_suggestions(index, "Pollish", 1, nullptr), words{"Polish"});
}

TEST(ExtendedSuggestions, OffersOnlyTheIndexWordsAndTheTableCorrection) {
  extended_index index;
  build_extended_index(index, {{"house", 10}, {"horse", 20}, {"mouse", 35}});
  // "mouse" is two edits away with another first letter, and sounds
  // otherwise: not a candidate. One edit away it is.
  EXPECT_EQ(extended_suggestions(index, "hous", 20, nullptr), (words{"house", "horse"}));
  EXPECT_EQ(extended_suggestions(index, "house", 20, nullptr), (words{"house", "horse", "mouse"}));
  // The table's correction goes first, once.
  EXPECT_EQ(extended_suggestions(index, "hous", 2, "horse"), (words{"horse", "house"}));
  EXPECT_TRUE(extended_suggestions(index, "zzzzzz", 20, nullptr).empty());
  // Too short, too long, no count.
  EXPECT_TRUE(extended_suggestions(index, "h", 20, nullptr).empty());
  EXPECT_TRUE(extended_suggestions(index, std::string(30, 'h'), 20, nullptr).empty());
  EXPECT_TRUE(extended_suggestions(index, "hous", 0, nullptr).empty());
  // An index never built offers the table's correction alone.
  extended_index none;
  EXPECT_EQ(extended_suggestions(none, "teh", 5, "the"), words{"the"});
}

TEST(ExtendedSuggestions, UserWordsAreFoundInTheirOwnCase) {
  extended_index index;
  build_extended_index(index, {{"cell", 10}, {"cello", 40}});
  add_extended_word(index, "Orthova", level_user);
  add_extended_word(index, "Orthova", level_user);  // once
  EXPECT_EQ(index.extra.size(), 1u);
  EXPECT_EQ(extended_suggestions(index, "orthvoa", 3, nullptr), words{"Orthova"});
  EXPECT_EQ(extended_suggestions(index, "ORTOVA", 3, nullptr), words{"ORTHOVA"});
}

TEST(ExtendedSuggestions, TheCommonerWordWinsAnEqualEdit) {
  extended_index index;
  // "cat" and "cot" are one substitution from "cst"; the commoner goes first.
  build_extended_index(index, {{"cot", 50}, {"cat", 10}});
  EXPECT_EQ(extended_suggestions(index, "cxt", 2, nullptr), (words{"cat", "cot"}));
  build_extended_index(index, {{"cot", 10}, {"cat", 50}});
  EXPECT_EQ(extended_suggestions(index, "cxt", 2, nullptr), (words{"cot", "cat"}));
}

TEST(SoundKey, WordsSaidAlikeShareAKey) {
  struct pair {
    const char* a;
    const char* b;
  };
  for (auto p : {pair{"fone", "phone"}, pair{"nite", "night"}, pair{"kwik", "quick"},
                 pair{"sience", "science"}, pair{"rite", "write"}, pair{"nolledge", "knowledge"},
                 pair{"Fisiks", "physics"}}) {
    std::string a, b;
    sound_key(p.a, a);
    sound_key(p.b, b);
    EXPECT_EQ(a, b) << p.a << " / " << p.b;
  }
  std::string k;
  sound_key("phone", k);
  EXPECT_EQ(k, "FN");
  sound_key("apple", k);
  EXPECT_EQ(k, "APL");
  sound_key("", k);
  EXPECT_EQ(k, "");
}

TEST(EditCost, TypingErrorsCostLessThanOtherEdits) {
  EXPECT_EQ(edit_cost("word", "word"), 0);
  EXPECT_LT(edit_cost("wprd", "word"), edit_cost("wzrd", "word"));  // p is next to o
  EXPECT_LT(edit_cost("recieve", "receive"), edit_cost("recxyve", "receive"));
  EXPECT_LT(edit_cost("adress", "address"), edit_cost("adxess", "address"));
  EXPECT_LT(edit_cost("seperate", "separate"), edit_cost("sepxrate", "separate"));
  EXPECT_GT(edit_cost("bat", "cat"), edit_cost("cbt", "cat"));  // first letters are seldom wrong
  // An exchange at the first letter is as seldom as a change there.
  EXPECT_GT(edit_cost("hte", "the"), edit_cost("teh", "the"));
  EXPECT_GT(edit_cost("rbead", "bread"), edit_cost("braed", "bread"));
}

TEST(WordLevels, RoundTripAndRefusal) {
  // Out of order and in two cases: merged, the lowest level kept.
  extended_index index;
  build_extended_index(index, {{"Zoo", 35}, {"apple", 20}, {"Apple", 10}, {"Bee", 50}});
  ASSERT_EQ(index.count, 3u);
  EXPECT_EQ(index.level, (std::vector<uint8_t>{10, 50, 35}));
  EXPECT_EQ(extended_suggestions(index, "appel", 1, nullptr), words{"apple"});
  EXPECT_EQ(extended_suggestions(index, "bea", 1, nullptr), words{"Bee"});
  auto file = encode_word_levels(index);
  extended_index read;
  build_extended_index(read, {{"apple", level_unknown}, {"Bee", level_unknown}, {"Zoo", level_unknown}});
  ASSERT_TRUE(apply_word_levels(read, file.data(), file.size()));
  EXPECT_EQ(read.level, index.level);
  // Other words, another count, a cut file, a wrong mark: refused, unchanged.
  extended_index other;
  build_extended_index(other, {{"apple", 0}, {"bee", 0}, {"zoom", 0}});
  EXPECT_FALSE(apply_word_levels(other, file.data(), file.size()));
  EXPECT_EQ(other.level, (std::vector<uint8_t>{0, 0, 0}));
  extended_index two;
  build_extended_index(two, {{"apple", 0}, {"bee", 0}});
  EXPECT_FALSE(apply_word_levels(two, file.data(), file.size()));
  EXPECT_FALSE(apply_word_levels(read, file.data(), file.size() - 1));
  file[0] = 'X';
  EXPECT_FALSE(apply_word_levels(read, file.data(), file.size()));
}

// Words of one level in any order, as the exact-form table gives them
// (capitals first), make the index the general build makes of them: the
// same keys, forms (the first form given of a key, or its lower-case one)
// and sound buckets.
TEST(ExtendedIndex, WordsOfOneLevelInAnyOrderMakeTheSameIndex) {
  const std::vector<std::string_view> given = {"McCarthy", "PhD", "Zürich", "café", "iPhone",
                                               "mcCarthy", "phd",  "Phd",    "CAFÉ", "Ångström"};
  std::vector<dictionary_word> listed;
  for (std::string_view w : given) listed.push_back({std::string(w), 95});
  extended_index general, of_one_level;
  build_extended_index(general, listed);
  build_extended_index(of_one_level, given, 95);
  ASSERT_EQ(of_one_level.count, 6u);
  EXPECT_TRUE(of_one_level.sounds_built);
  EXPECT_TRUE(of_one_level.keys == general.keys && of_one_level.shared == general.shared &&
              of_one_level.length == general.length && of_one_level.level == general.level &&
              of_one_level.form_entry == general.form_entry && of_one_level.form_at == general.form_at &&
              of_one_level.forms == general.forms && of_one_level.key_marks == general.key_marks &&
              of_one_level.group_entry == general.group_entry && of_one_level.group_at == general.group_at &&
              of_one_level.sound_head == general.sound_head && of_one_level.sound_next == general.sound_next);
  EXPECT_EQ(extended_suggestions(of_one_level, "mccarthy", 1, nullptr), words{"McCarthy"});
  EXPECT_EQ(extended_suggestions(of_one_level, "phdd", 3, nullptr), extended_suggestions(general, "phdd", 3, nullptr));
}

TEST(ExtendedIndex, WordsAddedWhenMissingAreAddedOnce) {
  extended_index index;
  begin_extended_index(index);
  add_index_word(index, "bat", 10);
  add_index_word(index, "cat", 10);
  add_index_word_if_missing(index, "Cat", 20);
  add_index_word_if_missing(index, "ant", 20);
  finish_extended_index(index);
  ASSERT_EQ(index.count, 3u);
  EXPECT_EQ(std::string(index.keys.data(), index.keys.size()), std::string("ant\0bat\0cat\0", 12));
  EXPECT_EQ(index.level, (std::vector<uint8_t>{20, 10, 10}));
}

}  // namespace

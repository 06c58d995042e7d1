// Dictionaries of UTF-8 words (the disks of other languages): every word in
// every case form it allows, through the lookups programs use; the folded
// order and initials the walk sees; ß as SS in capitals; damaged files.
#include "engine_fixture.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using words = std::vector<std::string>;

// Words of the languages, some equal but for their accents (fur, für; cote,
// coté, côte, côté; Masse, Maße), some under a folded initial (Ärger under
// a, élève under e, œuvre under o, Öl under o).
const words language_words = {
    "f\xC3\xBCr", "fur", "\xC3\x84rger", "\xC3\xA4rgern", "Stra\xC3\x9F" "e", "Masse", "Ma\xC3\x9F" "e",
    "\xC3\x96l", "\xC3\xBC" "ber", "\xC3\xBC" "bel", "\xC3\xA9l\xC3\xA8ve", "\xC5\x93uvre", "ch\xC3\xA2teau",
    "\xC3\xA9t\xC3\xA9", "cote", "cot\xC3\xA9", "c\xC3\xB4te", "c\xC3\xB4t\xC3\xA9", "gar\xC3\xA7on",
    "No\xC3\xABl", "a\xC3\xB1o", "ni\xC3\xB1o", "Espa\xC3\xB1" "a", "\xC3\xA5ka", "\xC3\xA4ra",
    "a\xC3\xA7\xC3\xA3o", "n\xC3\xA3o", "\xC3\xA9\xC3\xA9n", "perch\xC3\xA9", "citt\xC3\xA0", "the", "cat",
    "Paris", "NASA", "l'\xC3\xA9t\xC3\xA9"};

std::string upcased(std::string w) {
  upcase_word(w.data());
  return w;
}

// The forms the lookups must accept: the word; a lower-case word also
// capitalised; every word in capitals.
words forms_of(const std::string& w) {
  words forms{w};
  const int first = latin_letter_at(w.c_str()).length;
  if (is_all_lower(w.c_str()) && first > 0)
    forms.push_back(upcased(w.substr(0, static_cast<size_t>(first))) + w.substr(static_cast<size_t>(first)));
  forms.push_back(upcased(w));
  return forms;
}

class Utf8Dict : public EngineTest {
 protected:
  std::vector<bool> judge(const words& ws, int16_t* error = nullptr) {
    std::vector<const char*> p;
    std::vector<size_t> n;
    for (const std::string& w : ws) {
      p.push_back(w.data());
      n.push_back(w.size());
    }
    std::unique_ptr<bool[]> accepted(new bool[ws.size() + 1]);
    const int16_t e = spell_check_words(p.data(), n.data(), ws.size(), accepted.get());
    if (error) *error = e;
    return std::vector<bool>(accepted.get(), accepted.get() + ws.size());
  }
  words rejected(const words& ws) {
    words out;
    const std::vector<bool> verdicts = judge(ws);
    for (size_t i = 0; i < ws.size(); ++i)
      if (!verdicts[i]) out.push_back(ws[i]);
    return out;
  }
};

TEST_F(Utf8Dict, EveryWordInEveryCaseFormItAllows) {
  // Tiny blocks, so that words equal but for their accents fall on both
  // sides of block boundaries.
  for (uint32_t block_size : {16u, 40u, 4096u}) {
    write_dicts({"the", "\xC3\xBC" "ber", "f\xC3\xBCr"}, language_words, block_size);
    ASSERT_EQ(init(), words{}) << block_size;
    words all;
    for (const std::string& w : language_words)
      for (const std::string& f : forms_of(w)) all.push_back(f);
    EXPECT_EQ(rejected(all), words{}) << block_size;
    const words wrong = {
        "\xC3\xA4rger",              // ärger: Ärger is capitalised
        "arger", "uber", "chateau", "ano", "el\xC3\xA8ve",  // accents matter
        "F\xC3\x9Cr",                // FÜr: irregular case
        "Strasse", "strasse",        // SS stands for ß in capitals only
        "furt", "c\xC3\xB4" "tes", "nasa", "Nasa",
    };
    EXPECT_EQ(rejected(wrong), wrong) << block_size;
    EXPECT_EQ(rejected({"STRASSE", "MASSE", "MA\xC3\x9F" "E", "\xC3\x84RGERN"}), words{}) << block_size;
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
}

TEST_F(Utf8Dict, ElidedArticlesFromTheDisksList) {
  write_dicts({"the"}, language_words, 40);
  const words text = {"l'\xC3\xA9t\xC3\xA9" "s", "QU'\xC3\x89T\xC3\x89", "Qu'\xC3\xA9t\xC3\xA9", "d'\xC3\xA9t\xC3\xA9",
                      "l'\xC3\xA9te", "l'", "qu'ni\xC3\xB1o"};
  // Without ELISIONS.TXT only what the dictionaries hold whole.
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(rejected(text), text);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  // CR LF lines; a line without its apostrophe (d) and an empty one count
  // for nothing.
  put("ELISIONS.TXT", "l'\r\nqu'\nd\n\n");
  ASSERT_EQ(init(), words{});
  EXPECT_EQ(rejected(text), (words{"l'\xC3\xA9t\xC3\xA9" "s", "d'\xC3\xA9t\xC3\xA9", "l'\xC3\xA9te", "l'"}));
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
}

TEST_F(Utf8Dict, ClassicSuggestionsTakeTheFoldedInitial) {
  // école files under e before eleve: the scan of e's words goes past it.
  write_dicts({"the"}, {"\xC3\xA9" "cole", "\xC3\xA9l\xC3\xA8ve", "elle", "eleven", "ever"}, 4096);
  ASSERT_EQ(init(), words{});
  char text[] = "elve";
  words got;
  list_node* list = spell_cmd(SPELL_SUGGEST, text, text + 3, 20);
  for (list_node* n = list; n; n = n->link) got.push_back(n->value);
  free_list_texts(list);
  EXPECT_NE(std::find(got.begin(), got.end(), "elle"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "\xC3\xA9l\xC3\xA8ve"), got.end());
  // A word written with an accent is taken whole, not cut before it.
  char accented[] = "\xC3\xA9lve";
  got.clear();
  list = spell_cmd(SPELL_SUGGEST, accented, accented + 4, 20);
  for (list_node* n = list; n; n = n->link) got.push_back(n->value);
  free_list_texts(list);
  EXPECT_NE(std::find(got.begin(), got.end(), "\xC3\xA9l\xC3\xA8ve"), got.end());
}

void collect(void* context, const walk_word& w) { static_cast<words*>(context)->push_back(w.text); }

TEST_F(Utf8Dict, TheWalkSeesTheFoldedOrderUnderFoldedInitials) {
  write_dicts({"the"}, language_words, 40);
  ASSERT_EQ(init(), words{});
  words walked;
  ASSERT_EQ(spell_walk(walk_main, collect, &walked), spell_ok);
  ASSERT_EQ(walked.size(), language_words.size());
  for (size_t i = 0; i + 1 < walked.size(); ++i) {
    EXPECT_LT(word_cmp_folded(walked[i].c_str(), walked[i + 1].c_str()), 0) << walked[i];
    EXPECT_LE(latin_letter_at(walked[i].c_str()).folded[0], latin_letter_at(walked[i + 1].c_str()).folded[0])
        << walked[i] << " files under its folded initial";
  }
}

TEST_F(Utf8Dict, DamagedFilesFailOrFindNothing) {
  write_dicts({"the"}, language_words, 40);
  // A tree cut inside a leaf's UTF-8 letters: no tree, SPELL_INIT names it.
  const std::string tree = get("HUFFTREE.BIN");
  put("HUFFTREE.BIN", tree.substr(0, tree.size() / 2));
  EXPECT_EQ(init(), words{"HUFFTREE.BIN"});
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  put("HUFFTREE.BIN", tree);
  // Main data cut short: the words there are not found, and the failed
  // read is reported.
  const std::string data = get("MAINDICT.HUF");
  put("MAINDICT.HUF", data.substr(0, data.size() / 3));
  ASSERT_EQ(init(), words{});
  int16_t error = spell_ok;
  const std::vector<bool> verdicts = judge({"\xC5\x93uvre", "ni\xC3\xB1o"}, &error);
  EXPECT_EQ(verdicts, (std::vector<bool>{false, false}));
  EXPECT_EQ(error, spell_short_read);
}

}  // namespace

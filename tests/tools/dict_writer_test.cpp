// The dictionary writer on its own: what it writes decodes back to the
// words, keeps the key and layout invariants the lookup relies on, stays
// within the 16-bit program's limits, and is the same bytes every time.
#include "dict_reader.h"
#include "dict_writer.h"
#include "dictionary.h"
#include "engine.h"
#include "headless.h"
#include "program_run.h"
#include "verify.h"
#include "word_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const dict_files[] = {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"};

// A deterministic list of plausible words over every letter, with shared
// prefixes, apostrophes, capitals and capitals-only words.
std::vector<std::string> sample_words(int n) {
  static const char* const stems[] = {"an", "be", "con", "de", "ex", "fore", "gr", "hy", "in", "jo", "kn", "li", "mis",
                                      "no", "ou", "pre", "qu", "re", "st", "tr", "un", "ve", "wh", "xe", "yo", "zo"};
  static const char* const tails[] = {"", "s", "ed", "ing", "er", "ly", "ness", "'s", "tion", "able"};
  std::vector<std::string> words;
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245 + 12345;
    std::string w = stems[(seed >> 8) % 26];
    int mid = 1 + (seed >> 16) % 5;
    for (int k = 0; k < mid; ++k) {
      seed = seed * 1103515245 + 12345;
      w += static_cast<char>('a' + (seed >> 12) % 26);
    }
    w += tails[(seed >> 20) % 10];
    if (i % 17 == 0) w[0] = static_cast<char>(w[0] & ~0x20);
    if (i % 41 == 0)
      for (char& c : w) c = static_cast<char>(c == '\'' ? c : (c & ~0x20));
    words.push_back(w.substr(0, 29));
  }
  return words;
}

std::vector<std::string> sorted_unique(std::vector<std::string> w) {
  std::sort(w.begin(), w.end(), dict_word_less);
  w.erase(std::unique(w.begin(), w.end()), w.end());
  return w;
}

void expect_round_trip(const std::string& dir, const std::vector<std::string>& fast,
                       const std::vector<std::string>& main) {
  for (auto [name, words, is_fast] : {std::tuple{"FASTDICT", &fast, true}, std::tuple{"MAINDICT", &main, false}}) {
    dict_contents d;
    std::string error;
    ASSERT_TRUE(read_dictionary(dir, name, d, error)) << error;
    EXPECT_TRUE(check_dictionary(d, is_fast, error)) << name << ": " << error;
    EXPECT_EQ(dictionary_words(d), sorted_unique(*words)) << name;
  }
}

TEST(DictWriter, RoundTripKeepsEveryWordAndInvariantAtEachBlockSize) {
  const std::vector<std::string> all = sample_words(6000);
  for (uint32_t block_size : {1u, 16u, 64u, 512u, 2048u, 8192u, 32767u}) {
    SCOPED_TRACE(block_size);
    // At one word a block, 6,000 words need more keys than the engine's pool
    // holds (the write is refused, see below); 2,000 still fit.
    const std::vector<std::string> main(all.begin(), all.begin() + (block_size == 1 ? 2000 : 6000));
    const std::vector<std::string> fast(main.begin(), main.begin() + 400);
    temp_dir dir;
    dict_options options;
    options.block_size = block_size;
    options.pieces = {"ing", "ed", "tion", "re", "able", "er"};
    std::string error;
    dict_stats stats;
    if (block_size == 1) {
      EXPECT_FALSE(write_dictionaries(dir.path, fast, all, options, error));
      EXPECT_NE(error.find("pool would need"), std::string::npos) << error;
    }
    ASSERT_TRUE(write_dictionaries(dir.path, fast, main, options, error, &stats)) << error;
    expect_round_trip(dir.path, fast, main);
    if (block_size >= 512) {
      EXPECT_LE(stats.main.largest_block, block_size);
    }
    EXPECT_LE(stats.main.largest_block, dict_max_block_size);
  }
}

// Through the engine itself: every word is found in each case form it
// allows, near misses and wrong-case forms are not, at block sizes from one
// word a block to the largest, with letters missing at both ends.
TEST(DictWriter, EngineFindsEveryWordAtEachBlockSize) {
  word_counts counts;
  std::vector<std::string> lines = sample_words(4000);
  // Neighbours sharing more than 15 characters: the prefix length codes 15.
  for (const char* w : {"internationalisation", "internationalisations", "internationalised",
                        "internationalisationally", "Internationalistically"})
    lines.push_back(w);
  const std::vector<std::string> main = select_words(lines, counts);
  std::vector<std::string> fast;
  for (size_t i = 0; i < main.size(); i += 7) fast.push_back(main[i]);
  std::vector<std::string> middle;  // no a, b, y or z words
  for (const std::string& w : main)
    if (!std::strchr("abyzABYZ", w[0])) middle.push_back(w);
  struct fixture {
    uint32_t block_size;
    const std::vector<std::string>* fast;
    const std::vector<std::string>* main;
  };
  const fixture cases[] = {{1, &fast, &main},   {7, &fast, &main},      {64, &fast, &main},
                           {2048, &fast, &main}, {32767, &fast, &main}, {16, &middle, &middle}};
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.block_size);
    temp_dir dir;
    dict_options options;
    options.block_size = c.block_size;
    options.pieces = {"ing", "er", "ed", "re"};
    std::string error;
    ASSERT_TRUE(write_dictionaries(dir.path, *c.fast, *c.main, options, error)) << error;
    temp_dir report;
    std::FILE* out = std::fopen(report.file("out").c_str(), "w");
    ASSERT_NE(out, nullptr);
    int status = verify_dictionaries(dir.path, *c.fast, *c.main, out);
    std::fclose(out);
    EXPECT_EQ(status, 0) << read_file(report.file("out"));
  }
}

TEST(DictWriter, SameInputGivesSameBytesWhateverTheInputOrder) {
  std::vector<std::string> main = sample_words(3000);
  std::vector<std::string> fast(main.begin(), main.begin() + 200);
  temp_dir a, b;
  std::string error;
  ASSERT_TRUE(write_dictionaries(a.path, fast, main, {}, error)) << error;
  std::reverse(main.begin(), main.end());
  main.push_back(main.front());  // a duplicate changes nothing
  ASSERT_TRUE(write_dictionaries(b.path, fast, main, {}, error)) << error;
  for (const char* f : dict_files) EXPECT_EQ(read_file(a.file(f)), read_file(b.file(f))) << f;
}

TEST(DictWriter, SmallAndEmptyListsStillGiveLoadableFiles) {
  // Letter a with no words still gets its two tables; other empty letters
  // take two bytes; a letter with one block gets an empty second block.
  struct fixture {
    std::vector<std::string> fast, main;
  };
  const fixture cases[] = {
      {{}, {}},
      {{"the"}, {"the", "zebra"}},
      {{"a'b"}, {"x"}},
      {{"Paris", "paris", "PARIS"}, {"NASA", "Nasa"}},
  };
  for (const fixture& c : cases) {
    temp_dir dir;
    std::string error;
    ASSERT_TRUE(write_dictionaries(dir.path, c.fast, c.main, {}, error)) << error;
    expect_round_trip(dir.path, c.fast, c.main);
    dict_contents d;
    ASSERT_TRUE(read_dictionary(dir.path, "MAINDICT", d, error)) << error;
    EXPECT_TRUE(d.letters[0].present);
    for (const dict_letter_info& li : d.letters)
      if (li.present) {
        EXPECT_GE(li.tables[0].size(), 1u);
        EXPECT_GE(li.tables[1].size(), 1u);
      }
  }
}

TEST(DictWriter, EqualFoldingFormsStayTogetherMostPermissiveFirst) {
  // At block size 1 every word would get a block of its own; forms equal
  // ignoring case must share one, lower case before Capitalised before CAPS.
  temp_dir dir;
  dict_options options;
  options.block_size = 1;
  std::string error;
  ASSERT_TRUE(write_dictionaries(dir.path, {}, {"POLISH", "Polish", "polish", "pole", "polka"}, options, error))
      << error;
  dict_contents d;
  ASSERT_TRUE(read_dictionary(dir.path, "MAINDICT", d, error)) << error;
  ASSERT_TRUE(check_dictionary(d, false, error)) << error;
  bool found = false;
  for (const auto& table : d.letters['p' - 'a'].tables)
    for (const dict_block_info& b : table)
      if (!b.words.empty() && b.words[0] == "polish") {
        EXPECT_EQ(b.words, (std::vector<std::string>{"polish", "Polish", "POLISH"}));
        found = true;
      }
  EXPECT_TRUE(found);
}

TEST(DictWriter, KeysAreShortSeparators) {
  // Each key is at most one character longer than the prefix its two
  // neighbours share, except where a word's own tail must be kept.
  temp_dir dir;
  dict_options options;
  options.block_size = 8;
  std::string error;
  const std::vector<std::string> main = {"cat", "catalog", "cats", "dog", "dogma", "dogmas", "door", "dot"};
  ASSERT_TRUE(write_dictionaries(dir.path, {}, main, options, error)) << error;
  dict_contents d;
  ASSERT_TRUE(read_dictionary(dir.path, "MAINDICT", d, error)) << error;
  ASSERT_TRUE(check_dictionary(d, false, error)) << error;
  std::vector<std::string> keys;
  for (const dict_letter_info& li : d.letters) {
    if (!li.present) continue;
    keys.push_back(li.first_key);
    for (const auto& table : li.tables)
      for (size_t j = 1; j < table.size(); ++j) keys.push_back(table[j].key);
  }
  for (const std::string& k : keys) EXPECT_LE(k.size(), 4u) << k;
}

TEST(DictWriter, RefusesWhatCannotBeStoredOrExceedsALimit) {
  std::vector<std::string> many;  // one letter, one word per block: too many records
  for (int i = 0; i < 2 * 10922; ++i) {
    std::string w = "a";
    for (int n = i; n > 0 || w.size() < 4; n /= 26) w += static_cast<char>('a' + n % 26);
    many.push_back(w);
  }
  std::vector<std::string> big_fast = sample_words(40000);
  std::vector<std::string> spread;  // every letter, one word per block: too many keys for the pool
  for (char letter = 'a'; letter <= 'z'; ++letter)
    for (int i = 0; i < 400; ++i)
      spread.push_back(std::string(1, letter) + static_cast<char>('a' + i / 26 % 26) + static_cast<char>('a' + i % 26));
  struct fixture {
    const char* what;
    std::vector<std::string> fast, main;
    uint32_t block_size;
    const char* message;
  };
  const fixture cases[] = {
      {"empty word", {}, {""}, 2048, "1 to 29"},
      {"30 letters", {}, {std::string(30, 'a')}, 2048, "1 to 29"},
      {"leading apostrophe", {"'tis"}, {}, 2048, "begin with a letter"},
      {"digit", {}, {"b4"}, 2048, "character other"},
      {"no Latin letter", {}, {"caf\xe2\x82\xac"}, 2048, "character other"},  // caf€: é would be taken
      {"table records", {}, many, 1, "records"},
      {"fast data", big_fast, {}, 2048, "FASTDICT.HUF"},
      {"engine pool", {}, spread, 1, "pool would need"},
      {"block size 0", {}, {"ab"}, 0, "block size"},
      {"block size over the limit", {}, {"ab"}, 32768, "block size"},
  };
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    dict_options options;
    options.block_size = c.block_size;
    std::string error;
    EXPECT_FALSE(write_dictionaries(dir.path, c.fast, c.main, options, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The writer counts the pool blocks that SPELL_INIT will take for the keys,
// the slots and both trees; the engine takes exactly that many, up to the
// last block it has.
TEST(DictWriter, PoolBlocksCountedAsTheEngineTakesThem) {
  std::vector<std::string> spread;
  for (char letter = 'a'; letter <= 'z'; ++letter)
    for (int i = 0; i < 120; ++i)
      spread.push_back(std::string(1, letter) + static_cast<char>('a' + i / 26 % 26) + static_cast<char>('a' + i % 26) +
                       (i % 3 ? "s" : "'d"));
  const std::vector<std::string> words = sample_words(3000);
  struct fixture {
    const char* what;
    std::vector<std::string> fast, main;
    uint32_t block_size;
  };
  const fixture cases[] = {
      {"empty lists", {}, {}, 2048},
      {"program-like", std::vector<std::string>(words.begin(), words.begin() + 300), words, 2048},
      {"one word a block", {}, spread, 1},
      {"both at one word a block", spread, spread, 1},
  };
  for (const fixture& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    dict_options options;
    options.block_size = c.block_size;
    options.pieces = {"ing", "ed"};
    std::string error;
    dict_stats stats;
    ASSERT_TRUE(write_dictionaries(dir.path, c.fast, c.main, options, error, &stats)) << error;
    EXPECT_LE(stats.pool_blocks, static_cast<uint32_t>(pool_max_blocks));
    headless_start();
    platform_map_drive(0, dir.path.c_str());
    dos_select_disk(0);
    list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(spell_error, spell_ok);
    EXPECT_EQ(memory_buf.count, static_cast<int16_t>(stats.pool_blocks));
    free_list(failed);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  }
}

// A block goes over its target only when one group of forms equal ignoring
// case does: a group that does not fit whole starts the next block.
TEST(DictWriter, BlockOverItsTargetHoldsOneGroupOfForms) {
  const std::vector<std::string> main = {"pa", "pb", "pc", "polish", "Polish", "POLISH", "pz",
                                         "quite", "Quite", "QUITE", "quo", "Quo"};
  for (uint32_t block_size = 1; block_size <= 48; ++block_size) {
    SCOPED_TRACE(block_size);
    temp_dir dir;
    dict_options options;
    options.block_size = block_size;
    std::string error;
    ASSERT_TRUE(write_dictionaries(dir.path, {}, main, options, error)) << error;
    dict_contents d;
    ASSERT_TRUE(read_dictionary(dir.path, "MAINDICT", d, error)) << error;
    ASSERT_TRUE(check_dictionary(d, false, error)) << error;
    for (const dict_letter_info& li : d.letters)
      for (const auto& table : li.tables)
        for (const dict_block_info& b : table)
          if (b.size > block_size) {
            for (const std::string& w : b.words) EXPECT_EQ(dict_word_cmp(w, b.words.front()), 0) << w;
          }
  }
}

TEST(DictWriter, TreeFileUsesSafeLeafMarksAndOnlyUsedPieces) {
  temp_dir dir;
  dict_options options;
  options.pieces = {"ing", "qqq"};
  std::string error;
  ASSERT_TRUE(write_dictionaries(dir.path, {}, {"sing", "ring", "bring", "king"}, options, error)) << error;
  dict_contents d;
  ASSERT_TRUE(read_dictionary(dir.path, "MAINDICT", d, error)) << error;
  std::vector<std::string> leaves = d.leaves;
  std::sort(leaves.begin(), leaves.end());
  // "ing" codes every word's tail, so the single letters i, n, g go unused
  // but stay (every character must be codable); "qqq" is never used.
  EXPECT_EQ(leaves, (std::vector<std::string>{"#", "b", "g", "i", "ing", "k", "n", "r", "s"}));
  std::string tree = read_file(dir.file("HUFFTREE.BIN"));
  for (char c : tree) {
    auto u = static_cast<unsigned char>(c);
    bool letter = (u | 0x20) >= 'a' && (u | 0x20) <= 'z';
    EXPECT_TRUE(u == 0x0B || u == 0x20 || u == '\n' || letter || u == '#') << int(u);
  }
}

}  // namespace

// The common-misspelling table and its tree.
#include "engine.h"
#include "suggest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Gives a test its own pool for as long as the scope lives. A failed ASSERT returns from the test
// at once, so the cleanup sits in the destructor: it switches off any allocation failure still set
// and then releases the pool, and neither carries over into the next test.
struct pool_scope {
  pool_scope() { pool_start(); }
  ~pool_scope() {
    heap_fail_alloc(0);
    pool_release();
  }
};

TEST(CommMisspTable, HoldsNinetyAdjacentExchangesOfShortWords) {
  std::set<std::string> misspellings;
  // Indexed by misspelling length, so slots 2 to 4 are used; the ASSERTs on the size keep the
  // index inside the array.
  int by_length[5] = {};
  int count = 0;
  // The table ends at an empty string, not at a null pointer.
  for (const char* const* e = comm_missp_table; **e != '\0'; ++e, ++count) {
    std::string entry = *e;
    size_t hyphen = entry.find('-');
    ASSERT_NE(hyphen, std::string::npos) << entry;
    std::string miss = entry.substr(0, hyphen);
    std::string corr = entry.substr(hyphen + 1);
    ASSERT_GE(miss.size(), 2u) << entry;
    ASSERT_LE(miss.size(), 4u) << entry;
    ++by_length[miss.size()];
    EXPECT_TRUE(misspellings.insert(miss).second) << "twice: " << miss;
    for (char c : entry.substr(0, hyphen) + corr) EXPECT_TRUE(c >= 'a' && c <= 'z') << entry;
    ASSERT_EQ(corr.size(), miss.size()) << entry;
    // Tries each swap of two neighbouring letters and counts those that give the correction. For
    // "hte-the" the swap at 0 gives "the" and the swap at 1 gives "het", so the count is 1.
    int exchanges = 0;
    for (size_t i = 0; i + 1 < miss.size(); ++i) {
      std::string swapped = miss;
      std::swap(swapped[i], swapped[i + 1]);
      if (swapped == corr) ++exchanges;
    }
    EXPECT_EQ(exchanges, 1) << entry;
  }
  EXPECT_EQ(count, 90);
  EXPECT_EQ(by_length[2], 14);
  EXPECT_EQ(by_length[3], 33);
  EXPECT_EQ(by_length[4], 43);
  EXPECT_STREQ(comm_missp_table[0], "hte-the");
  EXPECT_STREQ(comm_missp_table[89], "ehlp-help");
}

TEST(CommMisspTree, FollowsTableOrderUnbalanced) {
  pool_scope pool;
  missp_node* root = build_comm_missp();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->text, "hte-the");
  ASSERT_NE(root->zero, nullptr);
  EXPECT_STREQ(root->zero->text, "fo-of");  // first entry below "hte"
  ASSERT_NE(root->one, nullptr);
  EXPECT_STREQ(root->one->text, "teh-the");  // first entry above it
}

TEST(CommMisspTree, SkipsAnEntryEqualToOneAlreadyIn) {
  pool_scope pool;
  // "BB-X" equals the root "bb-x" when case is ignored, so it must be dropped: the lookup still
  // gives the lower-case "x", and "cc-w" hangs directly from the root with nothing below it.
  const char* const table[] = {"bb-x", "aa-y", "BB-X", "cc-w", ""};
  missp_node* root = build_comm_missp(table);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(missp_lookup(root, "bb"), "x");
  EXPECT_STREQ(root->zero->text, "aa-y");
  EXPECT_STREQ(root->one->text, "cc-w");
  EXPECT_EQ(root->one->zero, nullptr);
  EXPECT_EQ(root->one->one, nullptr);
}

TEST(CommMisspLookup, FindsCorrectionsByMisspellingOnly) {
  pool_scope pool;
  missp_node* root = build_comm_missp();
  ASSERT_NE(root, nullptr);
  struct {
    const char* word;
    const char* correction;  // null: none
  } cases[] = {
      {"ot", "to"},     {"oto", "too"},  // one misspelling begins the other
      {"o", nullptr},   {"otoo", nullptr}, {"hda", "had"}, {"tis", "its"},
      {"the", nullptr}, {"them", nullptr},  // correct words are not in the table
      {"HTE", "the"},   {"Hte", "the"},   {"hTe", "the"},  {"ehlp", "help"},
      {"it's", nullptr}, {"'tis", nullptr}, {"t'is", nullptr}, {"", nullptr},
      {"hte-the", nullptr}, {"zzzz", nullptr}, {"aaaa", nullptr},
  };
  for (const auto& c : cases) {
    const char* got = missp_lookup(root, c.word);
    // A null result needs its own branch, as EXPECT_STREQ would compare text. The message prints
    // got only on failure, when it is not null.
    if (c.correction == nullptr)
      EXPECT_EQ(got, nullptr) << c.word << " found " << got;
    else
      EXPECT_STREQ(got, c.correction) << c.word;
  }
  // A failed build returns null, and looking a word up in that finds nothing.
  EXPECT_EQ(missp_lookup(nullptr, "hte"), nullptr);
}

TEST(CommMisspLookup, EveryEntryIsFoundInEachCase) {
  pool_scope pool;
  missp_node* root = build_comm_missp();
  ASSERT_NE(root, nullptr);
  for (const char* const* e = comm_missp_table; **e != '\0'; ++e) {
    std::string entry = *e;
    std::string miss = entry.substr(0, entry.find('-'));
    std::string corr = entry.substr(entry.find('-') + 1);
    std::string caps = miss, capitalised = miss;
    // Taking 0x20 off makes an ASCII small letter a capital, 'h' (0x68) to 'H' (0x48); it holds
    // because the table has only a to z.
    for (char& ch : caps) ch = static_cast<char>(ch - 0x20);
    capitalised[0] = static_cast<char>(capitalised[0] - 0x20);
    for (const std::string& w : {miss, caps, capitalised}) {
      const char* got = missp_lookup(root, w.c_str());
      ASSERT_NE(got, nullptr) << w;
      EXPECT_EQ(std::string(got), corr) << w;
      // Compares addresses, not text: for "hte-the" the result must be the entry plus 3 + 1, just
      // past the hyphen.
      EXPECT_EQ(got, *e + miss.size() + 1) << "points into the constant entry";
    }
  }
}

TEST(CommMisspTree, NoTreeWhenANodeCannotBeAllocated) {
  long allocations;
  {
    pool_scope pool;
    // Read after the pool has started, so that only the build's own allocations are counted.
    long before = heap_alloc_calls();
    ASSERT_NE(build_comm_missp(), nullptr);
    allocations = heap_alloc_calls() - before;
  }
  ASSERT_GT(allocations, 0);  // the nodes need more than the pool's first block
  for (long n = 1; n <= allocations; ++n) {
    pool_scope pool;
    // Set after the pool has started, so the failure falls in the build; each n up to the count
    // must give null, never a partial tree.
    heap_fail_alloc(n);
    EXPECT_EQ(build_comm_missp(), nullptr) << "allocation " << n;
  }
}

}  // namespace

// The pool, the heap's fault hook and the engine's list type.
#include "dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <malloc.h>

namespace {

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class Pool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(pool_start(), nullptr); }
  void TearDown() override {
    heap_fail_alloc(0);
    pool_release();
  }
  // Bytes left in the current block from the position.
  static size_t left() {
    return static_cast<size_t>(memory_buf.blocks[memory_buf.count - 1] + pool_block_size -
                               memory_buf.position);
  }
};

TEST_F(Pool, OddPiecesStartOddAndKeepThePositionEven) {
  char* p = memory_buf.position;
  ASSERT_EQ(addr(p) % 2, 0u);
  EXPECT_EQ(pool_alloc(3), p + 1);
  EXPECT_EQ(memory_buf.position, p + 4);
  EXPECT_EQ(pool_alloc(6), p + 4);
  EXPECT_EQ(memory_buf.position, p + 10);
}

// Blocks are even-sized and the position stays even, so "11 bytes left" of
// an odd count cannot arise; from 12 left, the rule shows the same way.
TEST_F(Pool, APieceNeverTakesTheBlocksLastByte) {
  struct Case {
    size_t n;
    bool same_block;
  } cases[] = {{10, true}, {11, false}, {12, false}, {9, true}};
  for (const Case& c : cases) {
    pool_release();
    ASSERT_NE(pool_start(), nullptr);
    ASSERT_NE(pool_alloc(pool_block_size - 12), nullptr);
    ASSERT_EQ(left(), 12u);
    char* block = memory_buf.blocks[0];
    char* piece = static_cast<char*>(pool_alloc(c.n));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(memory_buf.count, c.same_block ? 1 : 2) << c.n;
    if (c.same_block) EXPECT_LT(piece + c.n, block + pool_block_size) << c.n;
    else EXPECT_EQ(piece, memory_buf.blocks[1]) << c.n;
  }
}

TEST_F(Pool, FullPoolRefusesButServesWhatStillFits) {
  while (memory_buf.count < pool_max_blocks) ASSERT_NE(pool_alloc(30), nullptr);
  while (left() > 30) ASSERT_NE(pool_alloc(30), nullptr);  // 30 fits while 31 are left
  size_t rest = left();
  EXPECT_EQ(pool_alloc(30), nullptr);
  EXPECT_EQ(memory_buf.count, pool_max_blocks);
  EXPECT_EQ(left(), rest);
  EXPECT_NE(pool_alloc(rest - 2), nullptr);
}

TEST_F(Pool, FailedBlockAllocationLeavesThePoolAsItWas) {
  ASSERT_NE(pool_alloc(pool_block_size - 4), nullptr);
  char* pos = memory_buf.position;
  heap_fail_alloc(1);
  EXPECT_EQ(pool_alloc(8), nullptr);
  EXPECT_EQ(memory_buf.count, 1);
  EXPECT_EQ(memory_buf.position, pos);
  EXPECT_NE(pool_alloc(2), nullptr);
  EXPECT_NE(pool_alloc(8), nullptr);  // the heap works again
  EXPECT_EQ(memory_buf.count, 2);
}

TEST_F(Pool, RecordsArePointerAligned) {
  ASSERT_NE(pool_alloc(3), nullptr);
  tree_node* node = new_tree_node();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(addr(node) % alignof(tree_node), 0u);
  ASSERT_NE(pool_text(4), nullptr);
  letter_slot* slot = new_letter_slot();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(addr(slot) % alignof(letter_slot), 0u);
}

TEST(PoolStart, WithoutAFirstBlockTheFirstRequestStartsOne) {
  heap_fail_alloc(1);
  EXPECT_EQ(pool_start(), nullptr);
  EXPECT_EQ(memory_buf.count, 0);
  void* piece = pool_alloc(5);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece, memory_buf.blocks[0]);
  pool_release();
  EXPECT_EQ(memory_buf.count, 0);
}

TEST(ListAppend, AppendsAtTheTailAndKeepsTheListWhenNoNodeCanBeHad) {
  char a[] = "a", b[] = "b", c[] = "c";
  list_node* list = list_append(a, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->value, a);
  EXPECT_EQ(list_append(b, list), list);
  heap_fail_alloc(1);
  EXPECT_EQ(list_append(c, list), list);
  EXPECT_EQ(list_append(c, list), list);
  ASSERT_NE(list->link, nullptr);
  EXPECT_EQ(list->link->value, b);
  ASSERT_NE(list->link->link, nullptr);
  EXPECT_EQ(list->link->link->value, c);
  EXPECT_EQ(list->link->link->link, nullptr);
  free_list(list);
  heap_fail_alloc(1);
  EXPECT_EQ(list_append(a, nullptr), nullptr);
}

// The bytes the C heap holds in use; 0 where the allocator does not say (the
// sanitizer's), so that only the leak checker judges there.
size_t heap_bytes_in_use() { return mallinfo2().uordblks; }

TEST(ListRelease, TextsAndPairsGoWithTheirNodes) {
  // Many rounds, so that a list that kept its texts or pairs shows in the
  // heap's own count in a plain build too (and to the leak checker).
  size_t before = heap_bytes_in_use();
  for (int round = 0; round < 2000; ++round) {
    list_node* list = nullptr;
    for (const char* w : {"one", "two"}) {
      char* t = heap_text(100);
      std::memcpy(t, w, 4);
      list = list_append(t, list);
    }
    ASSERT_NE(list, nullptr);
    ASSERT_STREQ(list->link->value, "two");
    free_list_texts(list);
    pair_record* pairs = nullptr;
    for (int i = 0; i < 2; ++i) {
      auto* p = static_cast<pair_record*>(heap_alloc(sizeof(pair_record)));
      *p = pair_record{heap_text(100), heap_text(100), pairs};
      pairs = p;
    }
    free_pair_list(pairs);
  }
  size_t after = heap_bytes_in_use();
  EXPECT_LT(after, before + 64 * 1024) << "2,000 rounds of 600 bytes of texts were kept";
}

TEST(FreeLetterIndex, SharedSlotsReleaseTheirTablesOnce) {
  ASSERT_NE(pool_start(), nullptr);
  letter_index index{};
  for (size_t i = 0; i < index.size(); ++i) {
    if (i >= 24) {  // y and z share x's slot
      index[i] = index[23];
      continue;
    }
    letter_slot* slot = new_letter_slot();
    ASSERT_NE(slot, nullptr);
    *slot = letter_slot{};
    slot->kind = kind_memory;
    slot->first_table = new_block_table(2);
    slot->second_table = new_block_table(2);
    index[i] = slot;
  }
  auto* image = static_cast<uint8_t*>(heap_alloc(16));
  for (letter_slot* slot : index)
    if (slot) slot->data = image;
  free_letter_index(index);  // a double release would trip the sanitizer build
  for (letter_slot* slot : index) EXPECT_EQ(slot, nullptr);
  pool_release();
}

}  // namespace

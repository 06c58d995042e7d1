// The heap, the pool memory_buf, the record constructors, the engine's list
// type and the release of a letter index.
#include "dictionary.h"

#include <cstdint>
#include <cstdlib>

pool_state memory_buf;
const char end_key[] = "}}}}}}}}";

namespace {

long alloc_calls = 0;
long fail_at = 0;  // the allocation count that fails, 0 for none
long fail_from = 0;  // from this allocation count on all fail, 0 for none

// Serves n bytes from the current block at the first position from pos on
// that is a multiple of align and keeps the block's last byte free; else
// takes a new block. State changes only on success.
void* pool_take(char* pos, size_t n) {
  if (memory_buf.count > 0) {
    char* end = memory_buf.blocks[memory_buf.count - 1] + pool_block_size;
    if (reinterpret_cast<uintptr_t>(pos) + n < reinterpret_cast<uintptr_t>(end)) {
      memory_buf.position = pos + n;
      return pos;
    }
  }
  if (n >= pool_block_size || memory_buf.count >= pool_max_blocks) return nullptr;
  char* block = static_cast<char*>(heap_alloc(pool_block_size));
  if (!block) return nullptr;
  memory_buf.blocks[memory_buf.count++] = block;
  memory_buf.position = block + n;
  return block;
}

}  // namespace

void* heap_alloc(size_t n) {
  ++alloc_calls;
  if (fail_from > 0 && alloc_calls >= fail_from) return nullptr;
  if (fail_at > 0 && alloc_calls == fail_at) {
    fail_at = 0;
    return nullptr;
  }
  return std::malloc(n > 0 ? n : 1);
}

void heap_free(void* p) { std::free(p); }

void heap_fail_alloc(long nth) { fail_at = nth > 0 ? alloc_calls + nth : 0; }
void heap_fail_from(long nth) { fail_from = nth > 0 ? alloc_calls + nth : 0; }
long heap_alloc_calls() { return alloc_calls; }

void* pool_start() {
  memory_buf.count = 0;
  memory_buf.position = nullptr;
  char* block = static_cast<char*>(heap_alloc(pool_block_size));
  if (!block) return nullptr;
  memory_buf.blocks[0] = block;
  memory_buf.count = 1;
  memory_buf.position = block;
  return block;
}

void* pool_alloc(size_t n) {
  char* pos = memory_buf.position;
  if (memory_buf.count > 0 && ((reinterpret_cast<uintptr_t>(pos) + n) & 1u)) ++pos;
  return pool_take(pos, n);
}

void* pool_alloc_record(size_t n) {
  char* pos = memory_buf.position;
  if (memory_buf.count > 0) {
    constexpr uintptr_t align = alignof(void*);
    uintptr_t a = (reinterpret_cast<uintptr_t>(pos) + align - 1) & ~(align - 1);
    pos += a - reinterpret_cast<uintptr_t>(pos);
  }
  return pool_take(pos, n);
}

void pool_release() {
  while (memory_buf.count > 0) heap_free(memory_buf.blocks[--memory_buf.count]);
  memory_buf.position = nullptr;
}

char* pool_text(size_t n) { return static_cast<char*>(pool_alloc(n + 1)); }
char* heap_text(size_t n) { return static_cast<char*>(heap_alloc(n + 1)); }

tree_node* new_tree_node() { return static_cast<tree_node*>(pool_alloc_record(sizeof(tree_node))); }
letter_slot* new_letter_slot() {
  return static_cast<letter_slot*>(pool_alloc_record(sizeof(letter_slot)));
}
index_entry* new_block_table(size_t n) {
  return static_cast<index_entry*>(heap_alloc(n * sizeof(index_entry)));
}

list_node* new_list_node() { return static_cast<list_node*>(heap_alloc(sizeof(list_node))); }

list_node* list_append(char* value, list_node* list) {
  list_node* node = new_list_node();
  if (!node) return list;
  node->value = value;
  node->link = nullptr;
  if (!list) return node;
  list_node* tail = list;
  while (tail->link) tail = tail->link;
  tail->link = node;
  return list;
}

void free_list(list_node* list) {
  while (list) {
    list_node* next = list->link;
    heap_free(list);
    list = next;
  }
}

void free_list_texts(list_node* list) {
  while (list) {
    list_node* next = list->link;
    heap_free(list->value);
    heap_free(list);
    list = next;
  }
}

void free_pair_list(pair_record* list) {
  while (list) {
    pair_record* next = list->link;
    heap_free(list->first);
    heap_free(list->second);
    heap_free(list);
    list = next;
  }
}

letter_slot* slot_for(const letter_index& index, const char* word) {
  const latin_letter first = latin_letter_at(word);
  if (first.length == 0) return nullptr;
  return index[static_cast<size_t>(first.folded[0] - 'a')];
}

void free_letter_index(letter_index& index) {
  if (index[0] && index[0]->kind == kind_memory) heap_free(index[0]->data);
  for (size_t i = 0; i < index.size(); ++i) {
    letter_slot* slot = index[i];
    // Letters that share a slot sit next to each other: release the run's
    // tables once, at its last letter.
    if (slot && (i + 1 == index.size() || index[i + 1] != slot)) {
      heap_free(slot->first_table);
      heap_free(slot->second_table);
    }
  }
  index.fill(nullptr);
}

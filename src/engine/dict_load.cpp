// Loading the two dictionaries' letter indexes (and the fast dictionary's data
// image) and the Huffman tree.
#include "dictionary.h"

#include "platform.h"

#include <cstring>

namespace {

constexpr int key_field = 30;
constexpr uint16_t max_table_records = 10922;
constexpr uint32_t max_block_bytes = 32767;
constexpr uint32_t max_image_bytes = 65535;
constexpr uint8_t inner_mark = 0x0B;
constexpr char empty_text[] = "";

// A big-endian number of width bytes, read one byte at a time (numbers are
// never read together with their neighbours, so a file that ends inside one
// stops the load right there).
bool read_number(int file, int width, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    uint8_t b;
    if (!read_exact(file, &b, 1)) return false;
    v = v << 8 | b;
  }
  *value = v;
  return true;
}

bool read_count(int file, uint16_t* count) {
  uint32_t v;
  if (!read_number(file, 2, &v)) return false;
  *count = static_cast<uint16_t>(v);
  return true;
}

// Reads n records into table. The last one is the end record: its key bytes
// are dropped and its key is end_key. False on a short read, a key without
// its zero byte, or a key that cannot be had from the pool.
bool read_block_table(int file, index_entry* table, uint16_t n) {
  uint8_t record[key_field];
  for (uint16_t j = 0; j < n; ++j) {
    if (!read_exact(file, record, key_field)) return false;
    uint32_t offset;
    if (!read_number(file, 4, &offset)) return false;
    table[j].offset = offset;
    if (j + 1 == n) {
      table[j].key = end_key;
      continue;
    }
    const void* zero = std::memchr(record, 0, key_field);
    if (!zero) return false;
    size_t len = static_cast<size_t>(static_cast<const uint8_t*>(zero) - record);
    char* key = pool_text(len);
    if (!key) return false;
    std::memcpy(key, record, len + 1);
    table[j].key = key;
  }
  return true;
}

// Offsets within a table go up, block by block, by at most 32,767 bytes.
bool blocks_in_order(const index_entry* table, uint16_t n) {
  for (uint16_t j = 0; j + 1 < n; ++j) {
    if (table[j + 1].offset < table[j].offset) return false;
    if (table[j + 1].offset - table[j].offset > max_block_bytes) return false;
  }
  return true;
}

// A table of n records read into a new heap array; null on any failure
// (nothing is left allocated but pool texts).
index_entry* read_table(int file, uint16_t n) {
  if (n < 2 || n > max_table_records) return nullptr;
  index_entry* table = new_block_table(n);
  if (!table) return nullptr;
  if (!read_block_table(file, table, n) || !blocks_in_order(table, n)) {
    heap_free(table);
    return nullptr;
  }
  return table;
}

// Reads the 26 letter groups into index. On failure releases what it built.
bool read_index(int file, int16_t kind, letter_index& index) {
  letter_slot* previous = nullptr;
  size_t letter = 0;
  for (; letter < index.size(); ++letter) {
    uint16_t count1;
    if (!read_count(file, &count1)) break;
    if (count1 == 0) {
      if (!previous) break;  // the letter a must have entries
      index[letter] = previous;
      continue;
    }
    letter_slot* slot = new_letter_slot();
    if (!slot) break;
    *slot = letter_slot{};
    slot->kind = kind;
    slot->handle = -1;
    slot->first_table = read_table(file, count1);
    if (!slot->first_table) break;
    index[letter] = slot;  // from here on free_letter_index releases it
    slot->first_count = count1;
    slot->first_key = slot->first_table[0].key;
    uint16_t count2;
    if (!read_count(file, &count2)) break;
    slot->second_table = read_table(file, count2);
    if (!slot->second_table) break;
    slot->second_count = count2;
    previous = slot;
  }
  if (letter == index.size()) return true;
  free_letter_index(index);
  return false;
}

// The offsets of every table lie within the image of size bytes.
bool offsets_within(const letter_index& index, uint32_t size) {
  for (const letter_slot* slot : index) {
    if (slot->first_table[slot->first_count - 1].offset > size ||
        slot->second_table[slot->second_count - 1].offset > size)
      return false;
  }
  return true;
}

// Reads the fast dictionary's data image and hands it to every slot.
bool load_image(int file, letter_index& index) {
  const letter_slot* z = index[index.size() - 1];
  uint32_t size = z->second_table[z->second_count - 1].offset;
  if (size > max_image_bytes || !offsets_within(index, size)) return false;
  auto* image = static_cast<uint8_t*>(heap_alloc(size));
  if (!image) return false;
  std::memset(image, 0, size);
  read_exact(file, image, size);  // a short read leaves spell_error 3 and the image as read
  for (letter_slot* slot : index) {
    slot->data = image;
    slot->data_size = size;
  }
  return true;
}

// One node (and its subtrees) of the tree file. Null on a short read or a
// read error, a failed allocation, an empty leaf or nesting deeper than max_tree_depth.
tree_node* read_tree(int file, int depth, bool* has_end, bool* has_high) {
  if (depth > max_tree_depth) return nullptr;
  uint8_t mark;
  if (!read_exact(file, &mark, 1)) return nullptr;
  tree_node* node = new_tree_node();
  if (!node) return nullptr;
  if (mark == inner_mark) {
    node->text = empty_text;
    node->zero = read_tree(file, depth + 1, has_end, has_high);
    if (!node->zero) return nullptr;
    node->one = read_tree(file, depth + 1, has_end, has_high);
    if (!node->one) return nullptr;
    return node;
  }
  char token[word_buf_size];
  bool read_failed = false;
  read_token(file, token, &read_failed, true);  // a text that ends the file still counts
  if (read_failed) {
    spell_error = spell_short_read;  // a failed read is no end of file
    return nullptr;
  }
  size_t len = std::strlen(token);
  if (len == 0) return nullptr;
  char* text = pool_text(len);
  if (!text) return nullptr;
  std::memcpy(text, token, len + 1);
  if (std::strcmp(text, "#") == 0) *has_end = true;
  for (const char* t = text; *t; ++t)
    if (static_cast<uint8_t>(*t) >= 0x80) *has_high = true;
  *node = tree_node{text, nullptr, nullptr};
  return node;
}

}  // namespace

bool read_exact(int file, void* buffer, size_t n) {
  long got = dos_read(file, buffer, n);
  if (got == static_cast<long>(n)) return true;
  spell_error = spell_short_read;
  return false;
}

bool load_dictionary(int16_t kind, letter_index& index, const char* data_name,
                     const char* index_name) {
  index.fill(nullptr);
  int data = dos_open(data_name, dos_access_read);
  if (data < 0) {
    spell_error = spell_open_failed;
    return false;
  }
  int idx = dos_open(index_name, dos_access_read);
  if (idx < 0) {
    spell_error = spell_open_failed;
    engine_close(data);
    return false;
  }
  bool ok = read_index(idx, kind, index);
  engine_close(idx);
  if (ok && kind == kind_memory && !load_image(data, index)) {
    free_letter_index(index);
    ok = false;
  }
  engine_close(data);
  return ok;
}

tree_node* load_huff_tree(const char* name) {
  dict_utf8_words = false;
  int file = dos_open(name, dos_access_read);
  if (file < 0) {
    spell_error = spell_open_failed;
    return nullptr;
  }
  bool has_end = false, has_high = false;
  tree_node* root = read_tree(file, 0, &has_end, &has_high);
  engine_close(file);
  // A tree whose root is a leaf would decode without reading a bit.
  if (!root || !root->zero || !has_end) return nullptr;
  dict_utf8_words = has_high;
  return root;
}

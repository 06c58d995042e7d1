// Reading blocks, decoding their words, and looking a word up.
#include "dictionary.h"

#include "decode_table.h"
#include "platform.h"

#include <cstring>

bit_reader* open_block(letter_slot* slot, const index_entry* entry) {
  auto* reader = static_cast<bit_reader*>(heap_alloc(sizeof(bit_reader)));
  if (!reader) return nullptr;
  // The loader has checked that offsets go up by at most 32,767 bytes and, for
  // the image, stay within it.
  uint32_t size = entry[1].offset - entry[0].offset;
  const uint8_t* start;
  if (slot->kind == kind_disk) {
    auto* buffer = static_cast<uint8_t*>(heap_alloc(size));
    if (!buffer) {
      heap_free(reader);
      return nullptr;
    }
    if (dos_seek(slot->handle, static_cast<long>(entry->offset), dos_origin_start) < 0 ||
        !read_exact(slot->handle, buffer, size)) {
      spell_error = spell_short_read;
      heap_free(buffer);
      heap_free(reader);
      return nullptr;
    }
    start = buffer;
  } else {
    start = slot->data + entry->offset;
  }
  *reader = bit_reader{start, start, 7, start + size, false, false, 0};
  return reader;
}

void close_block(letter_slot* slot, bit_reader* reader) {
  if (slot->kind == kind_disk) heap_free(const_cast<uint8_t*>(reader->block_start));
  heap_free(reader);
}

int read_bit(bit_reader* reader) {
  if (reader->current >= reader->block_end) {
    reader->overrun = true;
    return 0;
  }
  int bit = (*reader->current >> reader->bit_number) & 1;
  if (reader->bit_number > 0) {
    --reader->bit_number;
  } else {
    reader->bit_number = 7;
    ++reader->current;
  }
  return bit;
}

int read_prefix_len(bit_reader* reader) {
  int n = 0;
  for (int i = 0; i < 4; ++i) n = n << 1 | read_bit(reader);
  return n;
}

int decode_suffix(char* out, bit_reader* reader, const tree_node* tree) {
  size_t len = 0;
  out[0] = 0;
  for (;;) {
    const tree_node* node = tree;
    while (node->zero) {
      node = read_bit(reader) ? node->one : node->zero;
      if (reader->overrun) return -1;
    }
    if (std::strcmp(node->text, "#") == 0) return static_cast<int>(len);
    size_t add = std::strlen(node->text);
    if (len + add > static_cast<size_t>(max_word_len)) return -1;
    std::memcpy(out + len, node->text, add + 1);
    len += add;
  }
}

// The bit decoder: the reference the table decoder agrees with, and the
// decoder for a tree without a table (decode_word, in decode_table.cpp,
// chooses).
int bit_decode_word(const tree_node* tree, bit_reader* reader, char* buffer) {
  if (!reader->ended) {
    int n = read_prefix_len(reader);
    char suffix[word_buf_size];
    int s = n <= reader->word_len && !reader->overrun ? decode_suffix(suffix, reader, tree) : -1;
    if (s >= 0 && n + s <= max_word_len) {
      buffer[n] = 0;
      std::memcpy(buffer + n, suffix, static_cast<size_t>(s) + 1);
      reader->word_len = static_cast<int16_t>(n + s);
      if (n + s > 0) return n + s;
    }
  }
  // The end word, or a fault that ends the block just the same.
  reader->ended = true;
  reader->word_len = 0;
  buffer[0] = 0;
  return 0;
}

bool case_fits(const char* dict_word, const char* text_word) {
  if (is_all_caps(dict_word) && !is_all_caps(text_word)) return false;
  if (is_capitalised(dict_word) && is_all_lower(text_word)) return false;
  return true;
}

const index_entry* find_block(const letter_slot* slot, const char* word) {
  const index_entry* table =
      word_cmp_folded(word, slot->first_key) > 0 ? slot->second_table : slot->first_table;
  const index_entry* e = table + 1;
  while (e->key != end_key && word_cmp_folded(word, e->key) > 0) ++e;
  return e - 1;
}

bool search_block(const tree_node* tree, letter_slot* slot, const index_entry* entry,
                  const char* word) {
  int len = static_cast<int>(std::strlen(word));
  if (len == 0) return false;
  bit_reader* reader = open_block(slot, entry);
  if (!reader) return false;
  char d[word_buf_size] = {};
  int c = 1;
  for (;;) {
    int n = decode_word(tree, reader, d);
    if (n == len) {
      c = word_cmp_folded(word, d);
      if (c <= 0) break;
    }
    if (n == 0) break;
  }
  bool found = c == 0 && case_fits(d, word);
  close_block(slot, reader);
  return found;
}

namespace {

// A word in capitals may write ß as SS (STRASSE for Straße, MASSE for both
// Masse and Maße): each SS of it is tried as ß too, in every combination of
// its first few. ß takes the two bytes of SS, so the word keeps its length.
bool lookup_sharp_s(const tree_node* tree, letter_slot* slot, const char* word) {
  constexpr int most = 4;
  size_t at[most];
  int count = 0;
  const size_t len = std::strlen(word);
  for (size_t i = 0; i + 1 < len && count < most; ++i)
    if (word[i] == 'S' && word[i + 1] == 'S') at[count++] = i++;
  for (unsigned mask = 1; mask < (1u << count); ++mask) {
    char form[word_buf_size];
    std::memcpy(form, word, len + 1);
    for (int k = 0; k < count; ++k)
      if (mask & (1u << k)) {
        form[at[k]] = static_cast<char>(0xC3);
        form[at[k] + 1] = static_cast<char>(0x9F);
      }
    if (search_block(tree, slot, find_block(slot, form), form)) return true;
  }
  return false;
}

}  // namespace

bool lookup_word(const tree_node* tree, letter_slot* slot, const char* word) {
  if (!tree || !slot) return false;
  if (search_block(tree, slot, find_block(slot, word), word)) return true;
  return dict_utf8_words && std::strlen(word) <= static_cast<size_t>(max_word_len) && is_all_caps(word) &&
         lookup_sharp_s(tree, slot, word);
}

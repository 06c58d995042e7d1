// Dictionary reader: tree, index and block decoding with bounds checks,
// and the invariant checks of check_dictionary.
#include "dict_reader.h"

#include "dict_writer.h"
#include "words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Loads a dictionary's tree, index and data files whole into memory, then decodes each block the
// index names into a dict_contents. The tree becomes a flat vector of nodes, and every block's
// bits are walked through it from the root to spell out words. Reading stops at the first fault
// with a message in error, and decoding checks only what it needs to stay within the bytes. Order,
// block sizes and the joins between blocks are tested afterwards by check_dictionary, which works
// on the decoded contents alone.
constexpr int max_tree_depth = 4096;

bool read_whole(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  // A short read looks the same at the end of the file and on a failure, so the stream must be
  // asked before it is closed.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) error = "cannot read " + path;
  return ok;
}

// Bytes from 0x80 up are the UTF-8 letters of another language's disk.
bool is_token_char(uint8_t c) { return is_letter(c) || c == '\'' || c == '-' || c == '#' || c >= 0x80; }

// Children are indexes into tree_reader::nodes. An inner node gets both and a leaf keeps -1 in
// both, so testing zero alone tells them apart.
struct node {
  int zero = -1, one = -1;
  std::string text;  // leaves only
};

// The cursor at is shared by read_token and read, so each subtree starts where the one before it
// stopped. The reader only refers to bytes, which must outlive it.
struct tree_reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  std::vector<node> nodes;
  std::string error;

  // The token reader's rules: skip non-token bytes, take up to 29 token
  // bytes, consume the byte that ends the token.
  std::string read_token() {
    std::string t;
    if (at >= bytes.size()) return t;
    uint8_t c = bytes[at++];
    while (!is_token_char(c)) {
      if (at >= bytes.size()) return t;
      c = bytes[at++];
    }
    for (;;) {
      t.push_back(static_cast<char>(c));
      if (at >= bytes.size()) return t;
      c = bytes[at++];
      // The byte just read is dropped even when it is a token byte: after 29 stored characters the
      // 30th is lost, and the next token can begin with the 31st.
      if (!is_token_char(c) || t.size() >= 29) return t;
    }
  }

  // Returns the index of the subtree's root, or -1 with error set. A 0x0B byte is followed by the
  // zero subtree and then the one subtree; any other byte is consumed as the mark of a leaf, whose
  // text comes after it. So 0x0B, space, a, space, space, # gives a root with leaf "a" under 0 and
  // leaf "#" under 1.
  int read(int depth) {
    // Bounds the recursion, so a long run of 0x0B bytes cannot exhaust the call stack.
    if (depth > max_tree_depth) {
      error = "tree deeper than " + std::to_string(max_tree_depth);
      return -1;
    }
    if (at >= bytes.size()) {
      error = "tree ends early";
      return -1;
    }
    uint8_t mark = bytes[at++];
    // Kept as an index, not a reference: the recursive calls append to nodes and may move its
    // storage.
    int me = static_cast<int>(nodes.size());
    nodes.emplace_back();
    if (mark == 0x0B) {
      int z = read(depth + 1);
      if (z < 0) return -1;
      int o = read(depth + 1);
      if (o < 0) return -1;
      nodes[me].zero = z;
      nodes[me].one = o;
      return me;
    }
    std::string t = read_token();
    if (t.empty()) {
      error = "leaf without text";
      return -1;
    }
    nodes[me].text = t;
    return me;
  }
};

// Hands out bits from the highest of each byte down: at pos 9 it reads byte 1 shifted right by 6.
// The position is 64 bits wide so that size times 8 cannot overflow.
struct bits {
  const uint8_t* p;
  uint32_t size;
  uint64_t pos = 0;  // bit position
  bool take(int& b) {
    if (pos >= static_cast<uint64_t>(size) * 8) return false;
    b = (p[pos >> 3] >> (7 - (pos & 7))) & 1;
    ++pos;
    return true;
  }
};

// Decodes one block; false with error on any fault.
bool decode_block(const std::vector<node>& tree, int root, const uint8_t* data, uint32_t size,
                  std::vector<std::string>& words, std::string& error) {
  // Each word is stored as a 4-bit count of characters shared with the word before it, then the
  // codes of its remaining pieces up to "#". After "cart", a count of 3 and the leaves "e" and "#"
  // give "care".
  bits in{data, size};
  std::string previous;
  for (;;) {
    unsigned prefix = 0;
    for (int i = 0; i < 4; ++i) {
      int b;
      if (!in.take(b)) {
        error = "block ends without its end word";
        return false;
      }
      prefix = (prefix << 1) | static_cast<unsigned>(b);
    }
    // The first word of a block has nothing before it, so only a count of 0 passes here.
    if (prefix > previous.size()) {
      error = "prefix length " + std::to_string(prefix) + " longer than the previous word";
      return false;
    }
    std::string word = previous.substr(0, prefix);
    for (;;) {
      int at = root;
      // A root that was itself a leaf would use up no bits; read_dictionary rules that out by
      // asking for two leaves.
      while (tree[at].zero >= 0) {
        int b;
        if (!in.take(b)) {
          error = "block ends without its end word";
          return false;
        }
        at = b ? tree[at].one : tree[at].zero;
      }
      if (tree[at].text == "#") break;
      word += tree[at].text;
      if (word.size() > 29) {
        error = "decoded word longer than 29 characters";
        return false;
      }
    }
    // A count of 0 followed at once by "#" is the end word. Bits left after it are not looked at.
    if (word.empty()) return true;
    words.push_back(word);
    previous = word;
  }
}

// High byte first: 0x01 0x02 reads as 258. The caller must have checked that the bytes are there.
uint32_t get_u16(const std::vector<uint8_t>& b, size_t at) { return (uint32_t{b[at]} << 8) | b[at + 1]; }
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

bool leq(const std::string& a, const std::string& b) { return dict_word_cmp(a, b) <= 0; }
bool less(const std::string& a, const std::string& b) { return dict_word_cmp(a, b) < 0; }

}  // namespace

// On failure out holds whatever was decoded before the fault, so it is to be used only when this
// returns true.
bool read_dictionary(const std::string& dir, const std::string& name, dict_contents& out, std::string& error) {
  out = dict_contents();
  std::vector<uint8_t> tree_bytes, index, data;
  if (!read_whole(dir + "/HUFFTREE.BIN", tree_bytes, error) || !read_whole(dir + "/" + name + ".IDX", index, error) ||
      !read_whole(dir + "/" + name + ".HUF", data, error))
    return false;
  tree_reader tr{tree_bytes, 0, {}, {}};
  int root = tr.read(0);
  if (root < 0) {
    error = "HUFFTREE.BIN: " + tr.error;
    return false;
  }
  bool has_end = false;
  std::vector<std::pair<int, std::string>> stack{{root, ""}};
  while (!stack.empty()) {
    // A copy, since pop_back destroys the entry it came from.
    auto [at, path] = stack.back();
    stack.pop_back();
    const node& n = tr.nodes[at];
    if (n.zero >= 0) {
      // The one branch is pushed first so that the zero branch is popped first; leaves and codes
      // then come out in the order the file lists them.
      stack.push_back({n.one, path + "1"});
      stack.push_back({n.zero, path + "0"});
      continue;
    }
    out.leaves.push_back(n.text);
    out.codes.push_back(path);
    out.tree_depth = std::max(out.tree_depth, static_cast<int>(path.size()));
    if (n.text == "#" && !has_end) {
      has_end = true;
      out.end_code = path;
    }
  }
  if (!has_end || out.leaves.size() < 2) {
    error = "HUFFTREE.BIN: the tree needs two leaves, one of them \"#\"";
    return false;
  }
  out.data_size = static_cast<uint32_t>(data.size());

  const std::string idx = name + ".IDX: ";
  size_t at = 0;
  for (int letter = 0; letter < 26; ++letter) {
    dict_letter_info& li = out.letters[letter];
    for (int k = 0; k < 2; ++k) {
      if (at + 2 > index.size()) {
        error = idx + "ends inside letter " + static_cast<char>('a' + letter);
        return false;
      }
      uint32_t count = get_u16(index, at);
      at += 2;
      // An absent letter is a single zero count. Once the first table has records, a second table
      // must follow.
      if (k == 0 && count == 0) break;
      li.present = true;
      // The count includes the closing record, so 2 is the smallest table, with one block.
      if (count < 2) {
        error = idx + "letter " + static_cast<char>('a' + letter) + " has a table without a block";
        return false;
      }
      // A record is a 30-byte key field and a 4-byte offset; 3 records need 102 bytes. Checking
      // the whole table here lets the loop below read without further tests of the index size.
      if (at + size_t{count} * 34 > index.size()) {
        error = idx + "ends inside letter " + static_cast<char>('a' + letter);
        return false;
      }
      std::vector<std::string> keys;
      std::vector<uint32_t> offsets;
      for (uint32_t r = 0; r < count; ++r) {
        const char* key = reinterpret_cast<const char*>(&index[at]);
        if (std::memchr(key, 0, 30) == nullptr) {
          error = idx + "a key without its zero byte";
          return false;
        }
        // The last record only marks where the last block ends, so its key is dropped.
        keys.push_back(r + 1 < count ? std::string(key) : std::string());
        offsets.push_back(get_u32(index, at + 30));
        at += 34;
      }
      if (k == 0) li.first_key = keys[0];
      for (uint32_t r = 0; r + 1 < count; ++r) {
        // Must come before the subtraction, which is unsigned and would wrap. Offsets 0, 120 and
        // 200 give blocks of 120 and 80 bytes.
        if (offsets[r + 1] < offsets[r] || offsets[r + 1] > data.size()) {
          error = name + ".HUF: block at " + std::to_string(offsets[r]) + " runs outside the file";
          return false;
        }
        dict_block_info b;
        b.key = keys[r];
        b.offset = offsets[r];
        b.size = offsets[r + 1] - offsets[r];
        std::string why;
        if (!decode_block(tr.nodes, root, data.data() + b.offset, b.size, b.words, why)) {
          error = name + ".HUF: block at " + std::to_string(b.offset) + ": " + why;
          return false;
        }
        li.tables[k].push_back(std::move(b));
      }
      li.table_end[k] = offsets.back();
    }
  }
  return true;
}

bool check_dictionary(const dict_contents& d, bool fast, std::string& error) {
  if (!d.letters[0].present) {
    error = "letter a has no entries";
    return false;
  }
  if (fast && d.data_size > dict_max_fast_data) {
    error = "fast data of " + std::to_string(d.data_size) + " bytes";
    return false;
  }
  // Runs on across tables and letters: the blocks must cover the data file from 0 without gaps or
  // overlaps.
  uint32_t expected_offset = 0;
  const dict_letter_info* last_present = nullptr;
  for (int letter = 0; letter < 26; ++letter) {
    const dict_letter_info& li = d.letters[letter];
    if (!li.present) continue;
    last_present = &li;
    const std::string where = std::string("letter ") + static_cast<char>('a' + letter) + ": ";
    // Carried from the first table into the second, so the letter's words must ascend across both.
    // Equal neighbours pass.
    std::string previous;
    for (int k = 0; k < 2; ++k) {
      const auto& table = li.tables[k];
      if (table.size() + 1 > dict_max_table_records) {
        error = where + "table of " + std::to_string(table.size() + 1) + " records";
        return false;
      }
      for (size_t j = 0; j < table.size(); ++j) {
        const dict_block_info& b = table[j];
        if (b.offset != expected_offset) {
          error = where + "block at " + std::to_string(b.offset) + " does not follow the one before";
          return false;
        }
        expected_offset += b.size;
        if (b.size > dict_max_block_size) {
          error = where + "block of " + std::to_string(b.size) + " bytes";
          return false;
        }
        // A table's first key does not take part here. From the second block on, a key is no
        // smaller than any word of the block before and smaller than every word of its own: with
        // key "cat", "cat" itself belongs to the earlier block.
        if (j >= 1) {
          if (j >= 2 && !less(table[j - 1].key, b.key)) {
            error = where + "keys \"" + table[j - 1].key + "\" and \"" + b.key + "\" do not ascend";
            return false;
          }
          for (const std::string& w : table[j - 1].words)
            if (!leq(w, b.key)) {
              error = where + "key \"" + b.key + "\" sorts before \"" + w + "\" of the block before it";
              return false;
            }
          for (const std::string& w : b.words)
            if (!less(b.key, w)) {
              error = where + "key \"" + b.key + "\" does not sort before \"" + w + "\" of its block";
              return false;
            }
        }
        for (const std::string& w : b.words) {
          const latin_letter initial = latin_letter_at(w.c_str());
          // Accented initials file under their folded letter, so "été" belongs to e and "œuvre" to
          // o.
          if (initial.length == 0 || initial.folded[0] - 'a' != letter) {
            error = where + "word \"" + w + "\" has another initial";
            return false;
          }
          // The first key divides the letter's tables: words up to and including it are in the
          // first, later ones in the second.
          if (k == 0 && !leq(w, li.first_key)) {
            error = where + "first key \"" + li.first_key + "\" sorts before \"" + w + "\" of the first table";
            return false;
          }
          if (k == 1 && !less(li.first_key, w)) {
            error = where + "first key \"" + li.first_key + "\" does not sort before \"" + w + "\" of the second table";
            return false;
          }
          if (!previous.empty() && dict_word_cmp(previous, w) > 0) {
            error = where + "\"" + w + "\" follows \"" + previous + "\"";
            return false;
          }
          previous = w;
        }
      }
      if (li.table_end[k] != expected_offset) {
        error = where + "end record does not close the last block";
        return false;
      }
    }
  }
  // With the offset checks above, this shows that no data bytes lie beyond the last block.
  if (last_present && last_present->table_end[1] != d.data_size) {
    error = "the last table ends at " + std::to_string(last_present->table_end[1]) + ", the data file at " +
            std::to_string(d.data_size);
    return false;
  }
  return true;
}

// Words come letter by letter, first table before second, with duplicates kept.
std::vector<std::string> dictionary_words(const dict_contents& d) {
  std::vector<std::string> words;
  for (const dict_letter_info& li : d.letters)
    for (const auto& table : li.tables)
      for (const dict_block_info& b : table) words.insert(words.end(), b.words.begin(), b.words.end());
  return words;
}

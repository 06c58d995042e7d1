/*
 * Builds the tree, data and index bytes of a small dictionary in memory. Words go through
 * hand_block into bit-packed blocks, and hand_dictionary appends these to one data string shared
 * by every letter while the index records note where each begins. The codes from hand_code match
 * the tree only because tree_of splits 32 leaves evenly, so a leaf's number is its 5-bit path.
 */
#include "hand_dict.h"

#include <algorithm>

void bit_writer::put(uint32_t value, int nbits) {
  for (int i = nbits - 1; i >= 0; --i) {
    // Starting at 8, used makes the first bit push a byte, so back() never meets an empty string.
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    if ((value >> i) & 1) bytes.back() = static_cast<char>(bytes.back() | (0x80 >> used));
    ++used;
  }
}

namespace {

const char* const leaves[32] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
                                "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
                                "w", "x", "y", "z", "'", "-", "#", "th", "er", "in"};

void tree_of(int lo, int hi, std::string& out) {
  if (hi - lo == 1) {
    out += ' ';
    out += leaves[lo];
    out += '\n';
    return;
  }
  out += '\x0B';
  tree_of(lo, (lo + hi) / 2, out);
  tree_of((lo + hi) / 2, hi, out);
}

}  // namespace

std::string hand_tree_file() {
  std::string out;
  tree_of(0, 32, out);
  return out;
}

uint32_t hand_code(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');  // no capitals in this tree
  if (c == '\'') return 26;
  if (c == '-') return 27;
  // Any other character gets the end mark's code, which ends the word early.
  return 28;
}

std::string hand_block(const std::vector<std::string>& words) {
  bit_writer w;
  std::string prev;
  for (const std::string& word : words) {
    // The prefix length has 4 bits, hence the cap of 15. "an" after "am" is written as 1, n, end
    // mark: 14 bits.
    size_t p = 0;
    while (p < 15 && p < prev.size() && p < word.size() && prev[p] == word[p]) ++p;
    w.put(static_cast<uint32_t>(p), 4);
    for (size_t i = p; i < word.size(); ++i) w.put(hand_code(word[i]), 5);
    w.put(28, 5);
    prev = word;
  }
  // The end word shares nothing and has no letters: 9 bits.
  w.put(0, 4);
  w.put(28, 5);
  return w.bytes;
}

std::string be16(uint16_t n) { return {static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)}; }

std::string index_record(const std::string& key, uint32_t offset) {
  std::string r = key.substr(0, 30);
  r.resize(30, '\0');
  for (int s = 24; s >= 0; s -= 8) r += static_cast<char>((offset >> s) & 0xFF);
  return r;
}

hand_files hand_dictionary(const std::vector<hand_letter>& letters) {
  hand_files f;
  for (size_t i = 0; i < 26; ++i) {
    if (i >= letters.size() || letters[i].first.empty()) {
      f.index += be16(0);
      continue;
    }
    const hand_letter& l = letters[i];
    std::string first_key = l.first.back().empty() ? "" : l.first.back().back();
    auto table = [&](const std::vector<std::vector<std::string>>& blocks, const std::string& key0) {
      // One record more than blocks: the last holds only the offset where the final block ends.
      std::string t = be16(static_cast<uint16_t>(blocks.size() + 1));
      for (size_t j = 0; j < blocks.size(); ++j) {
        std::string key = j == 0 ? key0 : (blocks[j - 1].empty() ? "" : blocks[j - 1].back());
        // The offset must be taken before the block is appended.
        t += index_record(key, static_cast<uint32_t>(f.data.size()));
        f.data += hand_block(blocks[j]);
      }
      t += index_record("garbage end key", static_cast<uint32_t>(f.data.size()));
      return t;
    };
    f.index += table(l.first, first_key);
    // A second table needs one block at least: an empty one when none is given.
    f.index += table(l.second.empty() ? std::vector<std::vector<std::string>>{{}} : l.second, "");
  }
  return f;
}

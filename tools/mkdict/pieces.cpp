// Pair joining over the coded suffixes of the word lists.
#include "pieces.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

// Length of the opening both words share, at most 15: "card" and "care" give 3.
size_t coded_prefix(const std::string& previous, const std::string& word) {
  size_t n = std::min({previous.size(), word.size(), size_t{15}});
  size_t i = 0;
  while (i < n && previous[i] == word[i]) ++i;
  return i;
}

// Setting bit 0x20 makes the two cases of an ASCII letter equal: M (0x4D) and m (0x6D) both give
// 0x6D.
int initial(const std::string& w) { return w[0] | 0x20; }

}  // namespace

std::vector<std::string> choose_pieces(const std::vector<const std::vector<std::string>*>& lists, int count,
                                       int max_len) {
  // Each suffix as a sequence of leaf ids; ids index texts.
  std::vector<std::string> texts;
  std::map<std::string, int> id_of;
  // Gives a known text its old id and a new one the next free number, so ids stay dense and can
  // index both texts and the pair table.
  auto id = [&](const std::string& t) {
    auto it = id_of.find(t);
    if (it != id_of.end()) return it->second;
    int n = static_cast<int>(texts.size());
    texts.push_back(t);
    id_of.emplace(t, n);
    return n;
  };
  std::vector<std::vector<int>> suffixes;
  for (const auto* list : lists) {
    const std::vector<std::string>& words = *list;
    for (size_t i = 0; i < words.size(); ++i) {
      size_t p = (i > 0 && initial(words[i - 1]) == initial(words[i])) ? coded_prefix(words[i - 1], words[i]) : 0;
      std::vector<int> s;
      for (size_t k = p; k < words[i].size(); ++k) s.push_back(id(std::string(1, words[i][k])));
      // A suffix of one leaf holds no pair: "care" after "card" leaves just "e".
      if (s.size() > 1) suffixes.push_back(std::move(s));
    }
  }
  std::vector<std::string> pieces;
  while (static_cast<int>(pieces.size()) < count) {
    const size_t n = texts.size();
    // One counter for each ordered pair, at a * n + b. It is rebuilt each round, as a joining may
    // add an id and changes the neighbours.
    std::vector<uint64_t> pairs(n * n, 0);
    for (const auto& s : suffixes)
      for (size_t k = 0; k + 1 < s.size(); ++k)
        if (texts[s[k]].size() + texts[s[k + 1]].size() <= static_cast<size_t>(max_len))
          pairs[static_cast<size_t>(s[k]) * n + static_cast<size_t>(s[k + 1])]++;
    std::pair<int, int> best{-1, -1};
    uint64_t best_count = 0;
    std::string best_text;
    for (size_t a = 0; a < n; ++a)
      for (size_t b = 0; b < n; ++b) {
        uint64_t c = pairs[a * n + b];
        if (c == 0 || c < best_count) continue;
        std::string t = texts[a] + texts[b];
        if (c > best_count || t < best_text) {
          best = {static_cast<int>(a), static_cast<int>(b)};
          best_count = c;
          best_text = t;
        }
      }
    // A pair seen once is not worth a leaf, so fewer than count pieces may come back.
    if (best_count < 2) break;
    // Different pairs can spell the same text: "ab" + "c" and "a" + "bc". The second joining
    // reuses the id and adds no piece, but it shortens suffixes, so the loop still ends.
    bool known = id_of.count(best_text) > 0;
    int joined = id(best_text);
    if (!known) pieces.push_back(best_text);
    for (auto& s : suffixes) {
      std::vector<int> out;
      out.reserve(s.size());
      for (size_t k = 0; k < s.size(); ++k) {
        // Joins from left to right without overlap: a, a, a becomes aa, a.
        if (k + 1 < s.size() && s[k] == best.first && s[k + 1] == best.second) {
          out.push_back(joined);
          ++k;
        } else {
          out.push_back(s[k]);
        }
      }
      s.swap(out);
    }
    suffixes.erase(std::remove_if(suffixes.begin(), suffixes.end(), [](const auto& s) { return s.size() < 2; }),
                   suffixes.end());
  }
  return pieces;
}

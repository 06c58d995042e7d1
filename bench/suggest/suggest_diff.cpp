// The differential run of the suggestion generator: for every pair of a
// file, SPELL_SUGGEST (the engine's generator) and the reference generator
// (reference_suggest.cpp, the generator as it was) are asked for 20
// suggestions for the misspelling in three case forms (as written,
// Capitalised, CAPITALS) and for the correction itself; the lists must be
// identical, text for text. Also times both in the same run, for the
// misspelling as written (each request least of three).
//
// usage: suggest_diff DIR PAIRS
// Prints the differences (at most 20) and a summary; exit status 1 when any
// list differs.
#include "engine.h"
#include "headless.h"
#include "platform.h"
#include "reference_suggest.h"
#include "words.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t picker_count = 20;

std::vector<std::string> texts(list_node* list) {
  std::vector<std::string> out;
  for (list_node* n = list; n != nullptr; n = n->link) out.emplace_back(n->value);
  free_list_texts(list);
  return out;
}

using generator = list_node* (*)(char* first, char* last);

list_node* engine_generator(char* first, char* last) { return spell_cmd(SPELL_SUGGEST, first, last, picker_count); }
list_node* reference_generator(char* first, char* last) {
  return reference::make_suggestions(main_index, "MAINDICT.HUF", huff_tree, comm_missp, first, last, picker_count);
}

// The list for word, and the least of runs timings in nanoseconds.
std::vector<std::string> ask(generator g, const std::string& word, int runs, long long* ns) {
  std::vector<std::string> list;
  *ns = -1;
  for (int run = 0; run < runs; ++run) {
    char field[31] = {};
    std::strncpy(field, word.c_str(), 30);
    size_t n = std::strlen(field);
    auto t0 = std::chrono::steady_clock::now();
    list_node* got = g(field, field + (n > 0 ? n - 1 : 0));
    auto t1 = std::chrono::steady_clock::now();
    long long t = std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
    if (*ns < 0 || t < *ns) *ns = t;
    list = texts(got);
  }
  return list;
}

double percentile(std::vector<long long> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return static_cast<double>(v[k]) / 1e6;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& w : v) s += (s.empty() ? "" : ", ") + w;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: suggest_diff DIR PAIRS\n");
    return 2;
  }
  std::FILE* pairs = std::fopen(argv[2], "r");
  if (pairs == nullptr) {
    std::perror(argv[2]);
    return 2;
  }
  headless_start();
  platform_map_drive(0, argv[1]);
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (failed != nullptr || spell_error != spell_ok) {
    std::fprintf(stderr, "suggest_diff: the dictionaries in %s did not load\n", argv[1]);
    return 2;
  }
  std::vector<long long> engine_ns, reference_ns;
  long pair_count = 0, requests = 0, differ = 0, suggestions = 0;
  char miss[128], corr[128];
  while (std::fscanf(pairs, "%127s %127s", miss, corr) == 2) {
    ++pair_count;
    std::string m = miss, cap = miss, caps = miss;
    cap[0] = static_cast<char>(cap[0] & ~0x20);
    upcase_word(caps.data());
    for (const std::string& word : {m, cap, caps, std::string(corr)}) {
      long long a, b;
      // Timed (least of three) for the misspelling as written only.
      int runs = word == m ? 3 : 1;
      std::vector<std::string> got = ask(engine_generator, word, runs, &a);
      std::vector<std::string> want = ask(reference_generator, word, runs, &b);
      ++requests;
      suggestions += static_cast<long>(got.size());
      if (word == m) {
        engine_ns.push_back(a);
        reference_ns.push_back(b);
      }
      if (got != want) {
        if (++differ <= 20)
          std::printf("differs: %s\n  engine:    %s\n  reference: %s\n", word.c_str(), joined(got).c_str(),
                      joined(want).c_str());
      }
    }
  }
  std::fclose(pairs);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  std::printf("pairs %ld, requests %ld (misspelling in three case forms, correction), suggestions %ld\n", pair_count,
              requests, suggestions);
  std::printf("lists that differ: %ld\n", differ);
  std::printf("SPELL_SUGGEST, misspelling as written (ms): engine median %.3f p99 %.3f worst %.3f; reference median "
              "%.3f p99 %.3f worst %.3f\n",
              percentile(engine_ns, 0.5), percentile(engine_ns, 0.99), percentile(engine_ns, 1.0),
              percentile(reference_ns, 0.5), percentile(reference_ns, 0.99), percentile(reference_ns, 1.0));
  return differ == 0 ? 0 : 1;
}

// Suggestion quality and latency over a program disk: for each pair
// "misspelling correction" of a file, asks SPELL_SUGGEST for 20 suggestions
// (as the picker does) and prints one line per pair:
//
//   misspelling correction rank known flagged window nanoseconds candidates bytes
//
// rank: the correction's place among the suggestions (1 to 20, compared
// ignoring case), 0 when absent. known: the main dictionary holds the
// correction. flagged: SPELL_CHECK finds the misspelling misspelled.
// window: the correction is among the candidates gathered from the
// misspelling's blocks. nanoseconds: the SPELL_SUGGEST call alone.
// candidates, bytes: the size of the request's candidate list, and the heap
// it holds on this machine (nodes and their copies, end node included).
//
// usage: suggest_quality [--fast] [--extended] DIR PAIRS > ranks.txt
// --fast leaves out the three diagnostics (printed as 0), for profiling.
// --extended asks SPELL_SUGGEST_EXTENDED instead; window is then whether the
// correction is among all the extended suggester's candidates (ranked or
// not), and candidates their number (bytes 0).
#include "dictionary.h"
#include "engine.h"
#include "extended_cmd.h"
#include "headless.h"
#include "platform.h"
#include "suggest.h"
#include "words.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t picker_count = 20;

// The field the picker hands over: the word and zero bytes behind it.
struct field {
  char bytes[31] = {};
  explicit field(const std::string& word) { std::strncpy(bytes, word.c_str(), 30); }
  char* first() { return bytes; }
  char* last() {
    size_t n = std::strlen(bytes);
    return bytes + (n > 0 ? n - 1 : 0);
  }
};

bool in_main_dictionary(const char* word) {
  letter_slot* slot = slot_for(main_index, word);
  if (slot == nullptr) return false;
  int file = dos_open("MAINDICT.HUF", dos_access_read);
  if (file < 0) return false;
  slot->handle = file;
  bool found = lookup_word(huff_tree, slot, word);
  dos_close(file);
  return found;
}

struct window_facts {
  bool holds_correction = false;
  long candidates = 0;
  long bytes = 0;
};

window_facts gathered(const char* misspelling, const char* correction) {
  char word[word_buf_size] = {};
  std::memcpy(word, misspelling, std::min<size_t>(std::strlen(misspelling), max_word_len));
  candidate* list = gather_candidates(main_index, "MAINDICT.HUF", huff_tree, word);
  window_facts facts;
  for (const candidate* c = list; c != nullptr; c = c->next) {
    facts.bytes += static_cast<long>(sizeof(candidate));
    if (c->next == nullptr) break;  // the end node's texts are constant
    ++facts.candidates;
    facts.bytes += static_cast<long>(std::strlen(c->word) + std::strlen(c->skeleton) + 2);
    if (word_cmp_nocase(c->word, correction) == 0) facts.holds_correction = true;
  }
  free_candidates(list);
  return facts;
}

// Whether the extended suggester has the correction among all its
// candidates, and how many there are.
window_facts extended_gathered(const char* misspelling, const char* correction) {
  window_facts facts;
  std::vector<std::string> all =
      extended_suggestions(engine_extended_index(), misspelling, 1 << 20, nullptr);
  facts.candidates = static_cast<long>(all.size());
  for (const auto& s : all)
    if (word_cmp_nocase(s.c_str(), correction) == 0) facts.holds_correction = true;
  return facts;
}

}  // namespace

int main(int argc, char** argv) {
  bool diagnostics = true;
  bool extended = false;
  for (;;) {
    if (argc >= 2 && std::strcmp(argv[1], "--fast") == 0) {
      diagnostics = false;
    } else if (argc >= 2 && std::strcmp(argv[1], "--extended") == 0) {
      extended = true;
    } else {
      break;
    }
    ++argv;
    --argc;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: suggest_quality [--fast] [--extended] DIR PAIRS > ranks.txt\n");
    return 2;
  }
  std::FILE* pairs = std::fopen(argv[2], "r");
  if (pairs == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  headless_start();
  if (extended) spell_choose_suggester(suggester::extended);
  platform_map_drive(0, argv[1]);
  dos_select_disk(0);
  list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
  if (failed != nullptr || spell_error != spell_ok) {
    std::fprintf(stderr, "suggest_quality: the dictionaries in %s did not load (%s, error %d)\n",
                 argv[1], failed != nullptr ? failed->value : "", spell_error);
    return 1;
  }

  char miss[128], corr[128];
  while (std::fscanf(pairs, "%127s %127s", miss, corr) == 2) {
    field f(miss);
    auto t0 = std::chrono::steady_clock::now();
    list_node* suggestions = spell_cmd(spell_suggest_code(), f.first(), f.last(), picker_count);
    auto t1 = std::chrono::steady_clock::now();
    int rank = 0, place = 0;
    for (list_node* s = suggestions; s != nullptr && rank == 0; s = s->link) {
      ++place;
      if (word_cmp_nocase(s->value, corr) == 0) rank = place;
    }
    free_list_texts(suggestions);

    bool known = false, flagged = false;
    window_facts window;
    if (diagnostics) {
      field check(miss);
      list_node* misses = spell_cmd(SPELL_CHECK, check.first(), check.last(), 0);
      flagged = misses != nullptr;
      free_list(misses);
      known = in_main_dictionary(corr);
      window = extended ? extended_gathered(miss, corr) : gathered(miss, corr);
    }
    long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
    std::printf("%s %s %d %d %d %d %lld %ld %ld\n", miss, corr, rank, known ? 1 : 0,
                flagged ? 1 : 0, window.holds_correction ? 1 : 0, ns, window.candidates,
                window.bytes);
  }
  std::fclose(pairs);
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  return 0;
}

// The common-misspelling table: 90 frequent typing errors of short common
// words, each two neighbouring letters exchanged, with their corrections.
// SPELL_INIT builds the entries into an unbalanced search tree in the
// engine's pool; each suggestion request looks its word up once.
#include "suggest.h"

#include "dictionary.h"
#include "words.h"

#include <cstdint>

// Entry texts "misspelling-correction", all lower case, in stored order.
// The order decides the tree's shape ("hte-the" is the root), so it is kept.
static const char* const comm_missp_entries[] = {
    "hte-the",  "teh-the",  "fo-of",    "nad-and",  "adn-and",  "ot-to",    "htat-that",
    "thta-that", "si-is",   "wsa-was",  "eh-he",    "ofr-for",  "ti-it",    "iwth-with",
    "hsi-his",  "yb-by",    "htis-this", "ahd-had", "hda-had",  "nto-not",  "ubt-but",
    "ro-or",    "ahve-have", "na-an",   "htey-they", "thye-they", "yuo-you", "ehr-her",
    "hre-her",  "lal-all",  "hse-she",  "hwen-when", "hwo-who", "iwll-will", "fi-if",
    "os-so",    "hwat-what", "tis-its", "htan-than", "htem-them", "cna-can", "enw-new",
    "osme-some", "itme-time", "amy-may", "hten-then", "od-do",   "usch-such", "voer-over",
    "amn-man",  "em-me",    "amde-made", "laso-also", "idd-did", "amny-many", "odwn-down",
    "oto-too",  "ogod-good", "amke-make", "emn-men", "owrk-work", "ehre-here", "obth-both",
    "alst-last", "su-us",   "fof-off",  "ocme-come", "og-go",   "aprt-part", "ogt-got",
    "elft-left", "elss-less", "ahnd-hand", "otok-took", "ehad-head", "eyt-yet", "otld-told",
    "ned-end",  "ifnd-find", "enxt-next", "igve-give", "elt-let", "isde-side", "epr-per",
    "ofrm-form", "ibg-big", "odne-done", "ogd-god",  "htus-thus", "ehlp-help",
    "",
};

const char* const* const comm_missp_table = comm_missp_entries;

missp_node* build_comm_missp(const char* const* table) {
  missp_node* root = nullptr;
  for (const char* const* e = table; **e != '\0'; ++e) {
    missp_node** place = &root;
    bool duplicate = false;
    while (*place != nullptr) {
      int c = word_cmp_nocase(*e, (*place)->text);
      if (c == 0) {
        duplicate = true;
        break;
      }
      place = c < 0 ? &(*place)->zero : &(*place)->one;
    }
    if (duplicate) continue;
    missp_node* node = new_tree_node();
    // The pool refuses every later request of the same size once it has
    // refused one, so a partial tree is not worth keeping.
    if (node == nullptr) return nullptr;
    node->text = *e;
    node->zero = nullptr;
    node->one = nullptr;
    *place = node;
  }
  return root;
}

const char* missp_lookup(const missp_node* root, const char* word) {
  const missp_node* node = root;
  while (node != nullptr) {
    const auto* w = reinterpret_cast<const uint8_t*>(word);
    const auto* e = reinterpret_cast<const uint8_t*>(node->text);
    size_t i = 0;
    // Folded, the word's end is a space, which sorts below the hyphen and
    // below every letter.
    while ((w[i] | 0x20) == (e[i] | 0x20) && e[i] != 0 && w[i] != 0) ++i;
    if (w[i] == 0 && e[i] == '-') return node->text + i + 1;
    bool lower = (w[i] | 0x20) < (e[i] | 0x20);
    node = lower ? node->zero : node->one;
  }
  return nullptr;
}

// The extended suggester on the letters of other languages, over small
// word lists: edits of whole UTF-8 characters, the accent slip as the
// cheapest edit, each language's keyboard, the English-only sound-alike key.
#include "suggest_extended.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using words = std::vector<std::string>;
using L = suggest_language;

extended_index index_of(const words& list) {
  std::vector<dictionary_word> in;
  for (const std::string& w : list) in.push_back({w, level_unknown});
  extended_index index;
  build_extended_index(index, in);
  return index;
}

words suggest(const extended_index& index, const std::string& typed, L language, int count = 20) {
  return extended_suggestions(index, typed, count, nullptr, nullptr, language);
}

bool offers(const words& got, const std::string& w) { return std::find(got.begin(), got.end(), w) != got.end(); }

TEST(ExtendedLanguages, EditsCountWholeCharacters) {
  const extended_index index = index_of({"f\xC3\xBCr", "\xC3\xB6l", "t\xC3\xBC" "b", "cot\xC3\xA9", "cot\xC3\xA8",
                                         "c\xC3\xB4te", "c\xC3\xB4t\xC3\xA9", "\xC3\xA9l\xC3\xA8ve"});
  // One edit each (ü put in, ö for o), two bytes each: a word of two
  // letters reaches one edit.
  EXPECT_TRUE(offers(suggest(index, "fr", L::german), "f\xC3\xBCr"));
  EXPECT_TRUE(offers(suggest(index, "ol", L::german), "\xC3\xB6l"));
  // tät has three letters (four bytes): one edit, so not tüb, two away.
  EXPECT_FALSE(offers(suggest(index, "t\xC3\xA4t", L::german), "t\xC3\xBC" "b"));
  // The first-letter rule takes é for e: élève, two edits from elve, is
  // within a four-letter word's two.
  EXPECT_TRUE(offers(suggest(index, "elve", L::french), "\xC3\xA9l\xC3\xA8ve"));
  // A single letter of two bytes is one letter: no suggestions.
  EXPECT_TRUE(suggest(index, "\xC3\xA9", L::french).empty());
  // Keys that share the first byte of a letter and not its second
  // (coté, cotè): one slip ranks before two.
  const words cote = suggest(index, "cote", L::french);
  ASSERT_EQ(cote.size(), 4u);
  EXPECT_EQ(cote.back(), "c\xC3\xB4t\xC3\xA9");
}

TEST(ExtendedLanguages, AnAccentSlipRanksFirst) {
  struct slip {
    L language;
    words list;
    const char* typed;
    const char* first;
  };
  const std::vector<slip> slips = {
      {L::german, {"f\xC3\xBCr", "Fr", "fuhr", "Flur", "Furt", "Fu\xC3\x9F", "nur"}, "fur", "f\xC3\xBCr"},
      {L::german, {"Stra\xC3\x9F" "e", "Strass", "Stresse", "Strauss", "Trasse"}, "Strasse", "Stra\xC3\x9F" "e"},
      {L::german, {"Masse", "Ma\xC3\x9F" "e", "Maser"}, "Mase", "Masse"},  // a plain edit still counts
      {L::german, {"f\xC3\xBCr", "feuer", "Fuder", "fuhr", "Ufer"}, "fuer", "f\xC3\xBCr"},  // ue for ü
      {L::german, {"sch\xC3\xB6n", "schone", "schon", "sch\xC3\xB6ne"}, "schoen", "sch\xC3\xB6n"},
      {L::german, {"\xC3\x84rger", "\xC3\x84rmel", "Anger", "arge"}, "arger", "\xC3\x84rger"},
      {L::german, {"\xC3\x84rger", "\xC3\x84rmel", "Anger", "arge"}, "ARGER", "\xC3\x84RGER"},
      {L::french, {"\xC3\xA9" "cole", "\xC3\xA9" "coule", "coule", "encolle"}, "ecole", "\xC3\xA9" "cole"},
      {L::french, {"\xC3\xA9" "cole", "\xC3\xA9" "coule", "coule", "encolle"}, "Ecole", "\xC3\x89" "cole"},
      {L::french, {"caf\xC3\xA9", "cave", "cage", "cape", "cafre"}, "cafe", "caf\xC3\xA9"},
      {L::french, {"tr\xC3\xA8s", "tris", "tres\xC3\xA9"}, "tr\xC3\xA9s", "tr\xC3\xA8s"},  // a wrong accent
      // A wrong accent against none, at one cost: the typed accent was meant.
      {L::french, {"huile", "huil\xC3\xA9", "huil\xC3\xA9" "e", "huila"}, "huil\xC3\xAB", "huil\xC3\xA9"},
      {L::spanish, {"ni\xC3\xB1o", "nido", "Nilo", "ninfo", "nio"}, "nino", "ni\xC3\xB1o"},
      {L::italian, {"perch\xC3\xA9", "perch", "peche", "perse"}, "perch\xC3\xA8", "perch\xC3\xA9"},
      {L::portuguese, {"a\xC3\xA7\xC3\xA3o", "a\xC3\xA7o", "acto", "cao"}, "acao", "a\xC3\xA7\xC3\xA3o"},
      {L::dutch, {"caf\xC3\xA9", "kaf", "cafes"}, "cafe", "caf\xC3\xA9"},
      {L::swedish, {"\xC3\xA5ka", "ska", "oka", "aska"}, "aka", "\xC3\xA5ka"},  // at the first letter too
      {L::english, {"caf\xC3\xA9", "cafe", "cave"}, "cafr", "cafe"},  // the plain word wins a tie of edits
  };
  for (const slip& s : slips) {
    const words got = suggest(index_of(s.list), s.typed, s.language, 3);
    ASSERT_FALSE(got.empty()) << s.typed;
    EXPECT_EQ(got.front(), s.first) << s.typed << ": " << ::testing::PrintToString(got);
  }
  // Cheaper than any other substitution, and no dearer at the first letter.
  for (L language : {L::english, L::german, L::french})
    for (const char* other : {"fir", "fer", "fue", "fut", "fru"})
      EXPECT_LT(edit_cost("fur", "f\xC3\xBCr", language), edit_cost("fur", other, language)) << other;
  EXPECT_EQ(edit_cost("ecole", "\xC3\xA9" "cole", L::french), edit_cost("cafe", "caf\xC3\xA9", L::french));
  EXPECT_EQ(edit_cost("strasse", "stra\xC3\x9F" "e", L::german), edit_cost("stra\xC3\x9F" "e", "strasse", L::german));
  EXPECT_EQ(edit_cost("oeuvre", "\xC5\x93uvre", L::french), edit_cost("fur", "f\xC3\xBCr", L::french));
  // ue for ü is German's way alone.
  EXPECT_EQ(edit_cost("fuer", "f\xC3\xBCr", L::german), edit_cost("fur", "f\xC3\xBCr", L::german));
  EXPECT_GT(edit_cost("fuer", "f\xC3\xBCr", L::swedish), edit_cost("fur", "f\xC3\xBCr", L::swedish));
}

TEST(ExtendedLanguages, ASlipOfRealTextRanksInTheFirstFive) {
  // Typos planted in real text, each with the words that ranked before the
  // intended one on its disk: a letter dropped from a long form (when it
  // cost a plain edit), the first two letters exchanged (when the exchange
  // paid the first-letter extra), a letter typed too many beside its
  // neighbour's key (when it cost a plain edit or a vowel's), and a capital
  // typed second that goes first with its letter.
  struct slip {
    L language;
    words list;
    const char* typed;
    const char* intended;
  };
  const std::vector<slip> rows = {
      {L::spanish,
       {"abr\xC3\xAD", "abri\xC3\xB3", "abra", "abre", "abro", "abrid", "abril", "abrir", "abr\xC3\xAD" "a",
        "abr\xC3\xADs"},
       "abri", "abrir"},
      {L::spanish,
       {"describ\xC3\xAD", "describi\xC3\xB3", "describa", "describe", "describo", "describid", "describir",
        "describ\xC3\xAD" "a", "describ\xC3\xADs"},
       "describi", "describir"},
      {L::french,
       {"connerie", "convenie", "converge", "converse", "converte", "convertie", "converg\xC3\xA9",
        "convers\xC3\xA9"},
       "converie", "convertie"},
      {L::french, {"aven", "Avon", "ahan", "akan", "Alan", "Ava", "aval", "avant", "avar"}, "avan", "avant"},
      {L::portuguese,
       {"moestado", "moitado", "montado", "moscado", "mossado", "mostajo", "mosta\xC3\xA7o", "mostrado"},
       "mostado", "mostrado"},
      {L::dutch, {"tassen", "teasen", "taken", "taksen", "talen", "tanen", "tapen", "taser", "tasten"}, "tasen",
       "tasten"},
      // The first two letters exchanged.
      {L::french, {"avaut", "avit", "av\xC3\xAEt", "ajut", "avu", "avue", "avus", "vaut"}, "avut", "vaut"},
      {L::spanish, {"acorta", "aceta", "acata", "acert\xC3\xA1", "acort\xC3\xA1", "acota", "acta", "acuta", "carta"},
       "acrta", "carta"},
      {L::spanish, {"sentado", "saetado", "sedado", "segado", "serado", "estado", "sebado", "secado"}, "SETADO",
       "ESTADO"},
      {L::italian, {"asco", "asso", "acro", "anso", "arso", "caso", "ans\xC3\xB2", "accaso"}, "acso", "caso"},
      {L::german,
       {"b\xC3\xB6ige", "beige", "b\xC3\xB6igem", "b\xC3\xB6igen", "b\xC3\xB6iger", "b\xC3\xB6iges", "borge",
        "b\xC3\xB6ig", "obige"},
       "boige", "obige"},
      {L::dutch, {"eggen", "egden", "eigen", "Eben", "Egem", "Egon", "eten", "even", "geen"}, "egen", "geen"},
      // A letter typed too many beside its neighbour's key (r beside e, l
      // beside p).
      {L::dutch, {"Pletter", "Plenter", "Pleiter", "Ploeter", "Pleger", "Peter", "Pieter", "Pleier"}, "PLeter",
       "Peter"},
      {L::spanish, {"idear", "ideara", "itera", "diera", "ibera", "idea", "idear\xC3\xA1", "iter\xC3\xA1"}, "idera",
       "idea"},
      // The capital goes first with its letter.
      {L::french, {"osant", "osent", "Osny", "oint", "ont", "ost", "os\xC3\xA2t", "sont"}, "oSnt", "Sont"},
      {L::french, {"licence", "licences", "licencie", "innocence", "ind\xC3\xA9" "cence"}, "iLcence", "Licence"},
      {L::spanish, {"cadenas", "ace\xC3\xB1" "as", "acensa", "adensa", "cadena"}, "aCdenas", "Cadenas"},
  };
  for (const slip& r : rows) {
    const words got = suggest(index_of(r.list), r.typed, r.language, 5);
    EXPECT_TRUE(offers(got, r.intended)) << r.typed << ": " << ::testing::PrintToString(got);
  }
  // A vowel left out ranks before the letter beside it dropped: at one
  // cost the form that keeps every typed letter goes first.
  EXPECT_EQ(suggest(index_of({"byst", "byster", "bysts"}), "bystr", L::swedish, 1), words{"byster"});
  // The capital moves only with its letter: the other words keep the
  // typed word's first letter in lower case.
  EXPECT_TRUE(offers(suggest(index_of({"osant", "sont"}), "oSnt", L::french), "osant"));
  // English keeps the weights fitted on its own pairs: a dropped consonant
  // a plain edit, dearer than a vowel for a vowel; the first-letter extra
  // on an exchange; a letter too many a plain edit beside any key.
  EXPECT_LT(edit_cost("abri", "abrir", L::spanish), edit_cost("abri", "abra", L::spanish));
  EXPECT_GT(edit_cost("abri", "abrir", L::english), edit_cost("abri", "abra", L::english));
  EXPECT_EQ(edit_cost("avut", "vaut", L::french), edit_cost("vaut", "vatu", L::french));
  EXPECT_GT(edit_cost("avut", "vaut", L::english), edit_cost("vaut", "vatu", L::english));
  EXPECT_LT(edit_cost("idera", "idea", L::spanish), edit_cost("idexa", "idea", L::spanish));
  EXPECT_EQ(edit_cost("idera", "idea", L::english), edit_cost("idexa", "idea", L::english));
}

TEST(ExtendedLanguages, EachLanguageHasItsKeyboard) {
  // The second letter typed on the key beside the intended one on that
  // language's keyboard, and not beside it on the US one.
  struct neighbours {
    L language;
    const char* typed;
    const char* intended;
  };
  const std::vector<neighbours> keys = {
      {L::german, "xz", "xt"},                   // QWERTZ: z beside t
      {L::german, "x\xC3\xBC", "xp"},            // ü beside p
      {L::french, "xm", "xl"},                   // AZERTY: m beside l
      {L::french, "x\xC3\xA9", "xz"},            // é above z
      {L::french, "xq", "xs"},                   // q beside s
      {L::spanish, "x\xC3\xB1", "xl"},           // ñ beside l
      {L::italian, "x\xC3\xA8", "xp"},           // è beside p
      {L::portuguese, "x\xC3\xA7", "xl"},        // ç beside l
      {L::swedish, "x\xC3\xA5", "xp"},           // å beside p
  };
  for (const neighbours& k : keys)
    EXPECT_LT(edit_cost(k.typed, k.intended, k.language), edit_cost(k.typed, k.intended, L::english))
        << k.typed << " for " << k.intended;
  // y is beside t on the US keyboard, which Dutch typists use, not on QWERTZ.
  EXPECT_EQ(edit_cost("xy", "xt", L::dutch), edit_cost("xy", "xt", L::english));
  EXPECT_GT(edit_cost("xy", "xt", L::german), edit_cost("xy", "xt", L::english));
  // A letter typed too many is cheaper beside its neighbour's key, on the
  // language's keyboard: z beside t on QWERTZ, not on the US keyboard.
  EXPECT_LT(edit_cost("atzb", "atb", L::german), edit_cost("atzb", "atb", L::dutch));
  EXPECT_EQ(edit_cost("atyb", "atb", L::dutch), edit_cost("atzb", "atb", L::german));
  // A letter no key holds is typed on its base letter's key (é on QWERTZ).
  EXPECT_EQ(edit_cost("x\xC3\xA9", "xr", L::german), edit_cost("xe", "xr", L::german));
  // The neighbour decides between two words one substitution away.
  const extended_index index = index_of({"bazt", "bayt"});
  EXPECT_EQ(suggest(index, "batt", L::german), (words{"bazt", "bayt"}));
  EXPECT_EQ(suggest(index, "batt", L::dutch), (words{"bayt", "bazt"}));
}

TEST(ExtendedLanguages, TheSoundAlikeKeyIsEnglishOnly) {
  // night is three edits from nite: only its sound finds it.
  extended_index index = index_of({"night", "nine"});
  EXPECT_TRUE(offers(suggest(index, "nite", L::english), "night"));
  const words german = suggest(index, "nite", L::german);
  EXPECT_FALSE(offers(german, "night"));
  EXPECT_TRUE(offers(german, "nine"));
  // Another language's index needs no sound buckets.
  clear_extended_index(index);
  begin_extended_index(index);
  add_index_word(index, "nine", level_unknown);
  finish_extended_index(index, false);
  EXPECT_EQ(suggest(index, "nite", L::french), words{"nine"});
  EXPECT_EQ(suggest_language_named("brazilian"), L::portuguese);
  EXPECT_EQ(suggest_language_named("klingon"), L::english);
}

}  // namespace

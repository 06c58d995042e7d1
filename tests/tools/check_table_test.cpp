// The program disk's prebuilt files, as the build makes them. CHECKTBL.BIN:
// mapped by the batch checker's table in place of the walk, refused when
// damaged, cut short or made from other dictionary files (the walk then
// serves), and the same answers as the walked table on every word of every
// variant's disk. SUGGIDX.BIN: read as the extended index, equal to the one
// built from the walks on every disk, and refused in the same cases.
#include "dict_reader.h"
#include "engine.h"
#include "exact_forms.h"
#include "extended_cmd.h"
#include "headless.h"
#include "index_file.h"
#include "platform.h"
#include "program_run.h"
#include "resident.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <vector>

namespace {

std::string built_disk(const english_variant& v) {
  const std::string american = ORTHOVA_DISK_DIR;
  return v.name == english_variants[0].name ? american : american + "-" + v.name;
}

// A copy of a built disk's dictionaries and table (SPELL_INIT makes a user
// dictionary where it starts), loaded through the engine on drive A; with
// exact_forms, its exact-form table too.
struct loaded_disk {
  temp_dir disk;
  explicit loaded_disk(const std::string& from, bool exact_forms = false) {
    for (const char* name : extended_index_sources)
      EXPECT_TRUE(write_file(disk.file(name), read_file(from + "/" + name))) << name;
    EXPECT_TRUE(write_file(disk.file(check_table_file), read_file(from + "/" + check_table_file)));
    EXPECT_TRUE(write_file(disk.file(extended_index_file), read_file(from + "/" + extended_index_file)));
    if (exact_forms) {
      EXPECT_TRUE(write_file(disk.file(exact_form_file), read_file(from + "/" + exact_form_file)));
    }
  }
  void start(suggester kind = suggester::classic) {
    headless_start();
    spell_choose_suggester(kind);
    spell_defer_extended_index(false);
    platform_map_drive(0, disk.path.c_str());
    dos_select_disk(0);
    list_node* failed = spell_cmd(SPELL_INIT, nullptr, nullptr, 0);
    EXPECT_EQ(failed, nullptr);
    free_list(failed);
  }
  void stop() {
    resident_release();
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    spell_choose_suggester(suggester::classic);
  }
  ~loaded_disk() { stop(); }
};

// Every word of a disk as stored, in lower case, capitals and capitalised,
// and one letter off; one a line.
std::string word_text(const std::string& dir) {
  std::string text;
  size_t k = 0;
  for (const char* name : {"FASTDICT", "MAINDICT"}) {
    dict_contents d;
    std::string error;
    EXPECT_TRUE(read_dictionary(dir, name, d, error)) << error;
    for (const std::string& w : dictionary_words(d)) {
      std::string lower = w, upper = w, cap, near = w;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      cap = lower;
      cap[0] = upper[0];
      size_t at = ++k % near.size();
      near[at] = near[at] == 'z' ? 'y' : static_cast<char>(near[at] + 1);
      text += w + ' ' + lower + ' ' + upper + ' ' + cap + ' ' + near + '\n';
    }
  }
  return text;
}

// The words of text (one a line or set apart by blanks) the table accepts
// where they stand.
size_t plain_accepted(const std::string& text) {
  size_t accepted = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find_first_of(" \n", at);
    accepted += resident_accepts_plain(text.data() + at, end - at);
    at = end + 1;
  }
  return accepted;
}

// The words of text (one a line or set apart by blanks) made of ASCII
// letters alone.
std::vector<text_range> letter_words(const std::string& text) {
  std::vector<text_range> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find_first_of(" \n", at);
    if (std::all_of(text.begin() + static_cast<ptrdiff_t>(at), text.begin() + static_cast<ptrdiff_t>(end),
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
      words.push_back(text_range{at, end - at});
    at = end + 1;
  }
  return words;
}

// The answers of resident_accepts_letter_words over those words, all at once.
std::vector<uint8_t> letters_at_once(const std::string& text, const std::vector<text_range>& words) {
  std::vector<uint8_t> accepted(words.size());
  resident_accepts_letter_words(text, words.data(), words.size(), accepted.data());
  return accepted;
}

// The words of text made of ASCII letters alone on which
// resident_accepts_letters, or the lookups of them all at once, and
// resident_accepts_plain differ.
std::vector<std::string> letters_disagree(const std::string& text) {
  const std::vector<text_range> words = letter_words(text);
  const std::vector<uint8_t> at_once = letters_at_once(text, words);
  std::vector<std::string> differ;
  for (size_t k = 0; k < words.size(); ++k) {
    const char* word = text.data() + words[k].start;
    const bool plain = resident_accepts_plain(word, words[k].length);
    if (resident_accepts_letters(word, words[k].length) != plain || (at_once[k] != 0) != plain)
      differ.emplace_back(word, words[k].length);
  }
  return differ;
}

std::vector<const char*> misses_of(std::string& text) {
  std::vector<const char*> misses;
  EXPECT_TRUE(find_misses(text.data(), text.data() + text.size() - 1, misses));
  return misses;
}

TEST(CheckTable, EveryDiskMapsItsTableWithTheWalkedTablesAnswers) {
  for (const english_variant& v : english_variants) {
    // Under the sanitizers one disk shows what they add: the others run
    // the same code, many times slower there.
    if (ORTHOVA_SANITIZED && &v != &english_variants[0]) continue;
    const std::string dir = built_disk(v);
    ASSERT_TRUE(file_exists(dir + "/" + check_table_file)) << v.name;
    loaded_disk d(dir);
    d.start();
    std::string text = word_text(dir);
    ASSERT_TRUE(resident_load(d.disk.path.c_str()));
    EXPECT_TRUE(resident_mapped()) << v.name;
    const std::vector<const char*> mapped = misses_of(text);
    // Capitals holding SS, irregular case (McDonald), one letter: the quick
    // fold of plain tokens' words answers as the whole one does.
    const std::string edges = "PASS Pass pass MISSISSIPPI McDonald MCDONALD a A Ab aB AB zz aBc ABc AbC ABCs XX Xx xX ";
    EXPECT_EQ(letters_disagree(edges + text), std::vector<std::string>{}) << v.name;
    ASSERT_TRUE(resident_walk());
    EXPECT_FALSE(resident_mapped());
    // The walked table is the mapped one byte for byte: the layout a
    // program builds in memory is the file's.
    ASSERT_TRUE(resident_write(d.disk.path));
    EXPECT_TRUE(read_file(d.disk.file(check_table_file)) == read_file(dir + "/" + check_table_file)) << v.name;
    const std::vector<const char*> walked = misses_of(text);
    EXPECT_EQ(letters_disagree(edges + text), std::vector<std::string>{}) << v.name;
    EXPECT_TRUE(mapped == walked) << v.name << ": " << mapped.size() << " and " << walked.size() << " misses";
    // The near misses are there to be listed: the table is not empty.
    EXPECT_GT(walked.size(), text.size() / 200) << v.name;
  }
}

// What a damaged or foreign table is refused for; the walk serves, with the
// walked table's answers.
TEST(CheckTable, RefusedWhenDamagedCutOrFromOtherFilesAndTheAnswersStayRight) {
  // A table refused or given up is walked at once here (as after enough
  // words), so that the walked table's answers can be compared.
  ASSERT_EQ(setenv("ORTHOVA_LIST_WALK_AFTER", "0", 1), 0);
  struct walk_setting_restored {
    ~walk_setting_restored() { unsetenv("ORTHOVA_LIST_WALK_AFTER"); }
  } restored;
  const std::string american = built_disk(english_variants[0]);
  const std::string good = read_file(american + "/" + check_table_file);
  ASSERT_GT(good.size(), 1000u);
  struct refusal {
    const char* what;
    std::string table;
    const char* changed_file;  // a dictionary file given one byte more
  };
  std::string stale_sum = good;
  stale_sum[9] ^= 0x01;
  std::string block_sum = good;
  block_sum[40] ^= 0x01;
  // A whole file of the earlier layout (its slots pointing at every word in
  // the arena), made from these files: refused by its mark.
  ASSERT_EQ(std::string(good, 0, 4), "OCT3");
  std::string earlier = good;
  earlier[3] = '2';
  const refusal cases[] = {
      {"a block's checksum changed", block_sum, nullptr},
      {"the earlier layout's mark", earlier, nullptr},
      {"the dictionaries' checksum changed", stale_sum, nullptr},
      {"cut short", good.substr(0, good.size() - 1), nullptr},
      {"only the header", good.substr(0, 40), nullptr},
      {"empty", "", nullptr},
      {"another disk's table", read_file(built_disk(english_variants[1]) + "/" + check_table_file), nullptr},
      {"made before a dictionary file changed", good, "HUFFTREE.BIN"},
  };
  std::string text = "teh color colour Paris paris NASA nasa organize organise\n";
  for (const refusal& c : cases) {
    loaded_disk d(american);
    ASSERT_TRUE(write_file(d.disk.file(check_table_file), c.table)) << c.what;
    if (c.changed_file) {
      // A byte after the tree's last leaf: SPELL_INIT reads the same tree.
      std::string bytes = read_file(d.disk.file(c.changed_file));
      ASSERT_TRUE(write_file(d.disk.file(c.changed_file), bytes + '\0'));
    }
    d.start();
    ASSERT_TRUE(resident_load(d.disk.path.c_str())) << c.what;
    EXPECT_FALSE(resident_mapped()) << c.what;
    EXPECT_TRUE(resident_loaded()) << c.what;
    std::vector<const char*> misses = misses_of(text);
    std::vector<std::string> words;
    for (const char* m : misses) words.emplace_back(m, std::strcspn(m, " \n"));
    EXPECT_EQ(words, (std::vector<std::string>{"teh", "colour", "paris", "nasa", "organise"})) << c.what;
  }
  // Damage in the body is found when a lookup first reads it: the table is
  // given up there, and every answer is the walked table's.
  loaded_disk walked_disk(american);
  walked_disk.start();
  std::string words = word_text(american);
  ASSERT_TRUE(resident_walk());
  const std::vector<const char*> walked = misses_of(words);
  const size_t walked_plain = plain_accepted(words);
  const std::vector<text_range> letters = letter_words(words);
  const std::vector<uint8_t> walked_at_once = letters_at_once(words, letters);
  walked_disk.stop();
  // The body: 16-byte slots after the header and the block sums (at a
  // cache line), then the arena of the words too long for a slot.
  uint32_t slots, arena, blocks;
  std::memcpy(&slots, good.data() + 28, 4);
  std::memcpy(&arena, good.data() + 32, 4);
  std::memcpy(&blocks, good.data() + 36, 4);
  const size_t body = (40 + 8 * size_t{blocks} + 63) / 64 * 64;
  const size_t arena_at = body + 16 * size_t{slots};
  ASSERT_GT(arena, 1000u);  // the disk has words longer than a slot holds
  ASSERT_EQ(arena_at + arena, good.size());
  // Slots past the middle: one holding a short word, one a long word, an
  // empty one.
  size_t short_slot = 0, long_slot = 0, empty_slot = 0;
  for (size_t at = body + 16 * size_t{slots / 2}; at < arena_at; at += 16) {
    const size_t length = static_cast<uint8_t>(good[at]) & 0x1f;
    if (length != 0 && length <= 15 && short_slot == 0) short_slot = at;
    if (length > 15 && long_slot == 0) long_slot = at;
    if (good[at] == 0 && empty_slot == 0) empty_slot = at;
  }
  ASSERT_NE(short_slot, 0u);
  ASSERT_NE(long_slot, 0u);
  ASSERT_NE(empty_slot, 0u);
  const struct {
    const char* what;
    size_t at;
    uint8_t bits;
  } damage[] = {
      {"a slot's length changed", short_slot, 0x01},
      {"a letter held in a slot changed", short_slot + 2, 0x01},
      {"an empty slot's last byte changed", empty_slot + 15, 0x40},
      {"a long word's arena offset changed", long_slot + 8, 0x10},
      {"a byte of the arena changed", arena_at + arena / 2, 0x10},
      {"the arena's last byte changed", good.size() - 1, 0x20},
  };
  for (const auto& c : damage) {
    std::string table = good;
    table[c.at] = static_cast<char>(table[c.at] ^ c.bits);
    loaded_disk d(american);
    ASSERT_TRUE(write_file(d.disk.file(check_table_file), table)) << c.what;
    d.start();
    ASSERT_TRUE(resident_load(d.disk.path.c_str())) << c.what;
    EXPECT_TRUE(resident_mapped()) << c.what;  // only the header is read at start
    EXPECT_TRUE(misses_of(words) == walked) << c.what;
    EXPECT_FALSE(resident_mapped()) << c.what;
    EXPECT_TRUE(resident_loaded()) << c.what;
    // The same through the lookups of words where they stand.
    ASSERT_TRUE(resident_load(d.disk.path.c_str())) << c.what;
    EXPECT_EQ(plain_accepted(words), walked_plain) << c.what;
    EXPECT_FALSE(resident_mapped()) << c.what;
    // And through the lookups of plain tokens' words all at once, the
    // table given up in the middle of them.
    ASSERT_TRUE(resident_load(d.disk.path.c_str())) << c.what;
    EXPECT_TRUE(letters_at_once(words, letters) == walked_at_once) << c.what;
    EXPECT_FALSE(resident_mapped()) << c.what;
  }
  // No file: the walk, silently.
  loaded_disk d(american);
  std::remove(d.disk.file(check_table_file).c_str());
  d.start();
  ASSERT_TRUE(resident_load(d.disk.path.c_str()));
  EXPECT_FALSE(resident_mapped());
  EXPECT_TRUE(resident_loaded());
}

// The index as the engine holds it after SPELL_INIT with the extended
// suggester, sound buckets added as the first request adds them; in_place
// tells whether the engine read it where SUGGIDX.BIN is mapped. The copy
// owns its arrays.
// exact, when not null, takes the exact-form table's index, and
// exact_in_place whether that was read in place.
extended_index held_index(loaded_disk& d, bool* in_place = nullptr, extended_index* exact = nullptr,
                          bool* exact_in_place = nullptr) {
  d.start(suggester::extended);
  const extended_index& held = engine_extended_index();
  if (in_place != nullptr) *in_place = held.keys.is_view() && held.sound_next.is_view() && held.forms.is_view();
  if (exact != nullptr) *exact = engine_exact_index();
  if (exact_in_place != nullptr) *exact_in_place = engine_exact_index().keys.is_view();
  extended_index index = held;
  add_sound_buckets(index);
  d.stop();
  return index;
}

bool same_index(const extended_index& a, const extended_index& b) {
  return a.count == b.count && a.keys == b.keys && a.key_marks == b.key_marks && a.shared == b.shared &&
         a.length == b.length && a.level == b.level && a.sound_next == b.sound_next &&
         a.sound_head == b.sound_head && a.group_entry == b.group_entry && a.group_at == b.group_at &&
         a.form_entry == b.form_entry && a.form_at == b.form_at && a.forms == b.forms;
}

// The extended suggestions of a few words through the engine (the disk
// started with the extended suggester), one list a line: misspellings of
// each kind the index answers (an edit, a sound-alike, a capital, a form
// that differs from its key) and a word of the exact-form table.
std::string suggestion_lists(loaded_disk& d) {
  d.start(suggester::extended);
  std::string lists;
  for (const char* w : {"recieve", "teh", "nite", "fone", "Wendsday", "NASSA", "mccarthy", "jhon", "cafe"}) {
    char word[32] = {};
    std::strncpy(word, w, sizeof word - 1);
    list_node* list = spell_cmd(SPELL_SUGGEST_EXTENDED, word, word + std::strlen(word) - 1, 20);
    lists += w;
    for (list_node* n = list; n != nullptr; n = n->link) lists += std::string(" ") + n->value;
    lists += '\n';
    free_list_texts(list);
  }
  d.stop();
  return lists;
}

TEST(SuggestIndex, EveryDiskReadsTheIndexTheWalksBuild) {
  for (const english_variant& v : english_variants) {
    loaded_disk d(built_disk(v), true);
    EXPECT_EQ(read_file(d.disk.file(extended_index_file)).substr(0, 4), "OSX3") << v.name;
    bool in_place = false, exact_in_place = false;
    extended_index read_exact, built_exact;
    const extended_index read = held_index(d, &in_place, &read_exact, &exact_in_place);
    EXPECT_TRUE(in_place) << v.name;
    EXPECT_TRUE(exact_in_place) << v.name;
    std::remove(d.disk.file(extended_index_file).c_str());
    const extended_index built = held_index(d, &in_place, &built_exact, &exact_in_place);
    EXPECT_FALSE(in_place) << v.name;
    EXPECT_FALSE(exact_in_place) << v.name;
    EXPECT_GT(built.count, 50'000u) << v.name;
    EXPECT_GT(built_exact.count, 100u) << v.name;
    EXPECT_TRUE(built.sounds_built) << v.name;
    EXPECT_TRUE(same_index(read, built)) << v.name;
    EXPECT_TRUE(same_index(read_exact, built_exact)) << v.name;
  }
}

// A SUGGIDX.BIN that is damaged, cut, stale, of the earlier layout, made for
// another disk or whose offsets do not hold is not read: the walks build the
// index, and the suggestions are those of the file read in place. A good
// one is read where it lies.
TEST(SuggestIndex, RefusedWhenDamagedCutOrStale) {
  const std::string american = built_disk(english_variants[0]);
  const std::string good = read_file(american + "/" + extended_index_file);
  ASSERT_GT(good.size(), 1000u);
  std::vector<uint8_t> bytes(good.begin(), good.end());
  uint64_t sources = 0, exact_sum = 0;
  std::memcpy(&sources, bytes.data() + 8, sizeof sources);
  std::memcpy(&exact_sum, bytes.data() + 128, sizeof exact_sum);  // the exact-form table's
  auto views = [&](const std::string& file) {
    // An aligned copy, as a mapping is (never empty: memcpy wants a buffer).
    std::vector<uint64_t> aligned(file.size() / 8 + 1);
    std::memcpy(aligned.data(), file.data(), file.size());
    extended_index x;
    return view_extended_index(reinterpret_cast<const uint8_t*>(aligned.data()), file.size(), sources, x);
  };
  extended_index viewed;
  ASSERT_TRUE(view_extended_index(bytes.data(), bytes.size(), sources, viewed));
  EXPECT_TRUE(viewed.keys.is_view() && viewed.level.is_view() && viewed.sound_head.is_view());
  EXPECT_EQ(viewed.keys.data(), reinterpret_cast<const char*>(bytes.data() + 240));  // the first array
  extended_index viewed_exact;
  EXPECT_FALSE(view_exact_index(bytes.data(), bytes.size(), exact_sum + 1, viewed_exact));  // another table
  ASSERT_TRUE(view_exact_index(bytes.data(), bytes.size(), exact_sum, viewed_exact));
  EXPECT_TRUE(viewed_exact.keys.is_view() && viewed_exact.count > 100);
  EXPECT_FALSE(view_extended_index(bytes.data(), bytes.size(), sources + 1, viewed));  // other files
  std::string flipped = good;
  flipped[good.size() / 3] ^= 0x04;
  EXPECT_FALSE(views(flipped));
  EXPECT_FALSE(views(good.substr(0, good.size() - 1)));
  EXPECT_FALSE(views(good.substr(0, 30)));
  EXPECT_FALSE(views(""));
  // The arrays are read where they lie only from a multiple of 8 bytes.
  std::vector<uint8_t> shifted(bytes.size() + 1);
  std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
  EXPECT_FALSE(view_extended_index(shifted.data() + 1, bytes.size(), sources, viewed));
  // A file of the earlier layout (arrays one after another, unaligned),
  // whole and made from these files: refused by its mark.
  ASSERT_EQ(std::string(good, 0, 4), "OSX3");
  std::string earlier = good;
  earlier[3] = '2';
  EXPECT_FALSE(views(earlier));
  ASSERT_TRUE(views(good));

  // Whole files, their checksums right, whose counts or offsets do not
  // hold: each would lead a walk outside the arrays or round a loop.
  const extended_index whole = viewed;  // owns its arrays
  const struct {
    const char* what;
    void (*spoil)(extended_index&);
  } spoiled[] = {
      {"an entry more than the arrays hold", [](extended_index& x) { ++x.count; }},
      {"a key mark one byte off", [](extended_index& x) { ++x.key_marks.writable()[1]; }},
      {"a group's key one byte off", [](extended_index& x) { ++x.group_at.writable()[7]; }},
      {"a group out of order", [](extended_index& x) { std::swap(x.group_entry.writable()[3], x.group_entry.writable()[4]); }},
      {"a key longer than a word", [](extended_index& x) {
         x.length.writable()[0] = 31;
         x.keys.resize(x.keys.size() + 30);
       }},
      {"a key's length and the keys' text apart", [](extended_index& x) { ++x.length.writable()[5]; }},
      {"a sound chain running to a later entry", [](extended_index& x) { x.sound_next.writable()[0] = 2; }},
      {"a sound bucket past the entries", [](extended_index& x) {
         x.sound_head.writable()[0] = static_cast<uint32_t>(x.count + 1);
       }},
      {"buckets not a power of two", [](extended_index& x) { x.sound_head.push_back(0); }},
      {"a form past the forms", [](extended_index& x) { x.form_at.writable()[0] = static_cast<uint32_t>(x.forms.size()); }},
      {"the forms not closed", [](extended_index& x) { x.forms.push_back('a'); }},
  };
  for (const auto& c : spoiled) {
    extended_index x = whole;
    c.spoil(x);
    std::vector<uint8_t> file = encode_extended_index(x, sources, viewed_exact, exact_sum);
    EXPECT_FALSE(views(std::string(file.begin(), file.end()))) << c.what;
    // The same in the exact-form table's index: the file is taken, that
    // index is not.
    file = encode_extended_index(whole, sources, x, exact_sum);
    std::vector<uint64_t> aligned((file.size() + 7) / 8);
    std::memcpy(aligned.data(), file.data(), file.size());
    const auto* at = reinterpret_cast<const uint8_t*>(aligned.data());
    extended_index main_part, exact_part;
    EXPECT_TRUE(view_extended_index(at, file.size(), sources, main_part)) << c.what;
    EXPECT_FALSE(view_exact_index(at, file.size(), exact_sum, exact_part)) << c.what;
  }
  const std::vector<uint8_t> again = encode_extended_index(whole, sources, viewed_exact, exact_sum);
  EXPECT_TRUE(again == bytes);  // the build's bytes, from indexes read in place

  // A whole file made from the disk's files is what the engine holds: one
  // whose levels differ shows them.
  {
    loaded_disk d(american, true);
    extended_index marked = whole;
    marked.level.writable()[0] ^= 1;
    std::vector<uint8_t> file = encode_extended_index(marked, sources, viewed_exact, exact_sum);
    ASSERT_TRUE(write_file(d.disk.file(extended_index_file), std::string(file.begin(), file.end())));
    EXPECT_TRUE(same_index(held_index(d), marked));
  }

  // Through the engine: a file refused for any of these reasons leaves the
  // index to the walks, and the suggestions are the file's.
  loaded_disk read_disk(american, true);
  const std::string lists = suggestion_lists(read_disk);
  EXPECT_NE(lists.find("recieve receive"), std::string::npos) << lists;
  const struct {
    const char* what;
    std::string file;
  } refused[] = {
      {"damaged", flipped},
      {"cut short", good.substr(0, good.size() / 2)},
      {"of the earlier layout", earlier},
      {"another disk's", read_file(built_disk(english_variants[1]) + "/" + extended_index_file)},
  };
  for (const auto& c : refused) {
    loaded_disk d(american, true);
    ASSERT_TRUE(write_file(d.disk.file(extended_index_file), c.file)) << c.what;
    bool in_place = true, exact_in_place = true;
    extended_index exact;
    EXPECT_TRUE(same_index(held_index(d, &in_place, &exact, &exact_in_place), whole)) << c.what;
    EXPECT_FALSE(in_place) << c.what;
    EXPECT_FALSE(exact_in_place) << c.what;
    EXPECT_TRUE(same_index(exact, viewed_exact)) << c.what;
    EXPECT_EQ(suggestion_lists(d), lists) << c.what;
  }
  // One made from another exact-form table: the dictionaries' index is read
  // in place, the table's is built, and the suggestions are the same.
  {
    loaded_disk d(american, true);
    const std::vector<uint8_t> file = encode_extended_index(whole, sources, viewed_exact, exact_sum + 1);
    ASSERT_TRUE(write_file(d.disk.file(extended_index_file), std::string(file.begin(), file.end())));
    bool in_place = false, exact_in_place = true;
    extended_index exact;
    held_index(d, &in_place, &exact, &exact_in_place);
    EXPECT_TRUE(in_place);
    EXPECT_FALSE(exact_in_place);
    EXPECT_TRUE(same_index(exact, viewed_exact));
    EXPECT_EQ(suggestion_lists(d), lists);
  }

  // A levels file that changed makes the index stale.
  loaded_disk d(american, true);
  std::string levels = read_file(d.disk.file("WORDLVL.BIN"));
  levels.back() = static_cast<char>(levels.back() ^ 1);
  ASSERT_TRUE(write_file(d.disk.file("WORDLVL.BIN"), levels));
  bool in_place = true;
  const extended_index stale = held_index(d, &in_place);
  EXPECT_FALSE(in_place);
  std::remove(d.disk.file(extended_index_file).c_str());
  EXPECT_TRUE(same_index(stale, held_index(d)));
  EXPECT_FALSE(same_index(stale, whole));  // the changed level shows
}

}  // namespace

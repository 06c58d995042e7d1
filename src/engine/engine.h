// The dictionary engine: one entry point, spell_cmd, and the list type it
// hands back. Behind it: the fast and main dictionaries, the Huffman tree,
// the user dictionary, the common-misspelling tree and the engine's pool.
//
// Files are opened by bare name on the current drive through the platform's
// DOS file services: FASTDICT.IDX/.HUF, MAINDICT.IDX/.HUF, HUFFTREE.BIN,
// USERDICT.TXT and, when the disk has it, EXACTFRM.BIN. No file stays open
// between two commands.
//
// Byte layout (numbers big-endian, bits most significant first):
// - *.IDX: 26 letter groups, a to z. A group: count1 (u16); 0 means no entries
//   and the group ends. Else count1 records, count2 (u16), count2 records. A
//   record is a 30-byte key (zero-terminated, at most 29 characters; ignored
//   in a table's last, end record) and a u32 offset into the .HUF file.
//   Block j of a table runs from record j's offset to record j+1's.
// - *.HUF: the blocks. A block is a bit stream of words: a 4-bit prefix
//   length (characters shared with the previous word), then Huffman codes
//   whose leaf texts are appended until the leaf "#". An empty word (prefix
//   0, "#") ends the block.
// - HUFFTREE.BIN: the tree in preorder; 0x0B is an inner node (zero branch,
//   then one branch); any other byte is a leaf mark followed by the leaf's
//   text (a token of letters, ' - #) and one separator byte.
// - USERDICT.TXT: words (a letter, then letters and apostrophes) separated by
//   any other bytes; 0x1A where a word could begin ends the content. A new
//   file is 20 20 1A; a word added is written over the last byte, followed by
//   20 20 1A.
// - EXACTFRM.BIN (the exact-form table; optional): "OXF1", the count of words
//   (u32), the size of the text that follows (u32), the disk's check (u32:
//   FNV-1a over the bytes of MAINDICT.IDX, then of HUFFTREE.BIN, of the disk
//   it was made for), the text's checksum (u32: FNV-1a), then the text: the
//   words in UTF-8, in byte order, no repeats, each closed by a zero byte.
//   A word is 2 to 29 characters, letters and apostrophes, a letter first,
//   of irregular case or holding a letter from 0x80 up. A file that breaks
//   any of this, or names another disk's check, is refused whole.
//
// Commands given before SPELL_INIT or after SPELL_TERM do nothing and return
// null. After a SPELL_INIT that failed, the commands work with whatever did
// load (a dictionary that did not load accepts no word).
#pragma once

#include <cstddef>
#include <cstdint>

// Command codes.
constexpr int16_t SPELL_CHECK = 1;
constexpr int16_t SPELL_SUGGEST = 2;
constexpr int16_t SPELL_CHECK_FAST = 3;
constexpr int16_t SPELL_ADD_USER = 4;
constexpr int16_t SPELL_INIT = 9;
constexpr int16_t SPELL_TERM = 10;
constexpr int16_t SPELL_SUGGEST_EXTENDED = 13;

// spell_error values; cleared at the start of every command.
constexpr int16_t spell_ok = 0;
constexpr int16_t spell_open_failed = 1;
constexpr int16_t spell_short_read = 3;
constexpr int16_t spell_short_write = 4;
constexpr int16_t spell_close_failed = 5;
// SPELL_INIT only: a step failed and not even a list node could be had to
// name it, so the result alone would look like success.
constexpr int16_t spell_unlisted_failure = 6;
// SPELL_ADD_USER only: the user dictionary holds its 500 words; nothing added.
constexpr int16_t spell_user_dict_full = 7;
extern int16_t spell_error;

// The engine's one list type. value is a text (suggestions, failure names)
// or a position in the caller's text (miss_list).
struct list_node {
  char* value;
  list_node* link;
};

// A replace-all pair: both texts are heap copies owned by the record.
struct pair_record {
  char* first;
  char* second;
  pair_record* link;
};

// Runs one command over the inclusive range first..last with count:
//   SPELL_CHECK       miss_list: positions of the misspelled words' starts
//   SPELL_SUGGEST     sugg_list: at most count suggestion texts, best first
//   SPELL_CHECK_FAST  miss_list, fast and user dictionaries only
//   SPELL_ADD_USER    adds the range's first word to the user dictionary;
//                     null, or a one-node list when the range holds no word
//   SPELL_INIT        loads everything; null, or the list of the names of
//                     the items that failed (constant texts: free_list).
//                     Success is a null result with spell_error 0. A disk
//                     without EXACTFRM.BIN loads without it; one whose
//                     EXACTFRM.BIN is refused names "EXACTFRM.BIN" (unless
//                     spell_use_exact_forms(false) leaves it unread).
//   SPELL_TERM        releases everything; null
//   SPELL_SUGGEST_EXTENDED  as SPELL_SUGGEST, from the extended suggester:
//                     any word of the fast, main and user dictionaries,
//                     ranked by weighted edit distance, sound and how common
//                     the word is (suggest_extended.h); builds its index first
//                     when SPELL_INIT did not
// Other codes return null. The caller owns the returned list: free_list, or
// free_list_texts for sugg_list.
list_node* spell_cmd(int16_t code, char* first, char* last, int16_t count);

// ---- Walking a loaded dictionary ----
//
// spell_walk visits every word of the fast (walk_fast) or main (walk_main)
// dictionary in the dictionary's order: letters a to z (a letter that shares
// the slot of the letter before it is not walked again), each letter's first
// table then its second, blocks in order, words in block order, each word as
// stored, in its case form. The word text is valid during the visit only.
//
// `decides` marks the entry that a lookup of this word (in any case) compares
// against: the first word of its length in the block the lookup chooses that
// does not sort before it. At most one entry a word (ignoring case) decides,
// and the dictionary accepts a text word of regular case beginning with a
// letter exactly when a deciding entry equals it ignoring case and that
// entry's form accepts the text's case (form_accepts). In a dictionary the
// writer made, every word decides; an entry that does not (out of order, or
// in a block no lookup reaches) never makes a word correct.
//
// User words are not walked: the user dictionary keeps only tags of words.
// Ask for them with spell_user_accepts (and for any word with
// SPELL_CHECK_FAST over the word alone).
//
// The main dictionary's blocks are read from MAINDICT.HUF on the current
// drive, each once. Returns spell_ok when every block was walked;
// spell_open_failed when the data file could not be opened (nothing is
// visited); spell_short_read when a block could not be read (its words are
// not visited; every lookup in it fails as well; the walk goes on), or
// spell_close_failed. spell_error is set to the result. Before SPELL_INIT,
// after SPELL_TERM or for a dictionary that did not load, nothing is visited
// and the result is spell_ok (such a dictionary accepts no word).
constexpr int16_t walk_fast = 1;
constexpr int16_t walk_main = 2;

// A dictionary word's case form: which case forms of a text word it accepts.
constexpr uint8_t form_any_case = 0;     // the, McDonald: any (the, The, THE)
constexpr uint8_t form_capitalised = 1;  // Paris: Paris, PARIS, not paris
constexpr uint8_t form_capitals = 2;     // NASA: NASA only
bool form_accepts(uint8_t form, const char* text_word);

struct walk_word {
  const char* text;  // zero-terminated, at most 29 characters
  int16_t length;
  uint8_t form;
  bool decides;
};
using walk_visit = void (*)(void* context, const walk_word& word);
int16_t spell_walk(int16_t dictionary, walk_visit visit, void* context);

// The general heap. heap_alloc returns null on failure, with no message.
void* heap_alloc(size_t n);
void heap_free(void* p);

// Appends value at the tail; returns the head. When no node can be had the
// list is returned unchanged (the value is not appended).
list_node* list_append(char* value, list_node* list);
void free_list(list_node* list);        // nodes only
void free_list_texts(list_node* list);  // nodes and their texts
void free_pair_list(pair_record* list); // records and both texts

// Test hook: the nth heap_alloc from now (1 is the next) returns null; 0
// turns it off. heap_alloc_calls counts the allocations asked for so far.
void heap_fail_alloc(long nth);
// Test hook: every heap_alloc from the nth from now on returns null (an
// exhausted heap); 0 turns it off.
void heap_fail_from(long nth);
long heap_alloc_calls();

// ---- Taking back an add ----
//
// Takes back this run's last add when it added word (SPELL_ADD_USER, or the
// personal list's add past USERDICT.TXT's 500), by spell_take_back_last_add
// below: the bytes that add wrote leave the file under its lock, every other
// byte (other programs' later adds too) staying as it is. Kept when the
// run's last add was another word, or the file could not be changed (the
// word then stays in it, though this run forgets it).
enum class take_back_result : int8_t { taken_back, kept };
take_back_result spell_take_back_user_word(const char* word);

// ---- Which suggester answers ----
//
// Two suggesters: the classic one (SPELL_SUGGEST, the engine's lists as they
// always were) and the extended one (SPELL_SUGGEST_EXTENDED). A program
// chooses one before SPELL_INIT: then SPELL_INIT builds the extended index
// when it is chosen (mapped from the disk's SUGGIDX.BIN, or about 2.5 MB and
// 20 ms for the shipped disk when built; a program that keeps the classic
// one pays nothing), and spell_suggest_code gives the command its
// suggestion requests use.
enum class suggester : int8_t { classic, extended };
void spell_choose_suggester(suggester kind);
suggester spell_chosen_suggester();
int16_t spell_suggest_code();  // SPELL_SUGGEST or SPELL_SUGGEST_EXTENDED
// The choice for a program: option (from its command line; null or empty:
// none), else the setting ORTHOVA_SUGGESTIONS, else fallback. The names are
// "classic" and "extended". False, with a message in error, for another name.
bool choose_suggester(const char* option, suggester fallback, suggester& kind, char* error,
                      size_t error_size);
// A program that walks the dictionaries itself right after SPELL_INIT (to
// hold them in memory) can let that walk build the extended index too,
// rather than walk twice: spell_defer_extended_index(true) before SPELL_INIT
// leaves the index to it; the walk's visitor passes each entry it visits to
// spell_extended_take, and spell_extended_taken completes the index after
// the walks (with no walk taken, the first request builds it). Without the
// deferral both do nothing.
void spell_defer_extended_index(bool defer);
void spell_extended_take(int16_t dictionary, const walk_word& word);
void spell_extended_taken();
// True after SPELL_INIT on a disk of UTF-8 words (another language's): the
// suggesters then take a requested word whole, its letters from 0x80 up
// too (fürr, ecolé), so that a program asks for such words as well.
bool spell_words_in_utf8();

// ---- Words the classic format cannot hold ----
//
// The program disk's exact-form table: the word lists' words of irregular
// case (McCarthy, iPhone, PhD) and those holding letters from 0x80 up (café,
// Zürich, in UTF-8), which the fast and main dictionaries cannot store.
// spell_exact_accepts is true when the table holds word (length bytes of
// UTF-8, not zero-terminated) as stored, in capitals, or with 's after a
// stored form. "As stored" takes a stored word without a capital in its
// capitalised form too (café: Café), as the dictionaries take "paris" words;
// "in capitals" is every letter, Latin-1's included (CAFÉ, MCCARTHY); 's
// may follow any accepted form ('S only a form in capitals), with the
// apostrophe ' or ’ (U+2019, which counts as ' anywhere in the word). The
// lookup is one hash probe or two and allocates nothing. False before
// SPELL_INIT, after SPELL_TERM and when the disk has no table. SPELL_CHECK
// never consults it: the data-disk document keeps its own rules; text from
// every other way in asks it after the regular lookups.
//
// Both suggesters can offer the table's words while it is loaded: the
// extended one compares them with the request beside its index (as it does
// user words, so that WORDLVL.BIN stays the index's); the classic one puts in front
// of its list the table's words equal to the misspelling ignoring case
// (mccarthy: McCarthy), and nothing for a word that differs by its accents
// only, since the accent-free spelling is a word of the dictionaries (cafe).
bool spell_exact_accepts(const char* word, size_t length);
// Whether SPELL_INIT loads the table (on until a program says otherwise).
// The data-disk document's checker turns it off before SPELL_INIT: it never
// asks the table, so its start, its check and both suggesters' lists are
// exactly as they were without one, on any disk.
void spell_use_exact_forms(bool use);
// True from a SPELL_INIT that loaded the disk's exact-form table to
// SPELL_TERM. Without a table (an older disk) a word holding a letter from
// 0x80 up cannot be judged and is passed over whole, as it always was.
bool spell_exact_available();

// ---- Checking the words of text ----
//
// How every way in but the data-disk document looks a word up (its words
// come from src/text: apostrophes as ', in UTF-8). Each of words[0..count)
// is judged and accepted[i] set:
// - a word of one character is correct; a word holding a byte from 0x80 up
//   is passed over (correct) while !spell_exact_available() and when it
//   holds a letter beyond the Latin alphabets (Greek, Cyrillic, CJK: no
//   English word has one), and otherwise asked of the exact-form table and
//   the personal list (the user dictionary holds only the dictionaries'
//   alphabet);
// - any other word of 2 to 29 characters goes through one check pass over
//   all of them, set apart by blanks (fast, user, main dictionary; a word of
//   irregular case, the user dictionary only), and a word that pass rejects
//   is asked of the exact-form table last (PHD for PhD, McCarthy's);
// - a longer word is asked of the exact-form table and the personal list.
// check is the pass: null for SPELL_CHECK, or a program's own with the same
// answers (a miss list of positions in first..last; spell_error set when a
// dictionary could not be read). Returns the pass's spell_error: spell_ok
// when every verdict could be reached; otherwise the verdicts of the words
// the pass looked up are not to be trusted.
using spell_range_check = list_node* (*)(char* first, char* last);
int16_t spell_check_words(const char* const* words, const size_t* lengths, size_t count, bool* accepted,
                          spell_range_check check = nullptr);

// The percentage line's scale: the check passes that follow stand for the
// bytes [before, before + part) of a text of whole bytes, so that the line
// runs once over a text checked in several passes (a plain file's loads)
// instead of starting again at each. whole 0, as at the start, shows each
// pass's own share.
void spell_progress_scale(size_t before, size_t part, size_t whole);

// ---- The prebuilt check table: CHECKTBL.BIN ----
//
// The batch checker's table of the fast and main dictionaries' deciding
// entries (tools/list/resident.h), written onto the program disk by the disk
// build (orthova-tables, from the very walk a program makes at start) and
// mapped read-only by programs in place of that walk. Numbers little-endian
// (the byte-order word tells a file of another machine); offsets in bytes:
//    0  "OCT3" (a file of the earlier "OCT2", whose slots pointed at every
//       word in the arena, is refused and the table walked)
//    4  u32 0x01020304, the byte order
//    8  u64 checksum of the dictionary files it was made from
//       (check_table_sources, in that order, each file's bytes whole)
//   16  u64 checksum of the file from offset 24 to the body
//   24  u32 entries: the distinct words held (folded to lower case)
//   28  u32 slots: a power of two, at least one of them empty
//   32  u32 arena bytes
//   36  u32 blocks: the body in blocks of 512 bytes (the last one short)
//   40  u64 each block's checksum, then zero bytes up to a multiple of 64
//   ..  the body: the slots, 16 bytes each, four to a cache line; open
//       addressing, linear probing from the low bits of the word's hash
//       (hash_key, tools/list/resident.cpp: its length byte without the
//       form, then the folded word, zero-filled to 16 bytes, or to 32 for a
//       word longer than 15). A slot's byte 0 is 0 when it is empty,
//       else the word's length in its low 5 bits and its form_* above them;
//       a word of up to 15 bytes follows in bytes 1 to 15 (zero-filled),
//       folded; a longer one has its first 7 bytes there and at byte 8 a
//       u32 offset into the arena, which holds those words whole, folded,
//       one after another
// The checksums are spell_checksum_add's: a 64-bit multiply-and-fold over
// 8-byte words in four lanes (32 bytes a step; the lanes folded together,
// then the remaining words, the last short word zero-filled with its length
// in its top byte). A program maps the file when the dictionaries' checksum,
// the header's and the sizes hold, and compares each block of the body with
// its checksum when a lookup first reads it; a lookup never reads outside
// the body whatever it holds (a long word's offset is checked against the
// arena, a probe ends after every slot). A block that differs makes the
// program give the table up and walk the dictionaries, as it does when the
// file is missing or refused: the same answers either way.
constexpr const char* check_table_file = "CHECKTBL.BIN";
inline constexpr const char* check_table_sources[] = {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX",
                                                      "MAINDICT.HUF", "HUFFTREE.BIN"};

// The checksum of CHECKTBL.BIN and SUGGIDX.BIN, over bytes fed in pieces
// (spell_checksum_start, then spell_checksum_add for each).
constexpr uint64_t spell_checksum_start = 0xCBF29CE484222325u;
uint64_t spell_checksum_add(uint64_t sum, const uint8_t* bytes, size_t n);

// ---- The prebuilt extended index: SUGGIDX.BIN ----
//
// The extended suggester's index of the disk's words, with its sound-alike
// buckets and WORDLVL.BIN's levels, as the engine builds it from the walks
// (suggest_extended.h), and beside it the index of the disk's exact-form
// table (EXACTFRM.BIN); written by orthova-tables and mapped read-only at
// the first extended request instead of walking and building, the indexes
// then reading their arrays where they lie in the mapping. Little-endian,
// as CHECKTBL.BIN:
//    0  "OSX3" (the arrays aligned to be read in place; the earlier "OSX2",
//       its arrays one after another, and "OSX1", whose keys kept accented
//       capitals, are refused and the index built again)
//    4  u32 0x01020304
//    8  u64 checksum of the files it was made from (extended_index_sources,
//       in that order, each whole)
//   16  u64 checksum of the file from offset 24 to its end
//   24  the dictionaries' index: u32 entries, u32 arrays (12), then for
//       each array a u32 offset from the file's start (a multiple of 8) and
//       a u32 count of elements: keys (bytes), key_marks (u32), shared,
//       length, level (bytes, one an entry), sound_next, sound_head,
//       group_entry, group_at, form_entry, form_at (u32), forms (bytes); as
//       suggest_extended.h's extended_index
//  128  u64 checksum of the EXACTFRM.BIN the next index was made from (0
//       and an index of no entries on a disk without one)
//  136  the exact-form table's index, laid out as the first
//  240  the arrays, the first index's then the second's, each in that
//       order, zero bytes before each up to its offset
// Used only when both checksums, every count and every offset hold (each
// key's offset from the lengths equal to the marks' and the groups', every
// sound chain running to lower entries); else the index is built as
// before, with the same suggestions. The exact-form table's index is used
// when it was made from the table loaded (its file's checksum), else built
// from the table.
inline constexpr const char* extended_index_sources[] = {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX",
                                                         "MAINDICT.HUF", "HUFFTREE.BIN", "WORDLVL.BIN"};

// ---- The user's words beyond USERDICT.TXT ----
//
// USERDICT.TXT holds 500 words at most: the data-disk document's rule. A
// program that checks anything else chooses the personal list before
// SPELL_INIT: PERSONAL.TXT on the program disk, one word a line, any number
// of words, each kept whole (any length, UTF-8). Then SPELL_INIT loads it
// (and lists "PERSONAL.TXT" when it is there but cannot be read), SPELL_CHECK
// and SPELL_CHECK_FAST accept its words in their case forms (as the user
// dictionary's), and SPELL_ADD_USER with 500 words held appends the word
// there instead of refusing it. Without the choice nothing of it exists.
//
// Every add, to USERDICT.TXT, PERSONAL.TXT or any word-line file, takes an
// exclusive lock on the file, finds the file's end again under it and
// writes; loads read under a shared lock. So programs adding at once lose no
// word and write no byte over another's.
void spell_use_personal_list(bool on);
// Adds word (length bytes) to PERSONAL.TXT for good, for a word USERDICT.TXT
// cannot hold whole (over 29 characters, letters from 0x80 up): spell_ok, or
// spell_open_failed / spell_short_read / spell_short_write when it could not
// be written (it is accepted for the rest of the run all the same).
// spell_open_failed and nothing done without the chosen list or before
// SPELL_INIT.
int16_t spell_add_personal(const char* word, size_t length);
// Whether the personal list holds word (length bytes) in this form.
bool spell_personal_accepts(const char* word, size_t length);
// Whether the user's own words accept word (zero-terminated, at most
// max_word_len bytes) as the check pass asks them: USERDICT.TXT's table of
// tags (a word sharing a held word's tag on its probe path included, as
// SPELL_CHECK has it), then the personal list when it was chosen. Reads no
// file and sets no spell_error; false before SPELL_INIT. For a program that
// holds the fast and main dictionaries itself, this is all SPELL_CHECK
// would still add, and adds of this run count at once.
bool spell_user_accepts(const char* word);
// Appends word on a line of its own to the word-line file name on the
// current drive, made when absent, under the lock (see above); a last line
// without its line end is ended first. spell_ok, or the failure as for
// spell_add_personal.
int16_t spell_append_word_line(const char* name, const char* word, size_t length);

// Takes back the last add of this run not yet taken back (SPELL_ADD_USER or
// spell_add_personal): the bytes that add wrote leave its file under the
// file's lock, every other byte staying as it is (adds of other programs
// since included), and the word is no longer accepted (unless it is held
// otherwise). When nothing was added after it, the file is again exactly as
// before the add. True when an add was taken back; false when this run has
// none left (or before SPELL_INIT). spell_error: spell_ok, or
// spell_open_failed / spell_short_read / spell_short_write when the file
// could not be changed (the word is forgotten for the run all the same).
// The extended suggester may still offer the word.
bool spell_take_back_last_add();

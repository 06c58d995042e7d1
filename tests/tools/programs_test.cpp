// The three programs as a user meets them: --help, --version and a bad
// option on each; the English variants' program disks chosen by
// --variant, -d NAME and ORTHOVA_VARIANT, each with its own per-user copy
// and user dictionary; a copy of a program that finds no disk.
#include "program_run.h"
#include "settings.h"
#include "tool_run.h"
#include "user_disk.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> programs = {ORTHOVA_PROGRAM, ORTHOVA_LIST, ORTHOVA_MKDICT, ORTHOVA_LSP};

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(programs, AnswerHelpAndVersionAndRefuseUnknownOptions) {
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const std::string name = base_name(program);
    tool_result r = run_tool(program, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: " + name + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--version"), std::string::npos);
    EXPECT_EQ(r.err, "");

    r = run_tool(program, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, name + " " + ORTHOVA_VERSION + "\n");

    r = run_tool(program, {"--no-such-option"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(name + ": unknown option --no-such-option\n", 0), 0u) << r.err;
  }
}

// Runs orthova-list without the drive setting or a variant setting from the
// caller's environment, with HOME (and nothing else) saying where the
// per-user disks go.
tool_result list_as_user(const temp_dir& home, std::vector<std::string> args, const std::string& input,
                         const std::vector<std::string>& env = {}) {
  std::vector<std::string> all{"-u", "ORTHOVA_DRIVE_A", "-u", "ORTHOVA_VARIANT", "-u", "XDG_DATA_HOME",
                               "-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANG", "HOME=" + home.path};
  all.insert(all.end(), env.begin(), env.end());
  all.push_back(ORTHOVA_LIST);
  all.insert(all.end(), args.begin(), args.end());
  return run_tool("/usr/bin/env", all, input);
}

std::string words_of(const std::string& lines) {
  std::istringstream in(lines);
  std::string w, all;
  while (in >> w) all += (all.empty() ? "" : " ") + w;
  return all;
}

// Spellings on which the variants part: each row is one word in its forms,
// and which variants' disks accept it.
struct spelling {
  const char* word;
  std::vector<std::string> accepted_by;
};

const std::vector<spelling> spellings = {
    {"colour", {"british", "british-ize", "canadian", "australian"}},
    {"color", {"american"}},
    {"organise", {"british", "australian"}},
    {"organize", {"american", "british-ize", "canadian"}},
    {"analyse", {"british", "british-ize", "australian"}},
    {"analyze", {"american", "canadian"}},
    {"centre", {"british", "british-ize", "canadian", "australian"}},
    {"center", {"american"}},
    {"travelled", {"british", "british-ize", "canadian", "australian"}},
    {"traveled", {"american"}},
    {"defence", {"british", "british-ize", "canadian", "australian"}},
    {"defense", {"american"}},
    {"catalogue", {"british", "british-ize", "canadian", "australian"}},
    {"catalog", {"american"}},
};

TEST(variants, EachDiskAcceptsItsOwnSpellingsAndFlagsTheOthers) {
  temp_dir home;
  std::string text;
  for (const spelling& s : spellings) text += std::string(s.word) + " the ";
  for (const english_variant& v : english_variants) {
    SCOPED_TRACE(v.name);
    std::string expected;
    for (const spelling& s : spellings) {
      bool accepted = false;
      for (const std::string& a : s.accepted_by) accepted = accepted || a == v.name;
      if (!accepted) expected += (expected.empty() ? "" : " ") + std::string(s.word);
    }
    tool_result r = list_as_user(home, {"--variant", v.name}, text);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(words_of(r.out), expected);
    // The same disk through -d NAME, the locale name, and the setting.
    EXPECT_EQ(list_as_user(home, {"-d", v.name}, text).out, r.out);
    EXPECT_EQ(list_as_user(home, {"--variant=" + std::string(v.locale_name)}, text).out, r.out);
    EXPECT_EQ(list_as_user(home, {}, text, {"ORTHOVA_VARIANT=" + std::string(v.name)}).out, r.out);
  }
  // Without either, American English.
  tool_result r = list_as_user(home, {}, "colour color");
  EXPECT_EQ(r.out, "colour\n");
}

TEST(variants, ADiskNamedByTheDriveSettingIsUsedWhateverTheVariant) {
  temp_dir home;
  temp_dir disk;  // a copy of the British disk
  for (const char* name : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"})
    ASSERT_TRUE(write_file(disk.file(name), read_file(std::string(ORTHOVA_DISK_DIR) + "-british/" + name)));
  tool_result r = list_as_user(home, {"--variant", "american"}, "colour color", {"ORTHOVA_DRIVE_A=" + disk.path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "color\n");
  EXPECT_FALSE(file_exists(home.path + "/.local/share/orthova-user/disk"));
}

TEST(variants, EachHasItsOwnUserCopyAndUserDictionary) {
  temp_dir home;
  const std::string share = home.path + "/.local/share/orthova-user/";
  // A word added in the pipe protocol goes into the British user dictionary only.
  tool_result r = list_as_user(home, {"-a", "--variant", "british"}, "*Zorblax\n#\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(share + "disk-british/USERDICT.TXT").find("Zorblax"), std::string::npos);
  EXPECT_TRUE(file_exists(share + "disk-british/MAINDICT.HUF"));
  EXPECT_EQ(list_as_user(home, {"--variant", "british"}, "Zorblax").out, "");
  EXPECT_EQ(list_as_user(home, {"--variant", "australian"}, "Zorblax").out, "Zorblax\n");
  // The American copy stays where it always was, with its own dictionary.
  EXPECT_EQ(list_as_user(home, {}, "Zorblax").out, "Zorblax\n");
  EXPECT_TRUE(file_exists(share + "disk/MAINDICT.HUF"));
  EXPECT_EQ(read_file(share + "disk/USERDICT.TXT").find("Zorblax"), std::string::npos);
  // Refreshing a copy from the installed disk keeps its user dictionary.
  ASSERT_TRUE(write_file(share + "disk-british/MAINDICT.HUF", "stale"));
  EXPECT_EQ(list_as_user(home, {"--variant", "british"}, "Zorblax colour").out, "");
}

// The user's words live in a folder of their own, apart from share/orthova
// (which an installation into ~/.local fills): the words an earlier version
// kept there come along at the first start, and the folder is private.
TEST(variants, TheUsersWordsMoveToAFolderOfTheirOwn) {
  temp_dir home;
  const std::string earlier = home.path + "/.local/share/orthova/disk";
  ASSERT_EQ(system(("mkdir -p '" + earlier + "'").c_str()), 0);
  ASSERT_TRUE(write_file(earlier + "/USERDICT.TXT", "Zorblax  \x1a"));
  tool_result r = list_as_user(home, {}, "Zorblax Quuxville");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Quuxville\n");
  const std::string folder = home.path + "/.local/share/orthova-user";
  EXPECT_NE(read_file(folder + "/disk/USERDICT.TXT").find("Zorblax"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A user's folder that other users could change is refused before anything
// in it is used: one line naming the directory, exit status 1.
TEST(variants, AnUnsafeUsersFolderIsRefused) {
  temp_dir home;
  const std::string share = home.path + "/.local/share";
  ASSERT_EQ(system(("mkdir -p '" + share + "'").c_str()), 0);
  ASSERT_EQ(chmod(share.c_str(), 0777), 0);
  for (const std::string& program : {std::string(ORTHOVA_LIST), std::string(ORTHOVA_PROGRAM)}) {
    SCOPED_TRACE(program);
    tool_result r = run_tool("/usr/bin/env",
                             {"-u", "ORTHOVA_DRIVE_A", "-u", "ORTHOVA_VARIANT", "-u", "XDG_DATA_HOME",
                              "HOME=" + home.path, program},
                             "the");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, base_name(program) + ": not using " + share + "/orthova-user: " + share +
                         " is writable by other users\n");
  }
  EXPECT_FALSE(file_exists(share + "/orthova-user"));
}

// Each built disk's manifest is the disk build's last step: it names every
// file the disk holds, as the programs' own writer of manifests would.
TEST(variants, EachBuiltDiskHasTheManifestOfAllItsFiles) {
  for (const english_variant& v : english_variants) {
    SCOPED_TRACE(v.name);
    const std::string dir = std::string(ORTHOVA_DISK_DIR) + (&v == &english_variants[0] ? "" : "-" + std::string(v.name));
    temp_dir same;
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      struct stat st;
      if (name == disk_manifest_name || strcasecmp(name.c_str(), "USERDICT.TXT") == 0 ||
          stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        continue;
      ASSERT_TRUE(write_file(same.file(name), read_file(dir + "/" + name))) << name;
    }
    closedir(d);
    char message[512];
    ASSERT_TRUE(write_disk_manifest(same.path, message, sizeof message)) << message;
    EXPECT_EQ(read_file(dir + "/" + disk_manifest_name), read_file(same.file(disk_manifest_name)));
  }
}

TEST(variants, UnknownNamesAreRefusedWithTheKnownOnes) {
  temp_dir home;
  const std::string known =
      "(known: american, british, british-ize, canadian, australian, german, french, spanish, italian, portuguese, "
      "brazilian, dutch, swedish)";
  struct refusal {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string message;
  };
  const std::vector<refusal> cases = {
      {{"--variant", "klingon"}, {}, "orthova-list: unknown variant klingon " + known + "\n"},
      {{"-d", "klingon"}, {}, "orthova-list: -d klingon names neither a directory nor a known variant " + known + "\n"},
      {{}, {"ORTHOVA_VARIANT=klingon"}, "orthova-list: ORTHOVA_VARIANT=klingon names no known variant " + known + "\n"},
  };
  for (const refusal& c : cases) {
    tool_result r = list_as_user(home, c.args, "the", c.env);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
  tool_result r = list_as_user(home, {"-d", "british", "--variant", "canadian"}, "the");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("-d and --variant name different variants"), std::string::npos) << r.err;
  r = list_as_user(home, {"-d", ORTHOVA_DISK_DIR, "--variant", "canadian"}, "the");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("either -d DIR or --variant"), std::string::npos) << r.err;

  // orthova refuses before the screen opens (no terminal here at all).
  r = run_tool(ORTHOVA_PROGRAM, {"--variant", "klingon"}, "", {"HOME=" + home.path});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "orthova: unknown variant klingon " + known + "\n");
  r = run_tool(ORTHOVA_PROGRAM, {}, "", {"HOME=" + home.path, "ORTHOVA_VARIANT=klingon"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "orthova: ORTHOVA_VARIANT=klingon names no known variant " + known + "\n");
}

TEST(languages, ChosenByNameEmacsNameOrLocaleEachWithItsOwnCopy) {
  if (ORTHOVA_SANITIZED) GTEST_SKIP() << "the sanitizer build makes no language disks";
  temp_dir home;
  const std::string text = "Haus house Stra\xC3\x9F" "e \xC3\xA9l\xC3\xA8ve colour";
  const std::string german = "house\n\xC3\xA9l\xC3\xA8ve\ncolour\n";
  // French takes house, as its hunspell forms do.
  const std::string french = "Haus\nStra\xC3\x9F" "e\ncolour\n";
  // English checks accented words against its exact-form table, which holds
  // neither.
  const std::string american = "Haus\nStra\xC3\x9F" "e\n\xC3\xA9l\xC3\xA8ve\ncolour\n";
  struct choice {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string out;
  };
  const std::vector<choice> cases = {
      {{"--language", "german"}, {}, german},
      {{"--language=de_DE"}, {}, german},
      {{"--variant", "de"}, {}, german},
      {{"-d", "deutsch8"}, {}, german},
      {{"-d", "francais"}, {}, french},
      {{"--language", "fr"}, {"LANG=de_DE.UTF-8"}, french},            // the option wins
      {{}, {"ORTHOVA_VARIANT=french", "LANG=de_DE.UTF-8"}, french},    // so does the setting
      {{}, {"LANG=de_DE.UTF-8"}, german},
      {{}, {"LANG=fr_CA.UTF-8@euro"}, french},                        // the language alone
      {{}, {"LC_MESSAGES=fr_FR.UTF-8", "LANG=de_DE.UTF-8"}, french},
      {{}, {"LC_ALL=C", "LANG=de_DE.UTF-8"}, american},               // LC_ALL=C names nothing
      {{}, {"LANG=en_GB.UTF-8"}, "Haus\nStra\xC3\x9F" "e\n\xC3\xA9l\xC3\xA8ve\n"},
      {{}, {"LANG=ja_JP.UTF-8"}, american},
  };
  for (const choice& c : cases) {
    tool_result r = list_as_user(home, c.args, text, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << (c.args.empty() ? c.env.front() : c.args.front());
  }
  // A word added under German is German's only.
  const std::string share = home.path + "/.local/share/orthova-user/";
  ASSERT_EQ(list_as_user(home, {"-a", "--language", "german"}, "*Zorblax\n").status, 0);
  EXPECT_NE(read_file(share + "disk-german/USERDICT.TXT").find("Zorblax"), std::string::npos);
  EXPECT_EQ(list_as_user(home, {"--language", "german"}, "Zorblax").out, "");
  EXPECT_EQ(list_as_user(home, {"--language", "french"}, "Zorblax").out, "Zorblax\n");
  EXPECT_TRUE(file_exists(share + "disk-french/MAINDICT.HUF"));
}

TEST(languages, TheWordRuleOfEachLanguage) {
  if (ORTHOVA_SANITIZED) GTEST_SKIP() << "the sanitizer build makes no language disks";
  temp_dir home;
  struct rule {
    const char* language;
    std::string text;
    std::string misses;
  };
  const std::vector<rule> cases = {
      // Elided articles: the article and the word, each judged.
      {"french", "l'\xC3\xA9t\xC3\xA9 L'\xC3\x89t\xC3\xA9 qu'il jusqu'\xC3\xA0 s'il l\xE2\x80\x99" "\xC3\xA9" "cole",
       ""},
      {"french", "l'\xC3\xA9te d'acord qu'ill aujourd'hui", "l'\xC3\xA9te\nd'acord\nqu'ill\n"},
      {"italian", "dell'anno l'uomo un'amica nell'acqua quest'anno", ""},
      {"italian", "dell'annno l'uomoo", "dell'annno\nl'uomoo\n"},
      {"german", "l'\xC3\xA9t\xC3\xA9", "l'\xC3\xA9t\xC3\xA9\n"},  // no elisions in German
      // ß, and SS for it in capitals only.
      {"german", "Stra\xC3\x9F" "e STRASSE STRA\xC3\x9F" "E Masse MASSE Strasse", "Strasse\n"},
      {"german", "f\xC3\xBCr F\xC3\x9CR fur \xC3\x84rger \xC3\x84RGER", "fur\n"},
      // Ordinals are numbers, not words.
      {"french", "1er 2e 3\xC2\xBA 4.", ""},
      {"spanish", "2\xC2\xBA 1\xC2\xAA espa\xC3\xB1ol espanol", "espanol\n"},
      {"swedish", "\xC3\xA5ka aka \xC3\x85KA", "aka\n"},
      // Forms the word lists lack, from the hunspell dictionaries' suffixes:
      // plurals, the newer spellings, œ as French writes it.
      {"italian", "cronologia ridirezioni posizionali programmabile riproduce ridiretto cronologgia",
       "cronologgia\n"},
      {"brazilian", "sequ\xC3\xAA" "ncia seq\xC3\xBC\xC3\xAA" "ncia ideia metadados incorretamente reordena metadadoss",
       "metadadoss\n"},
      {"french", "c\xC5\x93ur \xC5\x92uvres S\xC5\x92UR coeur c\xC5\x93urr", "c\xC5\x93urr\n"},
      {"swedish", "filnamn s\xC3\xB6kv\xC3\xA4g nyckelord filnamm", "filnamm\n"},
      // but not the forms the expansion makes up and hunspell itself rejects.
      {"french", "am\xC3\xA8ne employ\xC3\xA9 contigu\xC3\xAB amene employe blanchissanttes contigue",
       "amene\nemploye\nblanchissanttes\ncontigue\n"},
  };
  for (const rule& c : cases) {
    tool_result r = list_as_user(home, {"--language", c.language}, c.text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.misses) << c.language << ": " << c.text;
  }
}

TEST(languages, TheExtendedSuggesterPutsTheAccentedWordFirst) {
  if (ORTHOVA_SANITIZED) GTEST_SKIP() << "the sanitizer build makes no language disks";
  temp_dir home;
  struct slips {
    const char* language;
    std::string line;
    std::string firsts;  // each misspelling's first suggestion, a line each
  };
  // Accents left off or wrong, ß as ss, oe for ö, a slip of QWERTZ's (u
  // beside z), and slips in words written with accents (kühlle, ecolé).
  const std::vector<slips> cases = {
      {"german", "fur uber Strasse Madchen Hitue k\xC3\xBChlle schoen",
       "f\xC3\xBCr\n\xC3\xBC" "ber\nStra\xC3\x9F" "e\nM\xC3\xA4" "dchen\nHitze\nk\xC3\xBChle\nsch\xC3\xB6n\n"},
      {"french", "ecole cafe tres francais ecol\xC3\xA9",
       "\xC3\xA9" "cole\ncaf\xC3\xA9\ntr\xC3\xA8s\nfran\xC3\xA7" "ais\n\xC3\xA9" "cole\n"},
      {"spanish", "nino espanol manana arbol",
       "ni\xC3\xB1o\nespa\xC3\xB1ol\nma\xC3\xB1" "ana\n\xC3\xA1rbol\n"},
      {"italian", "perche citta liberta", "perch\xC3\xA9\ncitt\xC3\xA0\nlibert\xC3\xA0\n"},
      {"portuguese", "acao nao coracao", "a\xC3\xA7\xC3\xA3o\nn\xC3\xA3o\ncora\xC3\xA7\xC3\xA3o\n"},
      {"brazilian", "voce", "voc\xC3\xAA\n"},
      {"dutch", "cafe ideeen", "caf\xC3\xA9\nidee\xC3\xABn\n"},
      {"swedish", "aka oppna kopa", "\xC3\xA5ka\n\xC3\xB6ppna\nk\xC3\xB6pa\n"},
  };
  for (const slips& c : cases) {
    tool_result r = list_as_user(home, {"-a", "-i", "utf-8", "--language", c.language}, "^" + c.line + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string firsts;
    for (size_t at = r.out.find("\n& "); at != std::string::npos; at = r.out.find("\n& ", at + 1)) {
      const size_t from = r.out.find(": ", at) + 2;
      firsts += r.out.substr(from, r.out.find_first_of(",\n", from) - from) + "\n";
    }
    EXPECT_EQ(firsts, c.firsts) << c.language << ":\n" << r.out;
  }
  // A session in Latin-1 (pipe's default, Emacs's francais) gets its
  // suggestions in Latin-1.
  tool_result latin1 = list_as_user(home, {"-a", "--language", "french"}, "^ecole\n");
  EXPECT_NE(latin1.out.find("& ecole 20 1: \xE9" "cole, \xE9"), std::string::npos) << latin1.out;
  // --check asks for an accented word's suggestions too; English does not
  // (its dictionaries hold no such words).
  temp_dir work;
  ASSERT_TRUE(write_file(work.file("brief.txt"), "k\xC3\xBChlle\n"));
  tool_result r = list_as_user(home, {"--check", "--language", "german", work.file("brief.txt")}, "");
  EXPECT_EQ(r.out, work.file("brief.txt") + ":1:1: k\xC3\xBChlle (k\xC3\xBChle, Kuhle, k\xC3\xBChlte)\n");
  r = list_as_user(home, {"--check", work.file("brief.txt")}, "");
  EXPECT_EQ(r.out, work.file("brief.txt") + ":1:1: k\xC3\xBChlle\n");
}

TEST(variants, DashDStillTakesADirectoryNamedLikeAVariant) {
  temp_dir home;
  temp_dir work;
  // ./british is the directory; it holds no dictionaries.
  ASSERT_EQ(mkdir(work.file("british").c_str(), 0755), 0);
  tool_result r = list_as_user(home, {"-d", work.file("british")}, "the");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot load the dictionaries of " + work.file("british")), std::string::npos) << r.err;
}

// A damaged exact-form table, or another disk's, is refused like a damaged
// dictionary file: named, and nothing is checked.
TEST(variants, ADamagedExactFormTableIsRefusedByName) {
  temp_dir home;
  temp_dir work;
  const std::string disk = work.path;
  ASSERT_TRUE(make_program_disk(disk, ORTHOVA_DISK_DIR));
  tool_result r = list_as_user(home, {"-d", disk}, "the teh\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "teh\n");
  std::string table = read_file(disk + "/EXACTFRM.BIN");
  ASSERT_GT(table.size(), 40u);
  const std::string british = read_file(std::string(ORTHOVA_DISK_DIR) + "-british/EXACTFRM.BIN");
  for (const std::string& bytes : {table.substr(0, table.size() - 1), british}) {
    ASSERT_TRUE(write_file(disk + "/EXACTFRM.BIN", bytes));
    r = list_as_user(home, {"-d", disk}, "the teh\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(disk + "/EXACTFRM.BIN: unreadable or not a dictionary file"), std::string::npos) << r.err;
  }
  // A disk without a table (an older disk) is loaded as it always was.
  std::remove((disk + "/EXACTFRM.BIN").c_str());
  r = list_as_user(home, {"-d", disk}, "the teh\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "teh\n");
}

TEST(variants, ACopiedProgramWithoutItsDisksSaysWhereItLooked) {
  temp_dir home;
  temp_dir elsewhere;
  const std::string copy = elsewhere.file("bin/orthova-list");
  ASSERT_EQ(mkdir(elsewhere.file("bin").c_str(), 0755), 0);
  ASSERT_TRUE(write_file(copy, read_file(ORTHOVA_LIST)));
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  tool_result r = run_tool("/usr/bin/env", {"-u", "ORTHOVA_DRIVE_A", "HOME=" + home.path, copy, "--variant", "canadian"},
                           "the");
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(elsewhere.path.c_str(), resolved), nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orthova-list: cannot find the canadian program disk: no directory " + std::string(resolved) +
                       "/share/orthova/canadian beside this program\n");
  // Given a disk, the copy works. A copy of the build's disk, because the
  // checker makes a USERDICT.TXT in the disk it is given, and the build's
  // disk is what every per-user copy in the build tree is made from.
  temp_dir disk;
  for (const char* name : {"FASTDICT.IDX", "FASTDICT.HUF", "MAINDICT.IDX", "MAINDICT.HUF", "HUFFTREE.BIN"})
    ASSERT_TRUE(write_file(disk.file(name), read_file(std::string(ORTHOVA_DISK_DIR) + "/" + name)));
  const bool had_user_dict = file_exists(std::string(ORTHOVA_DISK_DIR) + "/USERDICT.TXT");
  r = run_tool(copy, {"-d", disk.path}, "teh");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "teh\n");
  EXPECT_EQ(file_exists(std::string(ORTHOVA_DISK_DIR) + "/USERDICT.TXT"), had_user_dict)
      << "the build's program disk is left as it was built";
}

// Under a lowered address-space limit (ulimit -v, as the users set
// it), every program either does its work or ends with one line,
// "NAME: out of memory", and status 1: never an uncaught std::bad_alloc
// and its abort (status 134). The limits go down until the program cannot
// even be loaded; at least one of them must run it out of memory. (An
// AddressSanitizer build reserves far more address space than any of these
// limits at its start: there these runs cannot be made.)
TEST(programs, RunningOutOfMemoryIsOneLineAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under a lowered address-space limit";
#endif
  temp_dir work;
  std::string words;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b)
      for (char c = 'a'; c <= 'z'; ++c)
        for (char d : {'a', 'e', 'i', 'o', 'u'}) words += std::string{a, b, c, d} + "ing\n";
  ASSERT_TRUE(write_file(work.file("words.10"), words));
  ASSERT_EQ(mkdir(work.file("disk").c_str(), 0755), 0);
  for (const char* f : {"FASTDICT.HUF", "FASTDICT.IDX", "MAINDICT.HUF", "MAINDICT.IDX", "HUFFTREE.BIN"})
    ASSERT_TRUE(write_file(work.file("disk") + "/" + f, read_file(std::string(ORTHOVA_DISK_DIR) + "/" + f)));
  struct program_case {
    std::string program;
    std::vector<std::string> args;
    std::string input;
  };
  // orthova-list walks this disk (it has no CHECKTBL.BIN) at the start, as
  // it does after enough words: the walk is what runs out of memory.
  const std::vector<std::string> env = {"ORTHOVA_DRIVE_A=" + work.file("disk"), "HOME=" + work.path,
                                        "ORTHOVA_LIST_WALK_AFTER=0"};
  const program_case cases[] = {
      {ORTHOVA_LIST, {"-a"}, "teh cat\n"},
      {ORTHOVA_LIST, {}, "teh cat\n"},
      {ORTHOVA_MKDICT, {"-q", "-o", work.file("out"), work.file("words.10")}, ""},
      {ORTHOVA_LEVELS, {work.file("disk"), work.file("words.10")}, ""},
  };
  for (const program_case& c : cases) {
    const std::string name = base_name(c.program);
    SCOPED_TRACE(name + (c.args.empty() ? "" : " " + c.args[0]));
    bool ran_out = false;
    for (long kib : {262144L, 65536L, 32768L, 24576L, 20480L, 16384L, 12288L, 8192L, 6144L, 4096L}) {
      std::vector<std::string> args = {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"",
                                       c.program};
      args.insert(args.end(), c.args.begin(), c.args.end());
      tool_result r = run_tool("/bin/sh", args, c.input, env);
      if (r.status == 127) break;  // too little even to load the program
      if (r.status == 0) continue;
      EXPECT_EQ(r.status, 1) << kib << " KiB: " << r.err;
      EXPECT_EQ(r.err, name + ": out of memory\n") << kib << " KiB";
      ran_out = true;
    }
    EXPECT_TRUE(ran_out) << "no limit ran it out of memory";
  }
}

}  // namespace

// Machine settings of the PC the checker runs on, taken from the environment:
//   ORTHOVA_DRIVE_A ... ORTHOVA_DRIVE_Z  a drive's host directory
//   ORTHOVA_START_DRIVE                  the drive current at start (A when unset)
//   ORTHOVA_DISPLAY=mono                 a monochrome machine
//   ORTHOVA_VARIANT                      the English variant's or language's program disk
// Without a setting for it, drive A is the user's program disk, a per-user
// copy of the variant's installed program disk, and drive B is the working
// directory.
//
// Where the disks are: the installed program disk of a variant lies beside
// the running program, in ../share/orthova/<variant> from its bin directory
// (so a moved or unpacked prefix works); a program in the build tree uses
// the build tree's disks (program-disk, program-disk-<variant>). The user's
// copy, with the user's own words, is $XDG_DATA_HOME/orthova-user/disk (or
// ~/.local/share/orthova-user/disk) for American English, disk-<variant>
// beside it for the others: a folder of the user's own, apart from
// share/orthova, which an installation into ~/.local fills and an uninstall
// removes. Earlier versions kept it in orthova/ there; the user's words are
// carried over from it at the first start.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// An English variant, or another language, with a program disk of its own.
struct english_variant {
  const char* name;         // as --variant, -d and ORTHOVA_VARIANT take it
  const char* locale_name;  // the same variant as editors name it
};

// The variants, the default first.
inline constexpr std::array<english_variant, 5> english_variants{{
    {"american", "en_US"},
    {"british", "en_GB"},
    {"british-ize", "en_GB-ize"},  // British spellings with -ize (organize)
    {"canadian", "en_CA"},
    {"australian", "en_AU"},
}};

// The other languages, their disks compiled from Debian's word lists. Each is
// chosen like a variant (--language, --variant, -d, ORTHOVA_VARIANT) and has
// a disk, a per-user copy and a personal dictionary of its own.
inline constexpr std::array<english_variant, 8> other_languages{{
    {"german", "de_DE"},  // the 1996 reform spelling
    {"french", "fr_FR"},
    {"spanish", "es_ES"},
    {"italian", "it_IT"},
    {"portuguese", "pt_PT"},
    {"brazilian", "pt_BR"},  // Brazilian Portuguese
    {"dutch", "nl_NL"},
    {"swedish", "sv_SE"},
}};

// The variant or language a name, locale name or other name editors send
// (english, en, en-GB, de, deutsch8, francais ...) names; null when none does.
const english_variant* find_english_variant(std::string_view name);

// The variants' and languages' names, comma-separated, for messages.
std::string known_variant_names();

// Resolves a variant name from a command line into its program disk's
// variant: the name when one is given (non-null and not empty), else the
// setting ORTHOVA_VARIANT, else the locale (LC_ALL, LC_MESSAGES, LANG: the
// first that is set; de_DE.UTF-8 chooses German, en_GB British, and a
// locale naming nothing known, C or POSIX, the default), else American
// English. An unknown name gives null
// and, in error, a one-line message that names it and lists the known ones
// (callers treat it as a usage error, exit status 2).
const english_variant* choose_english_variant(const char* name, char* error, size_t error_size);

// A library loaded into another program (the Enchant provider) finds the
// installed disks from where it lies, not from that program: dir is the
// library's directory and data_from_dir the path from it to the installed
// disks' folder (share/orthova). Set once, before the first lookup.
void settings_set_program_location(const std::string& dir, const std::string& data_from_dir);

// The installed program disk of a variant for the running program (see the
// top of this file). False with a message naming the places looked at.
bool find_installed_disk(const english_variant& variant, std::string& dir, char* error, size_t error_size);

// The user's copy of a variant's program disk, the one place that names the
// user's folder (the user's words live in it); empty when HOME is unset and
// XDG_DATA_HOME names no absolute directory.
std::string user_disk_directory(const english_variant& variant);

// Maps the drives, selects the start drive and sets the display. Drive A is
// the user's copy of the variant's program disk unless ORTHOVA_DRIVE_A maps
// it: a disk named by the machine setting is used as it is, whatever the
// variant. The user's copy is brought up to date with the installed disk as
// one whole set first and drive A mapped to that copy (user_disk.h); the
// user's own USERDICT.TXT is carried over untouched. A refresh that fails
// leaves the previous copy in use, and so does a missing installed disk, each
// with a warning on standard error. Returns true, or false with a message in
// error (an unsafe user's folder is one).
bool platform_configure_from_environment(const english_variant& variant, char* error, size_t error_size);

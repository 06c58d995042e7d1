// The Enchant-2 provider "orthova": the English variants' and the other
// languages' program disks offered to every program that asks Enchant for
// spelling (gedit, GNOME's programs, pyenchant), each under its locale name
// (en_US, en_GB, en_GB_ize, en_CA, en_AU; de_DE, fr_FR, es_ES, it_IT, pt_PT,
// pt_BR, nl_NL, sv_SE), those whose disk can be found.
//
// A dictionary checks a word as orthova-lsp and orthova-list --check do
// (document_words.h: a word is correct when each word in it is), suggests
// with the extended suggester, adds to the user dictionary (USERDICT.TXT on
// the variant's user disk, the one the other programs use) and to its
// session. The engine holds one program disk at a time: while dictionaries
// of two variants are open, each request for the other variant loads its
// disk again. Every entry point holds one lock, as the engine is the
// process's alone.
//
// The installed disks are found from the provider's own place (dladdr), in
// ORTHOVA_DATA_FROM_PROVIDER from its folder; ORTHOVA_DRIVE_A names a disk
// for every variant, as for the other programs.
#include "dictionaries.h"
#include "document_words.h"
#include "engine.h"
#include "project_words.h"
#include "resident.h"
#include "settings.h"
#include "words.h"

#include <enchant-provider.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* program = "orthova (Enchant provider)";
constexpr int16_t suggestions_wanted = 15;

std::mutex engine_lock;

struct provider_state {
  bool located = false;
  const english_variant* loaded = nullptr;  // whose disk the engine holds
  std::string disk_dir;
  int open_dicts = 0;
};

provider_state state;

// What a dictionary of ours keeps.
struct dict_data {
  const english_variant* variant;
  accepted_words session;
};

// Enchant normalises a tag's hyphens to underscores (en_GB-ize is asked
// for as en_GB_ize).
std::string enchant_tag(const english_variant& v) {
  std::string tag = v.locale_name;
  for (char& c : tag)
    if (c == '-') c = '_';
  return tag;
}

// Every disk the provider can offer: the English variants, then the other
// languages.
template <class Visit>
void for_each_disk(Visit visit) {
  for (const english_variant& v : english_variants) visit(v);
  for (const english_variant& v : other_languages) visit(v);
}

const english_variant* variant_of_tag(std::string_view tag) {
  const english_variant* found = nullptr;
  for_each_disk([&](const english_variant& v) {
    if (!found && tag == enchant_tag(v)) found = &v;
  });
  return found;
}

void locate_disks() {
  if (state.located) return;
  state.located = true;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&locate_disks), &info) == 0 || info.dli_fname == nullptr) return;
  // A provider linked into Enchant's folder finds the disks of the file it
  // links to.
  char resolved[PATH_MAX];
  std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  settings_set_program_location(path.substr(0, slash), ORTHOVA_DATA_FROM_PROVIDER);
}

void unload() {
  if (!state.loaded) return;
  resident_release();
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  state.loaded = nullptr;
}

// The engine holding variant's disk; false when it cannot be loaded (the
// reasons went to standard error).
bool load(const english_variant& variant) {
  if (state.loaded == &variant) return true;
  unload();
  locate_disks();
  spell_choose_suggester(suggester::extended);
  spell_defer_extended_index(true);
  if (!start_dictionaries(program, nullptr, variant, state.disk_dir)) return false;
  if (!resident_load(state.disk_dir.c_str())) {
    report_dictionary_failure(program, state.disk_dir);
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    return false;
  }
  spell_extended_taken();
  state.loaded = &variant;
  return true;
}

dict_data* data_of(EnchantDict* me) { return static_cast<dict_data*>(me->user_data); }

int dict_check(EnchantDict* me, const char* const word, size_t len) {
  std::lock_guard<std::mutex> hold(engine_lock);
  dict_data* d = data_of(me);
  if (!load(*d->variant)) {
    enchant_dict_set_error(me, "the orthova dictionaries could not be loaded");
    return -1;
  }
  const std::string_view text(word, len);
  if (is_accepted(d->session, text)) return 0;
  std::vector<misspelling> misses;
  if (!find_misspellings(text, format_choice{}, text_encoding::utf8, d->session, misses)) {
    enchant_dict_set_error(me, "the orthova main dictionary could not be read");
    return -1;
  }
  return misses.empty() ? 0 : 1;
}

char** dict_suggest(EnchantDict* me, const char* const word, size_t len, size_t* out_n_suggs) {
  std::lock_guard<std::mutex> hold(engine_lock);
  *out_n_suggs = 0;
  dict_data* d = data_of(me);
  std::vector<std::string> found;
  if (!load(*d->variant) || !word_suggestions(std::string_view(word, len), suggestions_wanted, found) || found.empty())
    return nullptr;
  char** list = g_new0(char*, found.size() + 1);
  for (size_t i = 0; i < found.size(); ++i) list[i] = g_strdup(found[i].c_str());
  *out_n_suggs = found.size();
  return list;
}

void dict_add_to_session(EnchantDict* me, const char* const word, size_t len) {
  std::lock_guard<std::mutex> hold(engine_lock);
  accept_word(data_of(me)->session, std::string_view(word, len));
}

// Into USERDICT.TXT when it can hold the word, else PERSONAL.TXT beside
// it; the word is accepted for the session in any case (Enchant's own
// personal list keeps every word whole as well).
void dict_add_to_personal(EnchantDict* me, const char* const word, size_t len) {
  std::lock_guard<std::mutex> hold(engine_lock);
  dict_data* d = data_of(me);
  const std::string w(word, len);
  accept_word(d->session, w);
  if (w.size() < 2 || !load(*d->variant)) return;
  if (!add_word_for_good(w)) enchant_dict_set_error(me, "the word could not be written to the user dictionary");
}

EnchantDict* provider_request_dict(EnchantProvider*, const char* const tag) {
  const english_variant* variant = variant_of_tag(tag);
  if (!variant) return nullptr;
  std::lock_guard<std::mutex> hold(engine_lock);
  if (!load(*variant)) return nullptr;
  EnchantDict* dict = g_new0(EnchantDict, 1);
  dict->user_data = new dict_data{variant, {}};
  dict->check = dict_check;
  dict->suggest = dict_suggest;
  dict->add_to_personal = dict_add_to_personal;
  dict->add_to_session = dict_add_to_session;
  ++state.open_dicts;
  return dict;
}

void provider_dispose_dict(EnchantProvider*, EnchantDict* dict) {
  std::lock_guard<std::mutex> hold(engine_lock);
  delete data_of(dict);
  g_free(dict);
  if (--state.open_dicts == 0) unload();
}

// A variant is offered when its disk can be found.
bool variant_available(const english_variant& v) {
  locate_disks();
  if (const char* a = std::getenv("ORTHOVA_DRIVE_A"); a && *a) return true;
  std::string dir;
  char error[512];
  return find_installed_disk(v, dir, error, sizeof error);
}

int provider_dictionary_exists(EnchantProvider*, const char* const tag) {
  std::lock_guard<std::mutex> hold(engine_lock);
  const english_variant* v = variant_of_tag(tag);
  return v && variant_available(*v) ? 1 : 0;
}

char** provider_list_dicts(EnchantProvider*, size_t* out_n_dicts) {
  std::lock_guard<std::mutex> hold(engine_lock);
  std::vector<std::string> tags;
  for_each_disk([&](const english_variant& v) {
    if (variant_available(v)) tags.push_back(enchant_tag(v));
  });
  *out_n_dicts = tags.size();
  if (tags.empty()) return nullptr;
  char** list = g_new0(char*, tags.size() + 1);
  for (size_t i = 0; i < tags.size(); ++i) list[i] = g_strdup(tags[i].c_str());
  return list;
}

const char* provider_identify(EnchantProvider*) { return "orthova"; }
const char* provider_describe(EnchantProvider*) { return "Orthova Provider"; }

void provider_dispose(EnchantProvider* me) {
  {
    std::lock_guard<std::mutex> hold(engine_lock);
    unload();
  }
  g_free(me);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) EnchantProvider* init_enchant_provider();

extern "C" EnchantProvider* init_enchant_provider() {
  EnchantProvider* provider = g_new0(EnchantProvider, 1);
  provider->dispose = provider_dispose;
  provider->request_dict = provider_request_dict;
  provider->dispose_dict = provider_dispose_dict;
  provider->dictionary_exists = provider_dictionary_exists;
  provider->identify = provider_identify;
  provider->describe = provider_describe;
  provider->list_dicts = provider_list_dicts;
  return provider;
}

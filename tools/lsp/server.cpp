// The language server: the reader thread, the worker's message handling,
// the open documents, their checks and diagnostics, code actions and
// commands, settings.
#include "server.h"

#include "dictionaries.h"
#include "document_words.h"
#include "engine.h"
#include "framing.h"
#include "language_modes.h"
#include "positions.h"
#include "project_words.h"
#include "resident.h"
#include "settings.h"
#include "words.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

// Prefix of the log lines, and also the server name given to the client in the answer to
// initialize.
constexpr const char* program = "orthova-lsp";

// JSON-RPC's and the protocol's error codes.
constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int internal_error = -32603;
constexpr int server_not_initialized = -32002;

// The protocol's diagnostic severities and message types.
constexpr int severity_error = 1;
constexpr int severity_warning = 2;
constexpr int severity_information = 3;
constexpr int severity_hint = 4;
constexpr int message_error = 1;
constexpr int message_warning = 2;

// Code actions offer this many suggestions for a word at most.
constexpr int16_t suggestions_offered = 8;

// The command names appear in three places that must agree: the capabilities from initialize, the
// actions from code_actions and the comparison in execute_command.
constexpr const char* add_word_command = "orthova.addWord";
constexpr const char* ignore_word_command = "orthova.ignoreWord";

// ---- The queue between the reader and the worker ----

struct input_event {
  // Says how to take the event; body is used by the worker only when this is message.
  frame_status status = frame_status::message;
  std::string body;
};

// The mutex guards events alone, and ready is notified after each push. The reader only appends
// and the worker only takes from the front, so messages are handled in the order they came.
struct input_queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<input_event> events;
};

// Runs on its own thread until read_frame reports the end. That last event is queued too, because
// it is how the worker learns that the input is over.
void reader_loop(frame_reader& reader, input_queue& queue) {
  for (;;) {
    input_event e;
    // The read may wait a long time, so it happens before the lock is taken; otherwise the worker
    // could not reach the queue meanwhile.
    e.status = read_frame(reader, e.body);
    const bool end = e.status == frame_status::end;
    {
      std::lock_guard<std::mutex> lock(queue.mutex);
      queue.events.push_back(std::move(e));
    }
    // Notified after the lock is released, so the worker does not wake only to wait for the mutex.
    queue.ready.notify_one();
    if (end) return;
  }
}

// ---- Reading JSON without exceptions ----

const json* member(const json& j, const char* key) {
  // A value that is not an object simply has no members, which lets callers look into whatever the
  // client sent without checking its shape first. The pointer returned points into j and lives no
  // longer than it.
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

// Null both for a missing member and for one of another type. The string is not copied, so it must
// not be used after j is gone.
const std::string* string_member(const json& j, const char* key) {
  const json* m = member(j, key);
  return m && m->is_string() ? m->get_ptr<const std::string*>() : nullptr;
}

// Takes whole numbers from 0 up; a fraction, a negative number or a string gives false and leaves
// out as it was.
bool size_member(const json& j, const char* key, size_t& out) {
  const json* m = member(j, key);
  if (!m || !m->is_number_integer()) return false;
  // Unsigned values are handled first because one above the int64_t range would come out of the
  // signed read below as a negative number.
  if (m->is_number_unsigned()) {
    out = static_cast<size_t>(m->get<uint64_t>());
    return true;
  }
  const int64_t v = m->get<int64_t>();
  if (v < 0) return false;
  out = static_cast<size_t>(v);
  return true;
}

// On false, p may be half filled: line is stored before character is looked at.
bool read_position(const json& j, text_position& p) {
  return size_member(j, "line", p.line) && size_member(j, "character", p.character);
}

// Only the shape is checked. The end may lie before the start, so callers swap the offsets they
// compute from the two.
bool read_range(const json& j, text_position& start, text_position& end) {
  const json* s = member(j, "start");
  const json* e = member(j, "end");
  return s && e && read_position(*s, start) && read_position(*e, end);
}

// ---- Server state ----

struct server_settings {
  std::string variant;      // empty: ORTHOVA_VARIANT, else American English
  std::string suggestions;  // empty: ORTHOVA_SUGGESTIONS, else extended
  int severity = severity_information;
  language_mode_overrides modes;
  std::vector<std::string> word_lists;
  // Milliseconds from the last change of a document to its check; apply_settings keeps it within 0
  // to 60000.
  int debounce_ms = 200;
};

struct open_document {
  std::string uri;
  std::string path;  // the file behind a file: URI, else empty
  std::string language_id;
  int64_t version = 0;
  std::string text;
  // Byte offsets into text, so they hold only while text is unchanged. After a change pending is
  // set, and code_actions checks again before it uses them.
  std::vector<misspelling> misses;  // as last checked
  bool pending = false;             // a check is due
  clock_type::time_point due;
};

struct server_state {
  int out_fd = 1;
  bool initialized = false;
  bool shut_down = false;
  // Ends the loop in run_server; set by the exit notification, by the end of the input and by a
  // failed write.
  bool done = false;
  // Starts as a failure: only an end that follows a shutdown request turns it into 0.
  int exit_status = 1;
  bool output_failed = false;
  // UTF-16 is what the protocol assumes unless both sides agree on something else.
  position_encoding encoding = position_encoding::utf16;
  server_settings settings;
  bool engine_ready = false;
  bool dictionary_failed = false;  // reported once
  std::string disk_dir;
  std::string loaded_variant;
  suggester loaded_kind = suggester::extended;
  accepted_words ignored;  // orthova.ignoreWord, and adds the user dictionary cannot hold
  std::map<std::string, open_document, std::less<>> documents;
};

// Used by the worker thread alone, and so without a lock. The reader thread is given just its
// frame_reader and the queue; anything more it touched would need locking.
server_state server;

// Logs go to stderr because standard output carries the framed messages, and a stray line there
// would break the framing.
void log_line(const std::string& text) { std::fprintf(stderr, "%s: %s\n", program, text.c_str()); }

// ---- Output ----

void send(const json& message) {
  if (server.output_failed) return;
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD. The default handler
  // would throw, and a word cut from a document or a file's path may hold such bytes.
  const std::string framed = frame(message.dump(-1, ' ', false, json::error_handler_t::replace));
  size_t written = 0;
  while (written < framed.size()) {
    // A write may take only part of the message: of 1000 bytes it may accept 600, and the next
    // turn offers the other 400. Stopping early would put the next header in the middle of this
    // body.
    const ssize_t n = write(server.out_fd, framed.data() + written, framed.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The client is gone: nothing more can be said to it.
      server.output_failed = true;
      // Ends the main loop as well; run_server then returns 1, whatever exit_status says.
      server.done = true;
      return;
    }
    written += static_cast<size_t>(n);
  }
}

void send_result(const json& id, json result) {
  send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void send_error(const json& id, int code, const std::string& text) {
  send(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

void send_notification(const char* method, json params) {
  send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// The text is logged first, so it is on record even if the client cannot be reached.
void show_message(int type, const std::string& text) {
  log_line(text);
  send_notification("window/showMessage", json{{"type", type}, {"message", text}});
}

// ---- The engine ----

void stop_engine() {
  // Makes a second call harmless: shutdown stops the engine and run_server does so again at its
  // end.
  if (!server.engine_ready) return;
  resident_release();
  spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
  server.engine_ready = false;
}

// Loads the dictionaries of the variant and suggester the settings name;
// a failure is shown to the user, and documents get no diagnostics until a
// setting changes.
void start_engine() {
  // The old engine goes first, so each early return below leaves engine_ready false and no
  // dictionaries of the former settings in use.
  stop_engine();
  char error[512];
  // An empty variant is passed on as it is; the choice then falls to the environment or the
  // default.
  const english_variant* variant = choose_english_variant(server.settings.variant.c_str(), error, sizeof error);
  if (!variant) {
    show_message(message_error, error);
    return;
  }
  suggester kind = suggester::extended;
  if (!choose_suggester(server.settings.suggestions.c_str(), suggester::extended, kind, error, sizeof error)) {
    show_message(message_error, error);
    return;
  }
  spell_choose_suggester(kind);
  spell_defer_extended_index(true);
  if (!start_dictionaries(program, nullptr, *variant, server.disk_dir)) {
    show_message(message_error, std::string("cannot load the ") + variant->name +
                                    " dictionaries: no spelling diagnostics (the server's log says why)");
    return;
  }
  if (!resident_load(server.disk_dir.c_str())) {
    report_dictionary_failure(program, server.disk_dir);
    // stop_engine would do nothing here, as engine_ready is still false, so the engine started
    // above is ended by hand.
    spell_cmd(SPELL_TERM, nullptr, nullptr, 0);
    show_message(message_error, "cannot read the main dictionary of " + server.disk_dir);
    return;
  }
  spell_extended_taken();
  server.engine_ready = true;
  // After a successful load a later read failure is news again and may be shown once more.
  server.dictionary_failed = false;
  server.loaded_variant = variant->name;
  server.loaded_kind = kind;
}

// ---- Settings ----

int severity_named(const std::string& name) {
  // Zero can stand for an unknown name because the protocol's severities run from 1 to 4.
  if (name == "information" || name == "info") return severity_information;
  if (name == "warning") return severity_warning;
  if (name == "error") return severity_error;
  if (name == "hint") return severity_hint;
  return 0;
}

// Takes the settings present in j; true when the dictionaries must be
// loaded again (the variant or the suggester changed).
bool apply_settings(const json& given) {
  // Both shapes are taken: {"orthova": {"severity": "hint"}} and plain {"severity": "hint"}. If
  // the nested object is there, settings beside it are not looked at.
  const json* nested = member(given, "orthova");
  const json& j = nested && nested->is_object() ? *nested : given;
  if (!j.is_object()) return false;
  server_settings& s = server.settings;
  bool reload = false;
  // One bad setting gets a warning and keeps its former value; the others in the same object still
  // apply.
  const auto complain = [](const char* name) {
    show_message(message_warning, std::string("setting ") + name + " not understood: kept as it was");
  };
  // Two names for one setting. "language" is read second, so it wins when both are given. An empty
  // string is accepted and goes back to the environment's choice.
  for (const char* name : {"variant", "language"}) {
    if (const json* v = member(j, name)) {
      if (v->is_string() && (v->get<std::string>().empty() || find_english_variant(v->get<std::string>()))) {
        // reload is only ever switched on: a later setting that did not change must not cancel the
        // reload an earlier one needs.
        reload = reload || s.variant != v->get<std::string>();
        s.variant = v->get<std::string>();
      } else {
        complain(name);
      }
    }
  }
  if (const json* v = member(j, "suggestions")) {
    if (v->is_string() && (*v == "classic" || *v == "extended")) {
      reload = reload || s.suggestions != v->get<std::string>();
      s.suggestions = v->get<std::string>();
    } else {
      complain("suggestions");
    }
  }
  if (const json* v = member(j, "severity")) {
    const int severity = v->is_string() ? severity_named(v->get<std::string>()) : 0;
    if (severity) s.severity = severity;
    else complain("severity");
  }
  if (const json* v = member(j, "modes")) {
    // Built aside and stored only if each entry is good, so a single unknown mode leaves the
    // former map whole. A good map replaces the former one; the two are not merged.
    language_mode_overrides modes;
    bool ok = v->is_object();
    if (ok)
      for (auto it = v->begin(); it != v->end(); ++it) {
        text_mode mode;
        if (it.value().is_string() && text_mode_named(it.value().get<std::string>(), mode)) modes[it.key()] = mode;
        else ok = false;
      }
    if (ok) s.modes = modes;
    else complain("modes");
  }
  // Takes one path or an array of paths. No reload is needed for a change, since document_accepts
  // reads the lists at each check.
  if (const json* v = member(j, "wordLists")) {
    std::vector<std::string> lists;
    bool ok = v->is_string() || v->is_array();
    if (v->is_string()) lists.push_back(v->get<std::string>());
    if (v->is_array())
      for (const json& e : *v) {
        if (e.is_string()) lists.push_back(e.get<std::string>());
        else ok = false;
      }
    if (ok) s.word_lists = lists;
    else complain("wordLists");
  }
  if (const json* v = member(j, "debounce")) {
    // The upper bound keeps the value within int for the cast. An unsigned number too large for
    // int64_t reads as negative and is turned down by the first comparison.
    if (v->is_number_integer() && v->get<int64_t>() >= 0 && v->get<int64_t>() <= 60000)
      s.debounce_ms = static_cast<int>(v->get<int64_t>());
    else
      complain("debounce");
  }
  return reload;
}

// ---- Documents ----

int hex_value(char c) {
  // Gives -1 for a character that is no hex digit, which uri_path uses to tell an escape from a
  // plain percent sign.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file a file: URI names (percent escapes decoded), or empty.
std::string uri_path(const std::string& uri) {
  std::string_view rest = uri;
  if (rest.rfind("file://", 0) != 0) return std::string();
  rest.remove_prefix(7);
  if (rest.rfind("localhost/", 0) == 0) rest.remove_prefix(9);
  // Whatever does not start with a slash here names another host, or nothing at all, and counts as
  // having no file.
  if (rest.empty() || rest[0] != '/') return std::string();
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // Both digits must lie within the text: for "%41" at the very end, i + 2 is the last index and
    // passes. An incomplete or bad escape is copied as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
      // For "%41" this is 4 * 16 + 1 = 65, the letter A. Bytes of a longer UTF-8 character are
      // decoded one at a time in the same way.
      const char c = static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
      // A zero byte would cut the path short wherever it is used as a C string, naming a different
      // file.
      if (c == '\0') return std::string();
      path.push_back(c);
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

// The words a document accepts beyond the dictionaries: the session's, the
// settings' lists and the project's lists for its file.
accepted_words document_accepts(const open_document& doc) {
  // A copy, so that words from the lists count for this document and check alone and do not stay
  // in the session's set.
  accepted_words accepted = server.ignored;
  std::vector<std::string> words;
  // The files are read anew at each check, so an edited list needs no reload. One that cannot be
  // read is logged and the others still count.
  for (const std::string& l : server.settings.word_lists)
    if (!read_project_words(l, words)) log_line(l + ": " + std::strerror(errno));
  for (const std::string& w : words) accept_word(accepted, w);
  std::string failed;
  if (!doc.path.empty() && !accept_project_words(doc.path, accepted, failed))
    log_line(failed + ": " + std::strerror(errno));
  return accepted;
}

json position_json(const text_position& p) { return json{{"line", p.line}, {"character", p.character}}; }

// starts must belong to doc.text as it is now, as must the offsets in m. The word travels along in
// data, and code_actions builds the same object for its actions.
json diagnostic_json(const open_document& doc, const std::vector<size_t>& starts, const misspelling& m) {
  const std::string word = doc.text.substr(m.start, m.length);
  return json{{"range",
               {{"start", position_json(position_of(doc.text, starts, m.start, server.encoding))},
                {"end", position_json(position_of(doc.text, starts, m.start + m.length, server.encoding))}}},
              {"severity", server.settings.severity},
              {"source", "orthova"},
              {"code", "misspelling"},
              {"message", "Unknown word: " + word},
              {"data", {{"word", word}}}};
}

// Checks a document now and publishes its diagnostics.
void check_document(open_document& doc) {
  doc.pending = false;
  // Cleared before the engine is asked, so without an engine, or after a failed read, an empty
  // list is published and the editor drops its old marks.
  doc.misses.clear();
  if (server.engine_ready) {
    const text_mode mode = mode_for_document(doc.language_id, doc.path, server.settings.modes);
    std::vector<misspelling> found;
    const format_choice format{mode, code_language_for_path(doc.path)};
    if (find_misspellings(doc.text, format, text_encoding::utf8, document_accepts(doc), found)) {
      doc.misses = std::move(found);
    } else if (!server.dictionary_failed) {
      // Set before the message, so that a broken dictionary is reported once and not at each
      // keystroke's check.
      server.dictionary_failed = true;
      report_dictionary_failure(program, server.disk_dir);
      show_message(message_error, "the main dictionary of " + server.disk_dir + " cannot be read: no diagnostics");
    }
  }
  // Computed once for the whole document; each position is then a binary search for the line and a
  // walk along it.
  const std::vector<size_t> starts = line_starts(doc.text);
  json diagnostics = json::array();
  for (const misspelling& m : doc.misses) diagnostics.push_back(diagnostic_json(doc, starts, m));
  send_notification("textDocument/publishDiagnostics",
                    json{{"uri", doc.uri}, {"version", doc.version}, {"diagnostics", std::move(diagnostics)}});
}

// A new call replaces the former due time, which is what groups fast typing: with a delay of 200
// ms, changes at 0 and 150 ms lead to one check at 350 ms.
void schedule(open_document& doc, int delay_ms) {
  doc.pending = true;
  doc.due = clock_type::now() + std::chrono::milliseconds(delay_ms);
}

// Also brings forward documents that were still waiting out their debounce. The checks themselves
// run later, from the main loop.
void schedule_all() {
  for (auto& [uri, doc] : server.documents) schedule(doc, 0);
}

// The earliest due time among pending documents. Without one the result is empty, and run_server
// waits for input with no time limit.
std::optional<clock_type::time_point> next_check() {
  std::optional<clock_type::time_point> next;
  for (const auto& [uri, doc] : server.documents)
    if (doc.pending && (!next || doc.due < *next)) next = doc.due;
  return next;
}

void run_due_checks() {
  // Taken once for the whole round: a document that falls due while others are being checked waits
  // for the next round.
  const clock_type::time_point now = clock_type::now();
  for (auto& [uri, doc] : server.documents) {
    // Publishing may find the client gone, and then the remaining checks would be wasted work.
    if (server.done) return;
    if (doc.pending && doc.due <= now) check_document(doc);
  }
}

// Hands back a reference into params, or a static null value when there is no textDocument, so
// callers can look up members either way. uri is set to null if it is missing.
const json& text_document_of(const json& params, const std::string*& uri) {
  static const json none;
  const json* td = member(params, "textDocument");
  uri = td ? string_member(*td, "uri") : nullptr;
  return td ? *td : none;
}

void did_open(const json& params) {
  const std::string* uri;
  const json& td = text_document_of(params, uri);
  const std::string* text = string_member(td, "text");
  if (!uri || !text) return log_line("textDocument/didOpen without a document's uri and text: passed over");
  open_document& doc = server.documents[*uri];
  // A second open of the same URI starts afresh, with no version, misses or language id left from
  // the first.
  doc = open_document{};
  doc.uri = *uri;
  doc.path = uri_path(*uri);
  if (const std::string* id = string_member(td, "languageId")) doc.language_id = *id;
  if (const json* v = member(td, "version"); v && v->is_number_integer()) doc.version = v->get<int64_t>();
  doc.text = *text;
  schedule(doc, 0);
}

void did_change(const json& params) {
  const std::string* uri;
  const json& td = text_document_of(params, uri);
  auto it = uri ? server.documents.find(*uri) : server.documents.end();
  const json* changes = member(params, "contentChanges");
  // A change can only be applied to a text the server holds, so an unknown URI is logged and
  // dropped rather than opened.
  if (it == server.documents.end() || !changes || !changes->is_array())
    return log_line("textDocument/didChange for a document that is not open, or without changes: passed over");
  open_document& doc = it->second;
  if (const json* v = member(td, "version"); v && v->is_number_integer()) doc.version = v->get<int64_t>();
  for (const json& change : *changes) {
    const std::string* text = string_member(change, "text");
    if (!text) continue;
    const json* range = member(change, "range");
    // Without a range the change is the whole new text, and any further changes in the list apply
    // to that.
    if (!range) {
      doc.text = *text;
      continue;
    }
    text_position from, to;
    if (!read_range(*range, from, to)) {
      log_line("a change with a range that is not a range: passed over");
      continue;
    }
    // Worked out again for each change, because each range refers to the text as the changes
    // before it left it.
    const std::vector<size_t> starts = line_starts(doc.text);
    size_t first = offset_of(doc.text, starts, from, server.encoding);
    size_t last = offset_of(doc.text, starts, to, server.encoding);
    if (last < first) std::swap(first, last);
    // In "teh cat" a change of 0:0 to 0:3 gives first 0 and last 3, and the new text "the" makes
    // it "the cat". An empty range inserts, an empty text deletes.
    doc.text.replace(first, last - first, *text);
  }
  schedule(doc, server.settings.debounce_ms);
}

void did_close(const json& params) {
  const std::string* uri;
  text_document_of(params, uri);
  // Erasing also drops a check still pending, so nothing is published for the document after the
  // empty list below, which clears its marks in the editor.
  if (!uri || server.documents.erase(*uri) == 0) return;
  send_notification("textDocument/publishDiagnostics", json{{"uri", *uri}, {"diagnostics", json::array()}});
}

// A project word list saved from the editor counts at once: every open
// document is checked again.
void did_save(const json& params) {
  const std::string* uri;
  text_document_of(params, uri);
  const std::string path = uri ? uri_path(*uri) : std::string();
  const std::string_view list = project_words_file;
  // The character before the name must be a slash, so a file whose name merely ends in the list's
  // name does not count.
  if (path.size() > list.size() && path.compare(path.size() - list.size(), list.size(), list) == 0 &&
      path[path.size() - list.size() - 1] == '/')
    schedule_all();
}

void did_change_configuration(const json& params) {
  const json* settings = member(params, "settings");
  if (!settings) return;
  // Only a new variant or suggester costs a reload. The checks follow in any case, since severity,
  // modes and word lists change the diagnostics too.
  if (apply_settings(*settings)) start_engine();
  schedule_all();
}

// ---- Requests ----

json initialize(const json& params) {
  // UTF-8 is used whenever the client offers it, in whatever place of its list. The choice must
  // stand before any position is exchanged.
  if (const json* general = member(params, "capabilities"); general && (general = member(*general, "general")))
    if (const json* offered = member(*general, "positionEncodings"); offered && offered->is_array())
      for (const json& e : *offered)
        if (e == "utf-8") server.encoding = position_encoding::utf8;
  // Applied before the engine starts, so the right variant is loaded at once; the result can be
  // dropped because start_engine follows anyway.
  if (const json* options = member(params, "initializationOptions")) apply_settings(*options);
  start_engine();
  server.initialized = true;
  // Sync kind 2 asks for incremental changes, the ranges did_change applies. Saves come without
  // text, as did_save needs only the URI.
  return json{
      {"capabilities",
       {{"positionEncoding", server.encoding == position_encoding::utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"codeActionProvider", {{"codeActionKinds", json::array({"quickfix"})}}},
        {"executeCommandProvider", {{"commands", json::array({add_word_command, ignore_word_command})}}}}},
      {"serverInfo", {{"name", program}, {"version", ORTHOVA_VERSION}}}};
}

json code_actions(const json& params) {
  json actions = json::array();
  const std::string* uri;
  text_document_of(params, uri);
  auto it = uri ? server.documents.find(*uri) : server.documents.end();
  const json* range = member(params, "range");
  text_position from, to;
  if (it == server.documents.end() || !range || !read_range(*range, from, to)) return actions;
  // A client that asks only for other kinds of action (refactor, source)
  // gets none of ours: they are all quick fixes.
  if (const json* context = member(params, "context"))
    if (const json* only = member(*context, "only"); only && only->is_array()) {
      // The empty kind is the root of all kinds and so includes quick fixes.
      bool wanted = false;
      for (const json& kind : *only)
        if (kind.is_string() && (kind == "" || kind == "quickfix")) wanted = true;
      if (!wanted) return actions;
    }
  open_document& doc = it->second;
  // Answer over the text as it stands, not as it was at the last check.
  if (doc.pending) check_document(doc);
  const std::vector<size_t> starts = line_starts(doc.text);
  size_t first = offset_of(doc.text, starts, from, server.encoding);
  size_t last = offset_of(doc.text, starts, to, server.encoding);
  if (last < first) std::swap(first, last);
  for (const misspelling& m : doc.misses) {
    // Touching is enough: for a word at offset 10 of length 5, a cursor at 10 or at 15 still gets
    // the actions, and one at 16 does not.
    if (m.start > last || m.start + m.length < first) continue;
    const std::string word = doc.text.substr(m.start, m.length);
    const json diagnostic = diagnostic_json(doc, starts, m);
    std::vector<std::string> suggestions;
    if (m.lookable && !word_suggestions(word, suggestions_offered, suggestions))
      log_line("suggestions for " + word + " could not be read from the main dictionary");
    for (size_t i = 0; i < suggestions.size(); ++i) {
      // The edit covers the range the diagnostic marks, so applying it replaces just that word.
      json edit = {{"range", diagnostic["range"]}, {"newText", suggestions[i]}};
      json action = {{"title", "Change " + word + " to " + suggestions[i]},
                     {"kind", "quickfix"},
                     {"diagnostics", json::array({diagnostic})},
                     {"edit", {{"changes", {{doc.uri, json::array({edit})}}}}}};
      if (i == 0) action["isPreferred"] = true;
      actions.push_back(std::move(action));
    }
    // Offered even when there are no suggestions. The client sends the command back with the word,
    // and it arrives in execute_command.
    for (const auto& [title, command] : {std::pair{"Add " + word + " to the dictionary", add_word_command},
                                         std::pair{"Ignore " + word + " in this session", ignore_word_command}}) {
      actions.push_back(json{{"title", title},
                             {"kind", "quickfix"},
                             {"diagnostics", json::array({diagnostic})},
                             {"command", {{"title", title}, {"command", command}, {"arguments", json::array({word})}}}});
    }
  }
  return actions;
}

// orthova.addWord: into the user dictionary (USERDICT.TXT, or PERSONAL.TXT
// beside it for a word it cannot hold), else accepted for the session with a
// message saying so.
void add_word(const std::string& word) {
  if (!server.engine_ready || word.size() < 2 || add_word_for_good(word)) return;
  show_message(message_warning, word + " could not be written to the user dictionary in " + server.disk_dir +
                                    ": accepted for this session only");
}

void execute_command(const json& id, const json& params) {
  const std::string* command = string_member(params, "command");
  const json* arguments = member(params, "arguments");
  const bool known = command && (*command == add_word_command || *command == ignore_word_command);
  if (!known) return send_error(id, invalid_params, "unknown command");
  // Short-circuiting matters here: element 0 is looked at only once arguments is known to be an
  // array that is not empty.
  if (!arguments || !arguments->is_array() || arguments->empty() || !(*arguments)[0].is_string() ||
      (*arguments)[0].get_ptr<const std::string*>()->empty())
    return send_error(id, invalid_params, *command + " takes the word as its argument");
  const std::string word = (*arguments)[0].get<std::string>();
  if (*command == add_word_command) add_word(word);
  else accept_word(server.ignored, word);
  // Other open documents may hold the same word, so all are checked again. That happens back in
  // the main loop, after the answer below is sent.
  schedule_all();
  send_result(id, nullptr);
}

void handle_request(const json& id, const std::string& method, const json& params) {
  // Handled ahead of the two state checks, since it is the one request allowed before
  // initialization. Each path through this function sends exactly one answer.
  if (method == "initialize") {
    if (server.initialized) return send_error(id, invalid_request, "initialize was already given");
    return send_result(id, initialize(params));
  }
  if (!server.initialized) return send_error(id, server_not_initialized, "the server is not initialized");
  if (server.shut_down) return send_error(id, invalid_request, "the server is shut down");
  if (method == "shutdown") {
    server.shut_down = true;
    // The dictionaries are released here and not at exit; requests that come after this get an
    // error, and notifications other than exit are dropped.
    stop_engine();
    return send_result(id, nullptr);
  }
  if (method == "textDocument/codeAction") return send_result(id, code_actions(params));
  if (method == "workspace/executeCommand") return execute_command(id, params);
  send_error(id, method_not_found, "method not found: " + method);
}

void handle_notification(const std::string& method, const json& params) {
  // Obeyed in any state, even before initialize; the status depends on whether shutdown came
  // first.
  if (method == "exit") {
    server.done = true;
    server.exit_status = server.shut_down ? 0 : 1;
    return;
  }
  // A notification must not be answered, so those out of order are dropped silently, like the ones
  // with unknown names.
  if (!server.initialized || server.shut_down) return;
  if (method == "textDocument/didOpen") return did_open(params);
  if (method == "textDocument/didChange") return did_change(params);
  if (method == "textDocument/didClose") return did_close(params);
  if (method == "textDocument/didSave") return did_save(params);
  if (method == "workspace/didChangeConfiguration") return did_change_configuration(params);
}

void handle_message(const std::string& body) {
  // With false as the last argument bad JSON gives a discarded value instead of an exception.
  const json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) return send_error(nullptr, parse_error, "parse error: the message is not JSON");
  if (!message.is_object()) return send_error(nullptr, invalid_request, "invalid request: not an object");
  const json* id = member(message, "id");
  const json* method = member(message, "method");
  // An id of null or a fraction cannot be used for an answer, and such errors go out with a null
  // id.
  const bool id_usable = id && (id->is_number_integer() || id->is_string());
  if (!method) {
    // A response to a request of ours: the server sends none it waits for.
    if (id && (member(message, "result") || member(message, "error"))) return;
    return send_error(id_usable ? *id : json(nullptr), invalid_request, "invalid request: no method");
  }
  // An id that is present but unusable makes the message an error, not a notification; only a
  // message with no id at all counts as one.
  if (!method->is_string() || (id && !id_usable))
    return send_error(id_usable ? *id : json(nullptr), invalid_request, "invalid request: bad method or id");
  // Stands in for absent params, so the handlers always have a value to look into.
  static const json no_params = json::object();
  const json* params = member(message, "params");
  if (!params) params = &no_params;
  if (id) handle_request(*id, method->get<std::string>(), *params);
  else handle_notification(method->get<std::string>(), *params);
}

}  // namespace

int run_server(int in_fd, int out_fd) {
  // The state is global, so it is reset here for a run that starts from nothing.
  server = server_state{};
  server.out_fd = out_fd;
  input_queue queue;
  std::atomic<bool> stop{false};
  static frame_reader reader;
  // The reader is static and would otherwise keep the bytes and counters of an earlier run.
  reader = frame_reader{};
  reader.fd = in_fd;
  reader.stop = &stop;
  // The thread holds references to the local queue and stop, so it must be joined before this
  // function returns.
  std::thread reading([&] { reader_loop(reader, queue); });

  while (!server.done) {
    std::unique_lock<std::mutex> lock(queue.mutex);
    const std::optional<clock_type::time_point> due = next_check();
    // The condition is tested again after each wake-up, which covers spurious ones, messages
    // queued before the wait began and a due time already past.
    while (queue.events.empty() && !(due && clock_type::now() >= *due)) {
      if (due) queue.ready.wait_until(lock, *due);
      else queue.ready.wait(lock);
    }
    // A check that is due goes before the messages behind it, so that a
    // stream of other requests never holds a document's diagnostics back.
    if (due && clock_type::now() >= *due) {
      // Released during the checks, so the reader can go on queueing messages while a long
      // document is examined.
      lock.unlock();
      run_due_checks();
      continue;
    }
    input_event e = std::move(queue.events.front());
    queue.events.pop_front();
    // Unlocked before the message is handled, for the same reason; the event was moved out and is
    // no longer shared.
    lock.unlock();
    switch (e.status) {
      case frame_status::message: handle_message(e.body); break;
      case frame_status::bad_header:
        log_line("a message without a usable Content-Length header (or over 256 MiB) was dropped");
        break;
      case frame_status::end:
        // The input ended without an exit notification: still a success if shutdown was asked for,
        // otherwise a failure.
        server.done = true;
        server.exit_status = server.shut_down ? 0 : 1;
        break;
    }
  }
  // Needed when the loop ends while input is still open: the reader notices the flag between its
  // short waits, and without it the join could block for good.
  stop = true;
  reading.join();
  stop_engine();
  server.documents.clear();
  return server.output_failed ? 1 : server.exit_status;
}

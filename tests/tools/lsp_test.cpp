// orthova-lsp alone, over pipes: the framing, malformed and unknown input,
// the lifecycle and its exit statuses, a client that goes away, both
// position encodings, full and incremental sync, debouncing while the
// reader goes on, code actions, the commands, settings, the project word
// list and a 10 MB document.
#include "dict_writer.h"
#include "lsp_client.h"
#include "program_run.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::json;

// The whole main vocabulary. Tests count on what is absent as much as on what is here: teh, wrold
// and even end are flagged, while world is there to be suggested for wrold.
const std::vector<std::string> words = {"the", "cat", "sat", "on", "mat", "and", "dog", "is", "a", "cafe", "world",
                                        "hello", "word", "words"};

// Each test gets new directories and a new server that has been started but not initialized, so a
// test can choose its own initialize parameters or send something before them. client is declared
// last and so destroyed first: the child is gone before the directories' destructors run.
struct lsp_fixture : ::testing::Test {
  temp_dir disk;
  temp_dir home;
  temp_dir project;
  lsp_client client;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(write_dictionaries(disk.path, {"the", "and", "on", "is", "a"}, words, {}, error)) << error;
    ASSERT_TRUE(client.start(ORTHOVA_LSP, {"ORTHOVA_DRIVE_A=" + disk.path, "HOME=" + home.path},
                             home.file("server.log")));
  }
  // A sanitizer's report in the server's log (its exit status alone may not
  // tell) fails the test.
  void TearDown() override {
    client.close_input();
    // The log is read only after the server has ended, so a report written during its exit is
    // included. If the test has already waited, pid is -1 and this returns at once. The status is
    // ignored because tests end the server in different ways.
    client.wait_exit(5000);
    const std::string log = read_file(client.log_path);
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  }
  // The path is joined as it is, with no percent-encoding, so names given here should need none.
  std::string uri(const std::string& name) { return "file://" + project.file(name); }
  void open(const std::string& name, const std::string& text, const std::string& language = "plaintext") {
    client.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri(name)}, {"languageId", language}, {"version", 1}, {"text", text}}}});
  }
  // The next diagnostics published for name.
  json diagnostics(const std::string& name) {
    // Takes one publication per call and drops those for other documents. A test must therefore
    // call this once for every publication it causes, or a later call returns an older result.
    for (;;) {
      json m = client.notification("textDocument/publishDiagnostics");
      if (m.is_discarded()) return m;
      if (m["params"]["uri"] == uri(name)) return m["params"]["diagnostics"];
    }
  }
  std::vector<std::string> flagged(const json& diagnostics) {
    std::vector<std::string> out;
    // The word comes from the data the server attaches to each diagnostic, not from the range, so
    // columns need checks of their own. The order is that of the published list.
    for (const json& d : diagnostics) out.push_back(d["data"]["word"].get<std::string>());
    return out;
  }
  void shut_down_cleanly() {
    // The shutdown result must be present and null. Only a shutdown before exit gives status 0;
    // exit alone gives 1.
    const json r = client.response(client.request("shutdown", nullptr));
    EXPECT_TRUE(r.contains("result") && r["result"].is_null()) << r;
    client.notify("exit", nullptr);
    EXPECT_EQ(client.wait_exit(), 0);
  }
};

// A range within one line whose end is exclusive: range_of(0, 4, 7) covers the three units 4, 5
// and 6. Equal start and end make an empty range, used for insertions and for a bare cursor.
json range_of(size_t line, size_t start, size_t end) {
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

// A change with a range replaces only that part of the document, and inserts when the range is
// empty.
json edit_at(const json& range, const std::string& text) {
  json change = json::object();
  change["range"] = range;
  change["text"] = text;
  return change;
}

// With no range member, the protocol takes the text as the new content of the whole document.
json whole_text(const std::string& text) {
  json change = json::object();
  change["text"] = text;
  return change;
}

// changes must be an array, even for a single change, and its entries apply in order, each to the
// result of the one before.
json change_params(const std::string& uri, int version, const json& changes) {
  json p = json::object();
  p["textDocument"] = {{"uri", uri}, {"version", version}};
  p["contentChanges"] = changes;
  return p;
}

TEST_F(lsp_fixture, InitializeAnswersTheCapabilitiesAndShutdownThenExitEndsWithZero) {
  const json r = client.initialize();
  const json& caps = r["result"]["capabilities"];
  // initialize offers no encodings here, so the server must fall back on the protocol's default.
  EXPECT_EQ(caps["positionEncoding"], "utf-16");
  // 2 is the protocol's value for incremental sync; whole-text changes remain allowed under it.
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
  EXPECT_EQ(caps["textDocumentSync"]["openClose"], true);
  EXPECT_EQ(caps["executeCommandProvider"]["commands"], json::array({"orthova.addWord", "orthova.ignoreWord"}));
  EXPECT_EQ(r["result"]["serverInfo"]["name"], "orthova-lsp");
  shut_down_cleanly();
}

TEST_F(lsp_fixture, RequestsBeforeInitializeAndAfterShutdownAreRefused) {
  json r = client.response(client.request("textDocument/codeAction", json::object()));
  // -32002 is the protocol's code for a server that is not initialized. The same request after
  // shutdown gets -32600, invalid request, so the two states are told apart.
  EXPECT_EQ(r["error"]["code"], -32002) << r;
  client.initialize();
  r = client.response(client.request("initialize", json::object()));
  // A second initialize is refused, and the session that is already running goes on.
  EXPECT_EQ(r["error"]["code"], -32600) << r;
  client.response(client.request("shutdown", nullptr));
  r = client.response(client.request("textDocument/codeAction", json::object()));
  EXPECT_EQ(r["error"]["code"], -32600) << r;
  client.notify("exit", nullptr);
  // Requests refused after shutdown do not spoil the exit status.
  EXPECT_EQ(client.wait_exit(), 0);
}

TEST_F(lsp_fixture, ExitWithoutShutdownEndsWithOne) {
  client.initialize();
  client.notify("exit", nullptr);
  EXPECT_EQ(client.wait_exit(), 1);
}

TEST_F(lsp_fixture, AClientThatGoesAwayEndsTheServer) {
  client.initialize();
  open("a.txt", "teh cat");
  client.close_input();
  // End of input without an exit notification counts as an unclean end. wait_exit kills a server
  // that lingers past five seconds and returns -1, so 1 shows that it ended by itself.
  EXPECT_EQ(client.wait_exit(5000), 1);
}

TEST_F(lsp_fixture, AClientThatGoesAwayInsideAMessageEndsTheServer) {
  client.initialize();
  // The header promises 500 bytes and only 28 follow, so end of input reaches the server while it
  // waits for the rest of a body.
  ASSERT_TRUE(client.write_raw("Content-Length: 500\r\n\r\n{\"jsonrpc\": \"2.0\", \"method\":"));
  client.close_input();
  EXPECT_EQ(client.wait_exit(5000), 1);
}

TEST_F(lsp_fixture, AClientThatStopsReadingEndsTheServerThroughItsFailedWrites) {
  client.initialize();
  // Only the reading end is closed and the server's input stays open, so failed writes are its one
  // sign that the client is gone. The child starts with the default SIGPIPE action; if that signal
  // killed it, wait_exit would return -1 instead of 1.
  client.close_output();
  open("a.txt", "teh cat");
  client.request("shutdown", nullptr);
  EXPECT_EQ(client.wait_exit(5000), 1);
}

TEST_F(lsp_fixture, FramingTakesSplitJoinedAndLooselyWrittenHeaders) {
  // headers must end just before the number, since the body's length is appended straight after
  // it.
  const auto framed = [](const std::string& headers, const json& m) {
    const std::string body = m.dump();
    return headers + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const json init = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}};
  const std::string first = framed("Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: ", init);
  // One message written a few bytes at a time.
  for (size_t i = 0; i < first.size(); i += 7) {
    // Steps of seven bytes cut through header names, the blank line and the body alike; the pause
    // makes it likely that the server reads the pieces separately.
    ASSERT_TRUE(client.write_raw(first.substr(i, 7)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(client.response(1).contains("result"));
  // Two messages in one write, the second with a lower-case name and bare
  // line feeds; then a header with no length, dropped, and one after it.
  const json a = {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "no/such"}};
  const json b = {{"jsonrpc", "2.0"}, {"id", 3}, {"method", "no/such"}};
  const json c = {{"jsonrpc", "2.0"}, {"id", 4}, {"method", "no/such"}};
  std::string b_body = b.dump();
  ASSERT_TRUE(client.write_raw(framed("Content-Length: ", a) + "content-length: " + std::to_string(b_body.size()) +
                               "\n\n" + b_body + "Content-Type: x\r\n\r\n" + framed("Content-Length: ", c)));
  // The code for an unknown method shows that the frame was cut correctly and its JSON read. The
  // ids are asked for in sending order because response does not look back into skipped.
  EXPECT_EQ(client.response(2)["error"]["code"], -32601);
  EXPECT_EQ(client.response(3)["error"]["code"], -32601);
  EXPECT_EQ(client.response(4)["error"]["code"], -32601);
  // The ids above were written by hand and next_id is still 1, so this shutdown reuses id 1. That
  // works because the first answer with id 1 has already been taken.
  shut_down_cleanly();
}

TEST_F(lsp_fixture, MalformedInputIsAnsweredAndTheServerGoesOn) {
  client.initialize();
  struct bad_case {
    std::string body;
    int code;
  };
  // -32700 means the body is not JSON; -32600 means it is JSON but not a valid request. The last
  // case is well-formed, so its 200000 levels must be parsed in full and then refused as an array.
  const std::vector<bad_case> cases = {
      {"{\"jsonrpc\": \"2.0\", \"id\": 5, \"method\"", -32700},  // cut short
      {"\xff\xfe not json", -32700},
      {"[1, 2, 3]", -32600},
      {"{\"jsonrpc\": \"2.0\", \"id\": 6}", -32600},
      {"{\"jsonrpc\": \"2.0\", \"id\": {\"x\": 1}, \"method\": \"shutdown\"}", -32600},
      {std::string(200000, '[') + std::string(200000, ']'), -32600},  // nested deeper than any stack
  };
  for (const bad_case& c : cases) {
    ASSERT_TRUE(client.write_raw("Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body));
    // Takes whatever comes next, since an answer to a body with no usable id cannot be found by
    // id. Each case must therefore give exactly one answer, or the following cases are compared
    // with the wrong one.
    const json r = client.read();
    EXPECT_EQ(r["error"]["code"], c.code) << c.body.substr(0, 80);
  }
  // Notifications with missing or mistyped parameters, and unknown ones,
  // get no answer and change nothing.
  client.notify("textDocument/didOpen", {{"textDocument", {{"uri", 7}}}});
  client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri("none.txt")}}}, {"contentChanges", 3}});
  client.notify("$/unknownNotification", {{"x", 1}});
  const int id = client.request("workspace/executeCommand", {{"command", "orthova.addWord"}, {"arguments", {1}}});
  // The argument is a number where a word is expected: the command is known, so the error is
  // invalid parameters and not an unknown method.
  EXPECT_EQ(client.response(id)["error"]["code"], -32602);
  EXPECT_EQ(client.response(client.request("textDocument/hover", json::object()))["error"]["code"], -32601);
  // response puts everything it passes over into skipped, so an empty list shows that the bad
  // notifications drew no message before these two answers. front() is evaluated only when the
  // check fails, when there is an element to show.
  EXPECT_TRUE(client.skipped.empty()) << client.skipped.front();
  shut_down_cleanly();
}

// The column of a word after an accented letter and an emoji (two UTF-16
// units, four UTF-8 bytes) in each encoding.
TEST_F(lsp_fixture, RangesCountTheNegotiatedEncodingsUnits) {
  // In UTF-16 é is column 3, the emoji 5 and 6, and teh starts at 8. In UTF-8 é takes 3 and 4, the
  // emoji 6 to 9, and teh starts at 11.
  struct encoding_case {
    json offered;
    std::string chosen;
    size_t start;
  };
  // "café 😀 teh": c a f é(2 bytes) space 😀(4 bytes) space.
  const std::vector<encoding_case> cases = {
      {json::array({"utf-16"}), "utf-16", 8},
      {json::array({"utf-8", "utf-16"}), "utf-8", 11},
      {nullptr, "utf-16", 8},
  };
  for (const encoding_case& c : cases) {
    // The encoding is settled once, at initialize, so every case needs its own server. It logs to
    // another file because start truncates the log it is given, and the fixture's server is still
    // using its own.
    lsp_client one;
    ASSERT_TRUE(one.start(ORTHOVA_LSP, {"ORTHOVA_DRIVE_A=" + disk.path, "HOME=" + home.path}, home.file("one.log")));
    json caps = json::object();
    // A null offer leaves out the general section altogether, as a client that knows nothing of
    // encodings would.
    if (!c.offered.is_null()) caps = {{"general", {{"positionEncodings", c.offered}}}};
    const json r = one.initialize({{"capabilities", caps}});
    EXPECT_EQ(r["result"]["capabilities"]["positionEncoding"], c.chosen);
    one.notify("textDocument/didOpen", {{"textDocument",
                                         {{"uri", uri("e.txt")}, {"languageId", "plaintext"}, {"version", 1},
                                          {"text", "the cat\ncaf\xc3\xa9 \xf0\x9f\x98\x80 teh"}}}});
    const json d = one.notification("textDocument/publishDiagnostics")["params"]["diagnostics"];
    ASSERT_EQ(d.size(), 1u) << d;
    // teh is plain ASCII, three units in either encoding, so only the start differs between the
    // cases.
    EXPECT_EQ(d[0]["range"], range_of(1, c.start, c.start + 3)) << c.chosen;
    EXPECT_EQ(d[0]["source"], "orthova");
    EXPECT_EQ(d[0]["severity"], 3);
    // An edit at a position past the emoji lands where the encoding says.
    one.notify("textDocument/didChange",
               change_params(uri("e.txt"), 2, json::array({edit_at(range_of(1, c.start, c.start + 3), "cat")})));
    // An empty list means teh itself was replaced. Were the UTF-8 column 11 read as UTF-16, it
    // would be the end of the line, and the edit would give "tehcat", which is still flagged.
    EXPECT_TRUE(one.notification("textDocument/publishDiagnostics")["params"]["diagnostics"].empty());
  }
}

TEST_F(lsp_fixture, FullAndIncrementalChangesBringTheirDiagnostics) {
  // With no debounce each change is checked at once, so every notification below has its own
  // publication to wait for.
  client.initialize({{"initializationOptions", {{"debounce", 0}}}});
  open("a.txt", "the cat\r\nsat on teh mat\n");
  EXPECT_EQ(flagged(diagnostics("a.txt")), std::vector<std::string>{"teh"});
  // Two changes in one notification: the second counts over the first.
  client.notify("textDocument/didChange",
                change_params(uri("a.txt"), 2,
                              json::array({edit_at(range_of(1, 7, 10), "the"), edit_at(range_of(0, 4, 4), "dgo ")})));
  json d = diagnostics("a.txt");
  // After both edits the lines read "the dgo cat" and "sat on the mat": the first change removed
  // teh, the second inserted a new misspelling at column 4.
  EXPECT_EQ(flagged(d), std::vector<std::string>{"dgo"});
  EXPECT_EQ(d[0]["range"], range_of(0, 4, 7));
  client.notify("textDocument/didChange", change_params(uri("a.txt"), 3, json::array({whole_text("wrold and wrod")})));
  EXPECT_EQ(flagged(diagnostics("a.txt")), (std::vector<std::string>{"wrold", "wrod"}));
  client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri("a.txt")}}}});
  // Closing a document publishes an empty list, which clears its marks in the editor.
  EXPECT_TRUE(diagnostics("a.txt").empty());
  shut_down_cleanly();
}

// Changes inside the debounce time give one check, of the last text; a
// request sent behind them is answered before it.
TEST_F(lsp_fixture, ChangesAreDebouncedWhileRequestsAreAnswered) {
  client.initialize({{"initializationOptions", {{"debounce", 400}}}});
  open("a.txt", "the cat");
  // Takes the publication caused by opening, so that the next one can only come from the changes
  // below.
  EXPECT_TRUE(diagnostics("a.txt").empty());
  for (int v = 2; v <= 6; ++v)
    client.notify("textDocument/didChange",
                  change_params(uri("a.txt"), v, json::array({whole_text("the cat xx" + std::to_string(v))})));
  const int id = client.request("no/such", nullptr);
  // read and not response: response would step over a publication that came first, and the order
  // is what is tested here.
  const json first = client.read();
  EXPECT_EQ(first["id"], id) << first;
  const json published = client.notification("textDocument/publishDiagnostics");
  // Version 6 is the last of the five changes, so the single check used the final text and not an
  // earlier one.
  EXPECT_EQ(published["params"]["version"], 6);
  // Twice the debounce time, long enough for a second check to show itself.
  EXPECT_TRUE(client.read(800).is_discarded()) << "a second check of the same text";
  // A stream of other requests does not hold the check back.
  client.notify("textDocument/didChange", change_params(uri("a.txt"), 7, json::array({whole_text("teh")})));
  int last = 0;
  // Forty requests 25 ms apart last about a second, well past the 400 ms debounce, while no gap
  // between them comes near it. A server that checked only when idle would publish after the last
  // answer.
  for (int i = 0; i < 40; ++i) {
    last = client.request("no/such", nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  bool published_first = false;
  // Reads in order of arrival up to the answer to the last request, so a publication counts only
  // if it came before that answer.
  for (json m = client.read(); !m.is_discarded(); m = client.read()) {
    if (m.is_object() && m.value("method", "") == "textDocument/publishDiagnostics") published_first = true;
    if (m.contains("id") && m["id"] == last) break;
  }
  EXPECT_TRUE(published_first) << "the check waited for the requests to stop";
  shut_down_cleanly();
}

TEST_F(lsp_fixture, CodeActionsOfferSuggestionsAddAndIgnore) {
  client.initialize();
  open("a.txt", "hello wrold");
  ASSERT_EQ(flagged(diagnostics("a.txt")), std::vector<std::string>{"wrold"});
  const json r = client.response(client.request(
      "textDocument/codeAction",
      {{"textDocument", {{"uri", uri("a.txt")}}}, {"range", range_of(0, 8, 8)}, {"context", {{"diagnostics", json::array()}}}}));
  const json& actions = r["result"];
  // At least one suggestion, then the add and ignore actions.
  ASSERT_GE(actions.size(), 3u) << r;
  EXPECT_EQ(actions[0]["title"], "Change wrold to world");
  EXPECT_EQ(actions[0]["isPreferred"], true);
  json expected_edit = json::object();
  // The request gave only a cursor at column 8, inside wrold; the edit must cover the whole word,
  // columns 6 to 11.
  expected_edit["range"] = range_of(0, 6, 11);
  expected_edit["newText"] = "world";
  EXPECT_EQ(actions[0]["edit"]["changes"][uri("a.txt")], json::array({expected_edit}));
  // Counted from the end, because the number of suggestions in front may vary.
  const json& add = actions[actions.size() - 2];
  const json& ignore = actions[actions.size() - 1];
  EXPECT_EQ(add["title"], "Add wrold to the dictionary");
  EXPECT_EQ(add["command"]["command"], "orthova.addWord");
  EXPECT_EQ(add["command"]["arguments"], json::array({"wrold"}));
  EXPECT_EQ(ignore["title"], "Ignore wrold in this session");
  EXPECT_EQ(ignore["command"]["command"], "orthova.ignoreWord");
  // No action away from a misspelling.
  const json none = client.response(client.request(
      "textDocument/codeAction", {{"textDocument", {{"uri", uri("a.txt")}}}, {"range", range_of(0, 1, 2)}}));
  // Columns 1 to 2 lie inside hello, a known word. The request also leaves out the context member.
  EXPECT_TRUE(none["result"].empty()) << none;
  // Only other kinds asked for: none of ours.
  const json refactor = client.response(client.request(
      "textDocument/codeAction", {{"textDocument", {{"uri", uri("a.txt")}}}, {"range", range_of(0, 8, 8)},
                                  {"context", {{"diagnostics", json::array()}, {"only", {"refactor"}}}}}));
  // This is the range that gave actions above, so the empty result comes from the kind filter
  // alone.
  EXPECT_TRUE(refactor["result"].empty()) << refactor;
  shut_down_cleanly();
}

TEST_F(lsp_fixture, AddWordWritesTheUserDictionaryIgnoreWordOnlyTheSession) {
  client.initialize();
  open("a.txt", "zorp and blick");
  ASSERT_EQ(flagged(diagnostics("a.txt")), (std::vector<std::string>{"zorp", "blick"}));
  EXPECT_TRUE(client.response(client.request("workspace/executeCommand",
                                             {{"command", "orthova.addWord"}, {"arguments", {"zorp"}}}))["result"]
                  .is_null());
  // The command makes the server check the open document again without any change to its text.
  EXPECT_EQ(flagged(diagnostics("a.txt")), std::vector<std::string>{"blick"});
  client.response(client.request("workspace/executeCommand", {{"command", "orthova.ignoreWord"}, {"arguments", {"blick"}}}));
  EXPECT_TRUE(diagnostics("a.txt").empty());
  // Capitalised and capital forms follow the lower-case word.
  open("b.txt", "Blick ZORP BLICK");
  EXPECT_TRUE(diagnostics("b.txt").empty());
  shut_down_cleanly();
  // Read only after the server has ended, so everything it was going to write is in the file.
  const std::string user = read_file(disk.file("USERDICT.TXT"));
  EXPECT_NE(user.find("zorp"), std::string::npos) << user;
  EXPECT_EQ(user.find("blick"), std::string::npos) << user;
}

TEST_F(lsp_fixture, ProjectWordListsAboveTheFileAndFromSettingsAreAccepted) {
  // The document sits one level below the word list, so the server has to look in the parent
  // directory to find it.
  ASSERT_EQ(mkdir(project.file("docs").c_str(), 0755), 0);
  // Covers a comment line, a plain name, and a word with leading spaces and a comment behind it.
  // Orthova and zorp must both be accepted.
  ASSERT_TRUE(write_file(project.file(".orthova-words"), "# our names\nOrthova\n  zorp  # the tool\n"));
  // blick is in no other list and this file lies outside the project, so only the setting can
  // bring it in.
  ASSERT_TRUE(write_file(home.file("extra.words"), "blick\n"));
  client.initialize({{"initializationOptions", {{"wordLists", home.file("extra.words")}}}});
  open("docs/a.md", "Orthova and zorp and blick and frob", "markdown");
  // frob is in no list yet, which also shows that the document was really checked.
  EXPECT_EQ(flagged(diagnostics("docs/a.md")), std::vector<std::string>{"frob"});
  // The list saved from the editor: the open documents are checked again.
  ASSERT_TRUE(write_file(project.file(".orthova-words"), "Orthova\nzorp\nfrob\n"));
  // The list was never opened as a document, so the save must be recognised by its file name. The
  // file is rewritten first because the server reads it again on this notification.
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", uri(".orthova-words")}}}});
  EXPECT_TRUE(diagnostics("docs/a.md").empty());
  shut_down_cleanly();
}

TEST_F(lsp_fixture, SettingsChangeSeverityAndBadValuesAreReported) {
  client.initialize({{"initializationOptions", {{"severity", "warning"}}}});
  open("a.txt", "teh");
  // The protocol numbers severities from 1 for error: 2 is warning and 3 is information.
  EXPECT_EQ(diagnostics("a.txt")[0]["severity"], 2);
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"orthova", {{"severity", "information"}}}}}});
  // The text did not change, so this publication comes from the new settings alone. They are
  // nested under orthova here and given bare in the next change; both forms are taken.
  EXPECT_EQ(diagnostics("a.txt")[0]["severity"], 3);
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"severity", 7}, {"variant", "klingon"}}}});
  // Type 2 is a warning message. Diagnostics that arrive before it are kept in skipped, where the
  // next call finds them.
  const json shown = client.notification("window/showMessage");
  EXPECT_EQ(shown["params"]["type"], 2) << shown;
  // A severity of the wrong type is reported and not applied, and the open document is still
  // published again.
  EXPECT_EQ(diagnostics("a.txt")[0]["severity"], 3);
  shut_down_cleanly();
}

TEST_F(lsp_fixture, ATenMegabyteDocumentIsCheckedAndTheServerStaysResponsive) {
  client.initialize();
  std::string text;
  // Every word here is in the dictionaries, so the repeated lines add bulk and no diagnostics.
  const std::string line = "the cat sat on the mat and the dog is a cat on a mat and a cat\n";
  while (text.size() < 10u * 1024 * 1024) text += line;
  text += "teh end\n";
  open("big.txt", text);
  // Checking has to finish within the default limit of 20 seconds; past it the value is discarded
  // and the test stops at the next line.
  const json d = diagnostics("big.txt");
  ASSERT_FALSE(d.is_discarded());
  // end is flagged too, as the small vocabulary lacks it. Both words are on the last line, so the
  // check must have gone through the whole text.
  EXPECT_EQ(flagged(d), (std::vector<std::string>{"teh", "end"}));
  shut_down_cleanly();
}

// A session's bytes with random damage (bytes changed, cut out, doubled),
// a hundred times: the server always ends by itself, never by a signal.
TEST_F(lsp_fixture, DamagedSessionsNeverCrashTheServer) {
  const auto framed = [](const json& m) {
    const std::string body = m.dump();
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string u = uri("a.md");
  // A complete session as one string of bytes, with fixed ids and no waiting for answers. UTF-8 is
  // chosen, so the edit from column 2 to 9 ends inside the emoji, which takes bytes 6 to 9; a
  // position within a character is thus met even without damage.
  std::string session =
      framed({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
              {"params", {{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}}}}) +
      framed({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}}) +
      framed({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
              {"params", {{"textDocument", {{"uri", u}, {"languageId", "markdown"}, {"version", 1},
                                            {"text", "caf\xc3\xa9 \xf0\x9f\x98\x80 teh\nwrold"}}}}}}) +
      framed({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
              {"params", change_params(u, 2, json::array({edit_at(range_of(0, 2, 9), "x\xc3\xa9y")}))}}) +
      framed({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/codeAction"},
              {"params", {{"textDocument", {{"uri", u}}}, {"range", range_of(1, 0, 5)}}}}) +
      framed({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "workspace/executeCommand"},
              {"params", {{"command", "orthova.ignoreWord"}, {"arguments", {"wrold"}}}}}) +
      framed({{"jsonrpc", "2.0"}, {"id", 4}, {"method", "shutdown"}}) +
      framed({{"jsonrpc", "2.0"}, {"method", "exit"}});
  // Whole, the session runs to its end.
  const tool_result whole = run_tool(ORTHOVA_LSP, {}, session, {"ORTHOVA_DRIVE_A=" + disk.path, "HOME=" + home.path});
  EXPECT_EQ(whole.status, 0) << whole.err;
  // The code action request follows the change directly, and its suggestion must still be in the
  // output. This also proves that the damaged runs start from a session that reaches the checker.
  EXPECT_NE(whole.out.find("Change wrold to world"), std::string::npos) << whole.out;
  // The fixed seed gives the same damage every time, so a failing run number can be repeated.
  std::mt19937 random(23);
  for (int run = 0; run < 100; ++run) {
    std::string damaged = session;
    const int changes = 1 + static_cast<int>(random() % 8);
    // Cutting may leave nothing, and a remainder by a size of zero is undefined, so the loop stops
    // on an empty session.
    for (int c = 0; c < changes && !damaged.empty(); ++c) {
      const size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = static_cast<char>(random() % 256); break;
        // Cuts up to 15 bytes, or fewer at the end of the string; this and the next case usually
        // make a Content-Length disagree with its body.
        case 1: damaged.erase(at, random() % 16); break;
        // Inserts a copy of up to 63 bytes in front of the original, which can repeat part of a
        // header or body.
        default: damaged.insert(at, damaged.substr(at, random() % 64)); break;
      }
    }
    const tool_result r = run_tool(ORTHOVA_LSP, {}, damaged, {"ORTHOVA_DRIVE_A=" + disk.path, "HOME=" + home.path});
    // Either status is right, depending on whether shutdown and exit survived the damage. ASSERT
    // stops at the first bad run, so its number and output are not buried under later ones.
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "run " << run << ": status " << r.status << "\n" << r.err;
    // These servers do not write to the fixture's log, so TearDown cannot see their reports and
    // each run's own error output is searched.
    ASSERT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    ASSERT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  }
}

}  // namespace

// orthova FILE's keys in a real terminal: a letter corrected with digits
// alone (the numbered suggestions of the extended suggester), its bytes
// afterwards and the summary line the program prints once the screen has
// closed; Ctrl-Z and fg; and the way mail programs (neomutt, mutt, alpine)
// and nano call their checker, each correcting with a digit.
#include "checker_session.h"

#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <string>

namespace {

#ifdef ORTHOVA_E2E_ORTHOVA
const char* const orthova_binary = ORTHOVA_E2E_ORTHOVA;
#else
const char* const orthova_binary = "";
#endif

const std::string letter_text =
    "Dear Ann,\n"
    "\n"
    "Thank you for teh letter. I don\xE2\x80\x99t know wich day suits you.\n"
    "I will recieve the parcel on Friday \xE2\x80\x93 the goverment office is closed.\n"
    "\n"
    "Yours,\n"
    "Ben\n"
    "P.S. \xF0\x9F\x99\x82 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC" "5\n";

class PlainKeysSession : public checker_session {
 protected:
  temp_dir home;

  // A neomutt (or mutt) setup in home: its ispell is orthova, its sendmail
  // keeps the message in home/sent, and home/draft is a message to Ann with
  // body.
  void write_neomutt_setup(const std::string& body) {
    write_file(home.file("muttrc"), std::string("set editor=\"true\"\n") + "set ispell=\"" + orthova_binary + "\"\n" +
                                        "set sendmail=\"" + home.file("sendmail.sh") + "\"\n" +
                                        "set from=\"ben@example.com\"\nset record=\"\"\nset copy=no\n"
                                        "set abort_unmodified=no\nset header_cache=\"\"\n"
                                        "set folder=\"" + home.path + "\"\nset spoolfile=\"" + home.file("inbox") +
                                        "\"\nset charset=\"utf-8\"\nset send_charset=\"utf-8\"\n");
    write_file(home.file("sendmail.sh"), "#!/bin/sh\ncat > '" + home.file("sent") + "'\n");
    chmod(home.file("sendmail.sh").c_str(), 0755);
    write_file(home.file("inbox"), "");
    write_file(home.file("draft"), "To: ann@example.com\nSubject: Letter\n\n" + body);
  }

  // neomutt (and mutt, whose menu is "Mutt: Compose") asks for the
  // recipients and the subject first (ENTER keeps the draft's), then shows
  // its compose menu, where i runs the checker.
  void open_checker_from_neomutt(const std::string& compose_menu = "NeoMutt: Compose") {
    ASSERT_TRUE(tmux.wait_for_text("To: ann@example.com")) << screen();
    ASSERT_TRUE(tmux.send_keys({"Enter"}));
    ASSERT_TRUE(tmux.wait_for_text("Subject: Letter")) << screen();
    ASSERT_TRUE(tmux.send_keys({"Enter"}));
    ASSERT_TRUE(tmux.wait_for_text(compose_menu)) << screen();
    ASSERT_TRUE(tmux.send_keys({"i"}));
    ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT")) << screen();
  }

  // neomutt and mutt run their ispell as "ISPELL -x FILE" on the message
  // being composed: with the README's line the message is corrected with a
  // digit and sent (to a sendmail that keeps what it is given) with the
  // corrected body, its UTF-8 bytes as they were.
  void mail_corrected_with_a_digit(const std::string& mailer, const std::string& compose_menu, const pane_env& env) {
    const std::string body = "Dear Ann,\nthank you for teh letter \xE2\x80\x93 I don\xE2\x80\x99t mind.\n";
    write_neomutt_setup(body);
    std::string command = std::string("cd '") + home.path + "' && " + mailer + " -n -F muttrc -H draft; echo \"exit=$?\"; exec sleep 600";
    ASSERT_TRUE(tmux.start(command, env)) << tmux.last_error();
    open_checker_from_neomutt(compose_menu);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(row_is(22, "teh")) << screen();
    EXPECT_TRUE(row_is(3, "thank you for teh letter \xE2\x80\x93 I don\xE2\x80\x99t mind.")) << screen();
    ASSERT_TRUE(tmux.send_keys({"1"}));
    ASSERT_TRUE(tmux.wait_for_text(compose_menu)) << screen();
    ASSERT_TRUE(tmux.send_keys({"y"}));
    ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
    std::string sent = read_file(home.file("sent"));
    size_t blank = sent.find("\n\n");
    ASSERT_NE(blank, std::string::npos) << sent;
    std::string expected = body;
    expected.replace(expected.find("teh"), 3, "the");
    EXPECT_EQ(sent.substr(blank + 2), expected) << sent;
  }

  // Starts orthova with args in home; the pane prints "exit=<status>".
  void start_checker(const std::string& args) {
    std::string command = std::string("cd '") + home.path + "' && '" + orthova_binary + "' " + args +
                          "; echo \"exit=$?\"; exec sleep 600";
    ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();
  }
};

TEST_F(PlainKeysSession, LetterCorrectedWithDigitsOnly) {
  write_file(home.file("letter.txt"), letter_text);
  start_checker("letter.txt");
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT F3:LOOK-UP")) << screen();
  ASSERT_TRUE(row_is(22, "teh")) << screen();
  // The text as the editor shows it: the typographic apostrophe and the en
  // dash are themselves, not placeholders.
  EXPECT_TRUE(row_is(4, "Thank you for teh letter. I don\xE2\x80\x99t know wich day suits you.")) << screen();
  EXPECT_TRUE(row_is(5, "I will recieve the parcel on Friday \xE2\x80\x93 the goverment office is closed."))
      << screen();
  // Two columns for the emoji and each of the two CJK characters, one for €.
  EXPECT_TRUE(row_is(9, "P.S. \xF0\x9F\x99\x82 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC" "5")) << screen();
  EXPECT_EQ(trimmed(tmux.capture_rows()[20]).substr(0, 22), "== letter.txt, line 3 ") << screen();
  EXPECT_TRUE(row_is(21, "          1 the  2 tea  3 ten  4 tee  5 Th  6 tie  7 Te  8 to  9 eh")) << screen();

  for (const char* word : {"wich", "recieve", "goverment"}) {
    ASSERT_TRUE(tmux.send_keys({"1"}));
    ASSERT_TRUE(row_is(22, word)) << screen();
  }
  // The last pick saves the letter at once: four keys in all.
  ASSERT_TRUE(tmux.send_keys({"1"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_NE(screen().find("letter.txt: 4 words corrected, saved\nexit=0"), std::string::npos) << screen();

  std::string expected = letter_text;
  for (auto [from, to] : {std::pair{"teh", "the"}, {"wich", "which"}, {"recieve", "receive"},
                          {"goverment", "government"}})
    expected.replace(expected.find(from), std::string(from).size(), to);
  EXPECT_EQ(read_file(home.file("letter.txt")), expected);
}

// A word whose intended form is not among the suggestions (heirloom for
// airloom) is typed whole over the selected word and taken with F4: the
// word's length and one key more. The selection shows in the terminal as
// black on cyan and goes with the first letter typed.
TEST_F(PlainKeysSession, AWordNotOfferedIsTypedWholeOverTheSelectedOne) {
  const std::string letter = "The clock is an airloom of the family.\nIt came from teh north.\n";
  write_file(home.file("letter.txt"), letter);
  start_checker("letter.txt");
  ASSERT_TRUE(row_is(22, "airloom")) << screen();
  ASSERT_TRUE(tmux.wait_until([&] { return trimmed(tmux.capture_rows()[21]).size() > 10; })) << screen();
  EXPECT_EQ(tmux.capture_rows()[21].find("heirloom"), std::string::npos) << screen();
  std::vector<std::vector<pane_cell>> cells = tmux.capture_cells();
  ASSERT_EQ(cells.size(), 25u);
  EXPECT_EQ(cells[22][0].bg, 1) << "the cursor's cell, on red";
  for (int col = 1; col < 7; ++col) {
    EXPECT_EQ(cells[22][col].bg, 6) << col << ": the rest of the word selected, on cyan";
    EXPECT_EQ(cells[22][col].fg, 0) << col;
  }
  ASSERT_TRUE(tmux.send_text("h"));
  ASSERT_TRUE(row_is(22, "h")) << screen();
  cells = tmux.capture_cells();
  EXPECT_NE(cells[22][0].bg, 6) << "the typed letter is not selected";
  ASSERT_TRUE(tmux.send_text("eirloom"));
  ASSERT_TRUE(row_is(22, "heirloom")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  ASSERT_TRUE(row_is(22, "teh")) << screen();
  ASSERT_TRUE(tmux.send_keys({"1"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_NE(screen().find("letter.txt: 2 words corrected, saved\nexit=0"), std::string::npos) << screen();
  EXPECT_EQ(read_file(home.file("letter.txt")),
            "The clock is an heirloom of the family.\nIt came from the north.\n");
}

// In the terminal a word and a file name holding letters from 0x80 up are
// their characters (the field, row 20), LOOK-UP offers nothing for such a
// word, and a letter typed there (é) goes into the file as its UTF-8.
TEST_F(PlainKeysSession, Utf8WordAndNameShowAsThemselves) {
  const std::string name = "\xC5\x82\xC3\xB3" "d\xC5\xBA-notes.txt";
  write_file(home.file(name), "the caf\xC3\xA8 garden\n");
  start_checker("'" + name + "'");
  ASSERT_TRUE(row_is(22, "caf\xC3\xA8")) << screen();
  const std::string place = "== " + name + ", line 1 ==";
  EXPECT_EQ(trimmed(tmux.capture_rows()[20]).substr(0, place.size()), place) << screen();
  EXPECT_TRUE(row_is(21, "")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F3"}));
  ASSERT_TRUE(tmux.wait_for_text("No suggestions found.")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F7", "Right", "Right", "Right"}));
  ASSERT_TRUE(tmux.send_text("\xC3\xA9"));
  ASSERT_TRUE(row_is(22, "caf\xC3\xA9")) << screen();
  ASSERT_TRUE(tmux.send_keys({"F4"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_NE(screen().find(name + ": 1 word corrected, saved"), std::string::npos) << screen();
  EXPECT_EQ(read_file(home.file(name)), "the caf\xC3\xA9 garden\n");
}

// A German letter on the German disk, chosen by --language (no drive A
// set): the accented text drawn as itself, the misspelled word's intended
// form taken with its digit, and the letter's bytes afterwards.
TEST_F(PlainKeysSession, GermanLetterCorrectedWithADigit) {
  const std::string german_disk = std::string(ORTHOVA_DISK_DIR) + "-german";
  if (!file_exists(german_disk + "/MAINDICT.HUF")) GTEST_SKIP() << "the German disk is not built";
  // Schlussel lacks its umlaut; Gr\xC3\xBCsse holds one and is looked up whole.
  const std::string letter = "Liebe Anna,\n\nvielen Dank f\xC3\xBCr deinen Brief. Der Schlussel liegt unter der "
                             "Fu\xC3\x9F" "matte.\nHerzliche Gr\xC3\xBCsse aus K\xC3\xB6ln\n";
  write_file(home.file("brief.txt"), letter);
  std::string command = std::string("cd '") + home.path + "' && env -u ORTHOVA_DRIVE_A -u ORTHOVA_VARIANT -u XDG_DATA_HOME HOME='" +
                        home.path + "' '" + orthova_binary + "' --language de brief.txt; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command)) << tmux.last_error();
  ASSERT_TRUE(row_is(22, "Schlussel")) << screen();
  EXPECT_TRUE(row_is(4, "vielen Dank f\xC3\xBCr deinen Brief. Der Schlussel liegt unter der Fu\xC3\x9F" "matte."))
      << screen();
  EXPECT_TRUE(row_is(5, "Herzliche Gr\xC3\xBCsse aus K\xC3\xB6ln")) << screen();
  // Each intended word's digit, wherever the suggester ranks it among nine.
  const auto take = [&](const std::string& intended) {
    std::string digit;
    EXPECT_TRUE(tmux.wait_until([&] {
      const std::string row = tmux.capture_rows()[21];
      for (char d = '1'; d <= '9'; ++d)
        if (row.find(std::string(1, d) + " " + intended + " ") != std::string::npos ||
            trimmed(row).ends_with(std::string(1, d) + " " + intended)) {
          digit = std::string(1, d);
          return true;
        }
      return false;
    })) << screen();
    return !digit.empty() && tmux.send_keys({digit});
  };
  ASSERT_TRUE(take("Schl\xC3\xBCssel"));
  ASSERT_TRUE(row_is(22, "Gr\xC3\xBCsse")) << screen();
  ASSERT_TRUE(take("Gr\xC3\xBC\xC3\x9F" "e"));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_NE(screen().find("brief.txt: 2 words corrected, saved\nexit=0"), std::string::npos) << screen();
  std::string expected = letter;
  expected.replace(expected.find("Schlussel"), 9, "Schl\xC3\xBCssel");
  expected.replace(expected.find("Gr\xC3\xBCsse"), 7, "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(read_file(home.file("brief.txt")), expected);
}

// With FILEs the extended suggester is the default; --suggestions and
// ORTHOVA_SUGGESTIONS still choose the classic one (whose lists for "wich"
// hold words of its first letter and length only).
TEST_F(PlainKeysSession, ExtendedByDefaultClassicWhenChosen) {
  write_file(home.file("letter.txt"), "Wich garden keeps its quiet rows.\n");
  struct row {
    std::string args;
    pane_env env;
    std::string first;
  } rows[] = {
      {"letter.txt", {}, "1 Which"},
      {"--suggestions classic letter.txt", {}, "1 Wick"},
      {"letter.txt", {{"ORTHOVA_SUGGESTIONS", "classic"}}, "1 Wick"},
  };
  for (const row& r : rows) {
    std::string command = std::string("cd '") + home.path + "' && '" + orthova_binary + "' " + r.args +
                          "; echo \"exit=$?\"; exec sleep 600";
    pane_env env = r.env;
    env.emplace_back("ORTHOVA_DRIVE_A", program_disk.path);
    ASSERT_TRUE(tmux.start(command, env)) << tmux.last_error();
    ASSERT_TRUE(row_is(22, "Wich")) << screen();
    EXPECT_TRUE(tmux.wait_until([&] { return trimmed(tmux.capture_rows()[21]).size() > 10; })) << screen();
    EXPECT_EQ(tmux.capture_rows()[21].substr(10, r.first.size()), r.first) << r.args << "\n" << screen();
    ASSERT_TRUE(tmux.send_keys({"C-c"}));
    ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
    tmux.kill();
  }
}

// Ctrl-Z gives the terminal back to the shell; fg brings the screen back
// whole, and the keys work as before.
TEST_F(PlainKeysSession, CtrlZSuspendsAndFgRedraws) {
  write_file(home.file("letter.txt"), letter_text);
  // An interactive shell, so that there is job control to stop under.
  std::string command = std::string("cd '") + home.path + "' && PS1='shell> ' exec bash --norc --noprofile -i";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();
  ASSERT_TRUE(tmux.wait_for_text("shell>")) << screen();
  ASSERT_TRUE(tmux.send_text(std::string("'") + orthova_binary + "' letter.txt\n"));
  ASSERT_TRUE(row_is(22, "teh")) << screen();
  ASSERT_TRUE(tmux.send_keys({"C-z"}));
  ASSERT_TRUE(tmux.wait_until([&] { return tmux.display("#{alternate_on}") == "0"; })) << screen();
  ASSERT_TRUE(tmux.wait_for_text("Stopped")) << screen();
  ASSERT_TRUE(tmux.send_text("fg\n"));
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT")) << screen();
  ASSERT_TRUE(row_is(22, "teh")) << screen();
  EXPECT_TRUE(row_is(4, "Thank you for teh letter. I don\xE2\x80\x99t know wich day suits you.")) << screen();
  // Nothing changed: Ctrl-C ends at once.
  ASSERT_TRUE(tmux.send_keys({"C-c"}));
  ASSERT_TRUE(tmux.wait_for_text("letter.txt: 0 words corrected, unchanged")) << screen();
  ASSERT_TRUE(tmux.send_text("echo \"exit=$?\"\n"));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  EXPECT_EQ(read_file(home.file("letter.txt")), letter_text);
}

TEST_F(PlainKeysSession, NeomuttCallsItAsItsIspell) {
  if (std::system("command -v neomutt >/dev/null 2>&1") != 0) GTEST_SKIP() << "neomutt is not installed";
  mail_corrected_with_a_digit("neomutt", "NeoMutt: Compose", {{"ORTHOVA_DRIVE_A", program_disk.path}});
}

// Ctrl-Z in the checker neomutt runs stops neomutt with it, so the shell
// has the terminal; fg brings the checker's screen back.
TEST_F(PlainKeysSession, CtrlZUnderNeomuttStopsBoth) {
  if (std::system("command -v neomutt >/dev/null 2>&1") != 0) GTEST_SKIP() << "neomutt is not installed";
  write_neomutt_setup("Dear Ann,\nthank you for teh letter.\n");
  std::string command = std::string("cd '") + home.path + "' && PS1='shell> ' exec bash --norc --noprofile -i";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}})) << tmux.last_error();
  ASSERT_TRUE(tmux.wait_for_text("shell>")) << screen();
  ASSERT_TRUE(tmux.send_text("neomutt -n -F muttrc -H draft\n"));
  open_checker_from_neomutt();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(row_is(22, "teh")) << screen();
  ASSERT_TRUE(tmux.send_keys({"C-z"}));
  ASSERT_TRUE(tmux.wait_for_text("Stopped")) << screen();
  EXPECT_NE(screen().find("neomutt -n -F muttrc -H draft"), std::string::npos) << screen();
  ASSERT_TRUE(tmux.send_text("fg\n"));
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT")) << screen();
  ASSERT_TRUE(row_is(22, "teh")) << screen();
  ASSERT_TRUE(tmux.send_keys({"1"}));
  ASSERT_TRUE(tmux.wait_for_text("NeoMutt: Compose")) << screen();
  ASSERT_TRUE(tmux.send_keys({"y"}));
  // sendmail.sh's cat may still be writing when the file appears: wait for
  // the corrected line itself.
  EXPECT_TRUE(tmux.wait_until([&] {
    return file_exists(home.file("sent")) &&
           read_file(home.file("sent")).find("thank you for the letter.") != std::string::npos;
  })) << read_file(home.file("sent")) << screen();
}

TEST_F(PlainKeysSession, MuttCallsItAsItsIspell) {
  if (std::system("command -v mutt >/dev/null 2>&1") != 0) GTEST_SKIP() << "mutt is not installed";
  mail_corrected_with_a_digit("mutt", "Mutt: Compose",
                              {{"ORTHOVA_DRIVE_A", program_disk.path}, {"HOME", home.path}, {"LANG", "C.UTF-8"}});
}

// alpine's composer runs its speller as "SPELLER FILE" on Ctrl-T: the body
// typed there is corrected with digits and sent so.
TEST_F(PlainKeysSession, AlpineCallsItAsItsSpeller) {
  if (std::system("command -v alpine >/dev/null 2>&1") != 0) GTEST_SKIP() << "alpine is not installed";
  write_file(home.file("pinerc"), std::string("personal-name=Ben\nuser-domain=example.com\n") +
                                      "sendmail-path=" + home.file("sendmail.sh") + "\nspeller=" + orthova_binary +
                                      "\ninbox-path=" + home.file("inbox") + "\ndefault-fcc=\"\"\n");
  write_file(home.file("sendmail.sh"), "#!/bin/sh\ncat > '" + home.file("sent") + "'\n");
  chmod(home.file("sendmail.sh").c_str(), 0755);
  write_file(home.file("inbox"), "");
  std::string command = std::string("cd '") + home.path + "' && alpine -p '" + home.file("pinerc") +
                        "' -url 'mailto:ann@example.com?subject=Letter'; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}, {"HOME", home.path}, {"LANG", "C.UTF-8"}}))
      << tmux.last_error();
  ASSERT_TRUE(tmux.wait_for_text("Message Text")) << screen();
  // The cursor is in the body once the headers are filled in.
  ASSERT_TRUE(tmux.send_text("Thank you for teh letter. I will recieve it."));
  ASSERT_TRUE(tmux.wait_for_text("I will recieve it.")) << screen();
  ASSERT_TRUE(tmux.send_keys({"C-t"}));
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT")) << screen();
  ASSERT_TRUE(row_is(22, "teh")) << screen();
  ASSERT_TRUE(tmux.send_keys({"1"}));
  ASSERT_TRUE(row_is(22, "recieve")) << screen();
  ASSERT_TRUE(tmux.send_keys({"1"}));
  ASSERT_TRUE(tmux.wait_for_text("Thank you for the letter. I will receive it.")) << screen();
  ASSERT_TRUE(tmux.send_keys({"C-x"}));
  ASSERT_TRUE(tmux.wait_for_text("Send message?")) << screen();
  ASSERT_TRUE(tmux.send_keys({"y"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  std::string sent = read_file(home.file("sent"));
  size_t blank = sent.find("\n\n");
  ASSERT_NE(blank, std::string::npos) << sent;
  EXPECT_EQ(sent.substr(blank + 2), "Thank you for the letter. I will receive it.\n") << sent;
}

// nano runs its speller as "SPELLER FILE" on its buffer (Ctrl-T, then
// Ctrl-S): the letter is corrected with digits and the file nano saves holds
// exactly the corrections, its UTF-8 bytes as they were.
TEST_F(PlainKeysSession, NanoCallsItAsItsSpeller) {
  if (std::system("command -v nano >/dev/null 2>&1") != 0) GTEST_SKIP() << "nano is not installed";
  write_file(home.file("nanorc"), std::string("set speller \"") + orthova_binary + "\"\n");
  write_file(home.file("letter.txt"), letter_text);
  std::string command = std::string("cd '") + home.path + "' && nano --rcfile '" + home.file("nanorc") +
                        "' letter.txt; echo \"exit=$?\"; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, {{"ORTHOVA_DRIVE_A", program_disk.path}, {"HOME", home.path}, {"LANG", "C.UTF-8"}}))
      << tmux.last_error();
  ASSERT_TRUE(tmux.wait_for_text("Dear Ann,")) << screen();
  ASSERT_TRUE(tmux.send_keys({"C-t"}));
  ASSERT_TRUE(tmux.wait_for_text("Spell Check")) << screen();
  ASSERT_TRUE(tmux.send_keys({"C-s"}));
  ASSERT_TRUE(tmux.wait_for_row_text(0, "F1:HELP F2/Esc:QUIT")) << screen();
  for (const char* word : {"teh", "wich", "recieve", "goverment"}) {
    ASSERT_TRUE(row_is(22, word)) << screen();
    ASSERT_TRUE(tmux.send_keys({"1"}));
  }
  ASSERT_TRUE(tmux.wait_for_text("Thank you for the letter.")) << screen();
  // Written out under its own name, then nano ends.
  ASSERT_TRUE(tmux.send_keys({"C-x"}));
  ASSERT_TRUE(tmux.wait_for_text("Save modified buffer?")) << screen();
  ASSERT_TRUE(tmux.send_keys({"y"}));
  ASSERT_TRUE(tmux.wait_for_text("File Name to Write")) << screen();
  ASSERT_TRUE(tmux.send_keys({"Enter"}));
  ASSERT_TRUE(tmux.wait_for_text("exit=0")) << screen();
  std::string expected = letter_text;
  for (auto [from, to] : {std::pair{"teh", "the"}, {"wich", "which"}, {"recieve", "receive"},
                          {"goverment", "government"}})
    expected.replace(expected.find(from), std::string(from).size(), to);
  EXPECT_EQ(read_file(home.file("letter.txt")), expected);
}

}  // namespace

// Terminal byte sequences to the program's key codes.
#include "cp437.h"
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int power = -1;  // the power switch in expected lists

// The key code read_key makes of a keystroke.
int key_code(uint16_t ks) {
  if (ks == key_decoder_power_switch) return power;
  return (ks & 0xFF) != 0 ? (ks & 0xFF) : 256 + (ks >> 8);
}

struct decoded {
  std::vector<int> keys;
  bool waiting = false;
};

// Feeds the bytes in one go; a pause at the end when asked.
decoded decode(key_decoder& d, const std::string& bytes, bool pause = true) {
  decoded r;
  uint16_t out[key_decoder_max_out];
  for (char c : bytes) {
    int n = key_decoder_feed(d, static_cast<uint8_t>(c), out);
    for (int i = 0; i < n; ++i) r.keys.push_back(key_code(out[i]));
  }
  r.waiting = key_decoder_waiting(d);
  if (pause) {
    int n = key_decoder_pause(d, out);
    for (int i = 0; i < n; ++i) r.keys.push_back(key_code(out[i]));
  }
  return r;
}

std::vector<int> decode(const std::string& bytes) {
  key_decoder d;
  return decode(d, bytes).keys;
}

constexpr int f1 = 0x13B, f2 = 0x13C, f3 = 0x13D, f4 = 0x13E, f5 = 0x13F, f6 = 0x140, f7 = 0x141, f8 = 0x142,
              f9 = 0x143, f10 = 0x144, f11 = 0x185, f12 = 0x186;
constexpr int home = 0x147, up = 0x148, pgup = 0x149, left = 0x14B, right = 0x14D, end_ = 0x14F, down = 0x150,
              pgdn = 0x151, ins = 0x152, del = 0x153;

struct sequence_case {
  const char* family;
  std::string bytes;
  int key;
};

TEST(KeyDecoder, SequencesOfEachTerminalFamily) {
  const sequence_case cases[] = {
      // xterm and its descendants
      {"xterm", "\eOP", f1}, {"xterm", "\eOQ", f2}, {"xterm", "\eOR", f3}, {"xterm", "\eOS", f4},
      {"xterm", "\e[15~", f5}, {"xterm", "\e[17~", f6}, {"xterm", "\e[18~", f7}, {"xterm", "\e[19~", f8},
      {"xterm", "\e[20~", f9}, {"xterm", "\e[21~", f10}, {"xterm", "\e[23~", f11}, {"xterm", "\e[24~", f12},
      {"xterm", "\e[A", up}, {"xterm", "\e[B", down}, {"xterm", "\e[C", right}, {"xterm", "\e[D", left},
      {"xterm", "\e[H", home}, {"xterm", "\e[F", end_}, {"xterm", "\eOH", home}, {"xterm", "\eOF", end_},
      {"xterm", "\e[2~", ins}, {"xterm", "\e[3~", del}, {"xterm", "\e[5~", pgup}, {"xterm", "\e[6~", pgdn},
      // modified keys give the plain key
      {"xterm mod", "\e[1;2P", f1}, {"xterm mod", "\e[1;5R", f3}, {"xterm mod", "\e[15;2~", f5},
      {"xterm mod", "\e[1;5A", up}, {"xterm mod", "\e[3;3~", del}, {"xterm mod", "\eO2Q", f2},
      // tmux and screen
      {"tmux", "\e[1~", home}, {"tmux", "\e[4~", end_}, {"tmux", "\eOA", up}, {"tmux", "\eOB", down},
      {"tmux", "\eOC", right}, {"tmux", "\eOD", left},
      // linux console
      {"linux", "\e[[A", f1}, {"linux", "\e[[B", f2}, {"linux", "\e[[C", f3}, {"linux", "\e[[D", f4},
      {"linux", "\e[[E", f5}, {"linux", "\e[17~", f6}, {"linux", "\e[21~", f10},
      // rxvt
      {"rxvt", "\e[11~", f1}, {"rxvt", "\e[14~", f4}, {"rxvt", "\e[7~", home}, {"rxvt", "\e[8~", end_},
      // application keypad
      {"keypad", "\eOM", 13}, {"keypad", "\eOp", '0'}, {"keypad", "\eOy", '9'}, {"keypad", "\eOk", '+'},
      {"back tab", "\e[Z", 0x10F},
  };
  for (const sequence_case& c : cases) EXPECT_EQ(decode(c.bytes), std::vector<int>{c.key}) << c.family;
}

TEST(KeyDecoder, SingleBytes) {
  const sequence_case cases[] = {
      {"DEL is Backspace", "\x7f", 8}, {"BS", "\x08", 8},     {"CR", "\r", 13},       {"LF is Enter", "\n", 13},
      {"Tab", "\t", 9},                {"Ctrl-C", "\x03", 3}, {"Ctrl-A", "\x01", 1}, {"Ctrl-Z", "\x1a", 26},
      {"letter", "y", 'y'},            {"capital", "Y", 'Y'}, {"space", " ", ' '},    {"tilde", "~", '~'},
      {"power switch", "\x1c", power},
  };
  for (const sequence_case& c : cases) EXPECT_EQ(decode(c.bytes), std::vector<int>{c.key}) << c.family;
}

TEST(KeyDecoder, KeystrokesCarryTheBiosScanCodes) {
  key_decoder d;
  uint16_t out[key_decoder_max_out];
  const std::pair<char, uint16_t> cases[] = {{'a', 0x1E61}, {'A', 0x1E41}, {'\r', 0x1C0D}, {'\x7f', 0x0E08},
                                             {'\x03', 0x2E03}, {'1', 0x0231}, {'\t', 0x0F09}};
  for (auto [byte, keystroke] : cases) {
    ASSERT_EQ(key_decoder_feed(d, static_cast<uint8_t>(byte), out), 1);
    EXPECT_EQ(out[0], keystroke) << static_cast<int>(byte);
  }
  ASSERT_EQ(key_decoder_feed(d, 0x1B, out), 0);
  ASSERT_EQ(key_decoder_pause(d, out), 1);
  EXPECT_EQ(out[0], 0x011B);
}

TEST(KeyDecoder, LoneEscEndsOnlyAfterThePause) {
  key_decoder d;
  decoded first = decode(d, "\e", false);
  EXPECT_TRUE(first.keys.empty());
  EXPECT_TRUE(first.waiting);
  uint16_t out[key_decoder_max_out];
  ASSERT_EQ(key_decoder_pause(d, out), 1);
  EXPECT_EQ(key_code(out[0]), 27);
  EXPECT_FALSE(key_decoder_waiting(d));

  // Esc, then at once a key that starts no sequence: both keys.
  EXPECT_EQ(decode("\ey"), (std::vector<int>{27, 'y'}));
  EXPECT_EQ(decode("\e\r"), (std::vector<int>{27, 13}));
  EXPECT_EQ(decode("\e\e[A"), (std::vector<int>{27, up}));
  EXPECT_EQ(decode("\e\e"), (std::vector<int>{27, 27}));
  // Esc then [ or O with nothing after: the keys as typed.
  EXPECT_EQ(decode("\e["), (std::vector<int>{27, '['}));
  EXPECT_EQ(decode("\eO"), (std::vector<int>{27, 'O'}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsDecodesWhole) {
  key_decoder d;
  decoded part = decode(d, "\e[1", false);
  EXPECT_TRUE(part.keys.empty());
  EXPECT_TRUE(part.waiting);
  EXPECT_EQ(decode(d, "5~", false).keys, std::vector<int>{f5});
  EXPECT_EQ(decode(d, "\eO", false).keys, std::vector<int>{});
  EXPECT_EQ(decode(d, "P", false).keys, std::vector<int>{f1});
  EXPECT_FALSE(key_decoder_waiting(d));
}

// Reads as the terminal machine gives them to the decoder: each read's bytes
// at the time they came, and the decoder asked at every given time whether
// its pause is over. The clock is the test's: nothing here sleeps.
struct timed_read {
  long at_ms;
  std::string bytes;  // empty: no byte came, the caller only looks at the clock
};

std::vector<int> decode_timed(key_decoder& d, const std::vector<timed_read>& reads) {
  std::vector<int> keys;
  uint16_t out[key_decoder_max_out];
  for (const timed_read& r : reads) {
    int n = key_decoder_timeout(d, r.at_ms, out);
    for (int i = 0; i < n; ++i) keys.push_back(key_code(out[i]));
    if (r.bytes.empty()) continue;
    key_decoder_arrived(d, r.at_ms);
    for (char c : r.bytes) {
      n = key_decoder_feed(d, static_cast<uint8_t>(c), out);
      for (int i = 0; i < n; ++i) keys.push_back(key_code(out[i]));
    }
  }
  return keys;
}

TEST(KeyDecoder, LoneEscIsToldByWhatFollowsWithinThePause) {
  constexpr long p = key_decoder_default_pause_ms;
  static_assert(p <= 10, "a lone Esc answers within a few milliseconds");
  struct timed_case {
    const char* what;
    std::vector<timed_read> reads;
    std::vector<int> keys;
  };
  const timed_case cases[] = {
      {"a lone Esc ends when the pause is over", {{100, "\e"}, {100 + p, ""}}, {27}},
      {"not before", {{100, "\e"}, {100 + p - 1, ""}}, {}},
      {"a key's sequence in one read is one key", {{100, "\e[18~"}, {100 + 5 * p, ""}}, {f7}},
      {"keys that arrive together stay keys", {{100, "\eOP\e[A"}, {100 + p, ""}}, {f1, up}},
      {"a sequence cut between reads within the pause", {{100, "\e"}, {100 + p - 1, "[A"}}, {up}},
      {"the pause runs from the last read", {{100, "\e["}, {100 + p - 1, "1"}, {100 + 2 * p - 2, "5~"}}, {f5}},
      {"what comes after the pause is typed text",
       {{100, "\e"}, {100 + p, ""}, {100 + p, "[A"}},
       {27, '[', 'A'}},
      {"Esc then a key after the pause: two keys", {{100, "\e"}, {100 + p + 1, "\e[19~"}}, {27, f8}},
      {"two Escs, each alone", {{100, "\e"}, {100 + p, ""}, {200, "\e"}, {200 + p, ""}}, {27, 27}},
  };
  for (const timed_case& c : cases) {
    key_decoder d;
    EXPECT_EQ(decode_timed(d, c.reads), c.keys) << c.what;
  }

  key_decoder d;
  EXPECT_EQ(key_decoder_time_left(d, 100), -1);  // nothing pending: wait as long as you like
  decode_timed(d, {{100, "\e"}});
  EXPECT_EQ(key_decoder_time_left(d, 100), p);
  EXPECT_EQ(key_decoder_time_left(d, 100 + p - 3), 3);
  EXPECT_EQ(key_decoder_time_left(d, 100 + 10 * p), 0);

  // ESCDELAY sets the pause, as curses programs take it.
  d = key_decoder{};
  d.pause_ms = key_decoder_pause_setting("200");
  EXPECT_EQ(decode_timed(d, {{100, "\e"}, {250, "OQ"}, {1000, ""}}), std::vector<int>{f2});
}

TEST(KeyDecoder, PauseSettingTakesMillisecondsOrTheDefault) {
  const std::pair<const char*, int> cases[] = {
      {nullptr, key_decoder_default_pause_ms}, {"", key_decoder_default_pause_ms}, {"0", 0}, {"25", 25},
      {"1000", 1000}, {"1001", key_decoder_default_pause_ms}, {"99999999999", key_decoder_default_pause_ms},
      {"-5", key_decoder_default_pause_ms}, {"5ms", key_decoder_default_pause_ms},
  };
  for (auto [value, ms] : cases) EXPECT_EQ(key_decoder_pause_setting(value), ms) << (value ? value : "null");
}

TEST(KeyDecoder, UnknownAndBrokenSequencesAreDroppedWhole) {
  EXPECT_EQ(decode("\e[99~x"), std::vector<int>{'x'});
  EXPECT_EQ(decode("\e[?1;2ca"), std::vector<int>{'a'});     // a device attribute report
  EXPECT_EQ(decode("\e[<0;10;5Mb"), std::vector<int>{'b'});  // a mouse report
  EXPECT_EQ(decode("\e[[Zc"), std::vector<int>{'c'});
  EXPECT_EQ(decode("\e[2;3;4;5Xd"), std::vector<int>{'d'});
  // Longer than any key: dropped up to its final byte.
  EXPECT_EQ(decode("\e[" + std::string(40, '1') + "~e"), std::vector<int>{'e'});
  // A control byte cuts a sequence off and is itself a key.
  EXPECT_EQ(decode("\e[1\r"), std::vector<int>{13});
  // A partial sequence at the pause is dropped; what follows is typed text.
  key_decoder d;
  EXPECT_EQ(decode(d, "\e[1").keys, std::vector<int>{});
  EXPECT_EQ(decode(d, "5").keys, std::vector<int>{'5'});
}

TEST(KeyDecoder, KeysTypedAheadKeepTheirOrder) {
  EXPECT_EQ(decode("ab\eOPc\e[3~\x7f\r"), (std::vector<int>{'a', 'b', f1, 'c', del, 8, 13}));
}

TEST(KeyDecoder, Utf8MapsToCodePage437OrIsDropped) {
  const sequence_case mapped[] = {
      {"e acute", "\xC3\xA9", 0x82}, {"u umlaut", "\xC3\xBC", 0x81}, {"pound", "\xC2\xA3", 0x9C},
      {"C cedilla", "\xC3\x87", 0x80}, {"sharp s", "\xC3\x9F", 0xE1}, {"box", "\xE2\x94\x80", 0xC4},
      {"no-break space", "\xC2\xA0", 0xFF}, {"micro sign", "\xC2\xB5", 0xE6}, {"greek mu", "\xCE\xBC", 0xE6},
  };
  for (const sequence_case& c : mapped) EXPECT_EQ(decode(c.bytes), std::vector<int>{c.key}) << c.family;

  const sequence_case dropped[] = {
      {"euro", "\xE2\x82\xAC", 0},         {"heart (a control code's glyph)", "\xE2\x99\xA5", 0},
      {"emoji", "\xF0\x9F\x98\x80", 0},    {"overlong slash", "\xC0\xAF", 0},
      {"overlong 3-byte", "\xE0\x80\xAF", 0}, {"surrogate", "\xED\xA0\x80", 0},
      {"stray continuation", "\x80", 0},   {"invalid byte", "\xFF", 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0}, {"cut off at the pause", "\xC3", 0},
  };
  for (const sequence_case& c : dropped) EXPECT_EQ(decode(c.bytes), std::vector<int>{}) << c.family;

  // A character cut off by another byte: the other byte still counts.
  EXPECT_EQ(decode("\xC3z"), std::vector<int>{'z'});
  EXPECT_EQ(decode("\xE2\x94\x1b[A"), std::vector<int>{up});
}

TEST(CodePage437, GlyphsOfEveryCode) {
  EXPECT_EQ(cp437_glyph(0), U' ');
  EXPECT_EQ(cp437_glyph(1), U'\u263A');
  EXPECT_EQ(cp437_glyph(3), U'\u2665');
  EXPECT_EQ(cp437_glyph(10), U'\u25D9');
  EXPECT_EQ(cp437_glyph(13), U'\u266A');
  EXPECT_EQ(cp437_glyph('A'), U'A');
  EXPECT_EQ(cp437_glyph(127), U'\u2302');
  EXPECT_EQ(cp437_glyph(0x82), U'\u00E9');
  EXPECT_EQ(cp437_glyph(0xDB), U'\u2588');
  EXPECT_EQ(cp437_glyph(0xFF), U'\u00A0');
  // Every code from 32 up has a glyph of its own that maps back to it.
  for (int c = 32; c < 256; ++c) {
    if (c == 127) continue;
    EXPECT_EQ(cp437_code(cp437_glyph(static_cast<uint8_t>(c))), c) << c;
  }
  for (int c = 1; c < 32; ++c) EXPECT_EQ(cp437_code(cp437_glyph(static_cast<uint8_t>(c))), -1) << c;
}

}  // namespace

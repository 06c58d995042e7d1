// Key reading, key waits and the speaker.
#include "headless.h"
#include "platform.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A machine whose keyboard hands out raw BIOS keystrokes, scan codes and all.
std::vector<uint16_t> keystrokes;
// The script and this index outlive a test, so a test that loads keystrokes must also set the
// index back to 0.
size_t next_keystroke = 0;
// Past the end of the script it records a failure and still returns a keystroke, Esc, instead of
// indexing beyond the vector.
uint16_t scripted_keystroke() {
  if (next_keystroke >= keystrokes.size()) {
    ADD_FAILURE() << "read past the keystroke script";
    return 0x011B;
  }
  return keystrokes[next_keystroke++];
}
const platform_machine raw_keyboard = {scripted_keystroke, nullptr, nullptr, nullptr};

// A non-zero low byte is the key code by itself. A zero low byte gives 256 plus the high byte:
// 0x3B00 becomes 0x100 + 0x3B = 0x13B.
TEST(ReadKey, CharacterOrTwoHundredFiftySixPlusScanCode) {
  const std::pair<uint16_t, int16_t> cases[] = {
      {0x1E61, 'a'},     {0x1C0D, 13},      {0x0E08, 8},       {0x011B, 27},      {0x2E03, 3},
      {0x3B00, 0x13B},   {0x4100, 0x141},   {0x4400, 0x144},   {0x4800, 0x148},   {0x4B00, 0x14B},
      {0x4D00, 0x14D},   {0x5000, 0x150},   {0x5200, 0x152},   {0x5300, 0x153},
      {0x0082, 0x82},    // a character typed on the numeric pad: scan code 0
      {0x00FF, 255},     // the highest character stays positive
      {0x0300, 0x103},   // Ctrl-@: character 0, so a scan code key
  };
  keystrokes.clear();
  for (auto [ks, code] : cases) keystrokes.push_back(ks);
  next_keystroke = 0;
  platform_start(&raw_keyboard);
  for (auto [ks, code] : cases) EXPECT_EQ(read_key(), code) << std::hex << ks;
}

class Keys : public ::testing::Test {
 protected:
  void SetUp() override { headless_start(); }
};

// The list of accepted keys ends with 0. Here 'a', 3, 27, F1 and 13 are read and lost, 'y' is
// returned and 'q' is left for the next reader.
TEST_F(Keys, KeyWaitDropsEveryKeyNotInItsList) {
  const int16_t save_keys[] = {'Y', 'y', 'N', 'n', key_f2, 0};
  headless_push_keys({'a', 3, 27, key_f1, 13, 'y', 'q'});
  EXPECT_EQ(key_wait(save_keys), 'y');
  EXPECT_EQ(headless_keys_left(), 1u) << "keys after the accepted one stay queued";
  EXPECT_EQ(read_key(), 'q');

  const int16_t prompt_keys[] = {key_enter, key_f2, key_esc, 0};
  headless_push_keys({3, 'x', key_f3, ' ', key_f2});
  EXPECT_EQ(key_wait(prompt_keys), key_f2);
  headless_push_keys({3, 27});
  EXPECT_EQ(key_wait(prompt_keys), 27);
  EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(Keys, CtrlCIsAnOrdinaryKey) {
  const int16_t with_ctrl_c[] = {3, 0};
  headless_push_keys({'a', 3});
  EXPECT_EQ(key_wait(with_ctrl_c), 3);
  headless_push_keys({3});
  EXPECT_EQ(read_key(), 3);
}

TEST_F(Keys, ToneProgramsTimerTwoAndRestoresTheControlPort) {
  // The divisors fit 1331000 / frequency, truncated: 1331000 / 440 = 3025. Frequency 0 has no
  // quotient and gets the largest 16-bit value.
  const std::pair<uint16_t, uint16_t> divisors[] = {{1000, 1331}, {440, 3025}, {0, 0xFFFF}};
  for (auto [frequency, divisor] : divisors) {
    // 0x4C has bits 0 and 1 clear, so tone_on must give 0x4C | 3 = 0x4F and tone_off must bring
    // back exactly 0x4C.
    port_out(0x61, 0x4C);
    int rings = speaker_rings();
    tone_on(frequency);
    EXPECT_EQ(timer_control(), 0xB6);
    EXPECT_EQ(timer_divisor(), divisor) << frequency;
    EXPECT_EQ(port_in(0x61), 0x4F) << "gate and speaker on, other bits kept";
    EXPECT_EQ(speaker_rings(), rings + 1);
    tone_off();
    EXPECT_EQ(port_in(0x61), 0x4C);
  }
}

TEST_F(Keys, BeepSoundsOnceAndEnds) {
  port_out(0x61, 0x20);
  beep();
  // An absolute count works only because the fixture starts the machine afresh for each test.
  EXPECT_EQ(speaker_rings(), 1);
  EXPECT_EQ(timer_divisor(), 1331);
  EXPECT_EQ(port_in(0x61), 0x20);
}

}  // namespace

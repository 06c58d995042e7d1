// Terminal bytes to PC keystrokes: a small state machine and its tables.
#include "key_decoder.h"

#include "cp437.h"

#include <array>
#include <string_view>

namespace {

constexpr uint8_t esc = 0x1B;

// Keystrokes of keys without a character: scan code in the high byte.
constexpr uint16_t extended(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }
constexpr uint16_t ks_f1 = extended(0x3B);
constexpr uint16_t ks_f11 = extended(0x85);
constexpr uint16_t ks_f12 = extended(0x86);
constexpr uint16_t ks_home = extended(0x47);
constexpr uint16_t ks_up = extended(0x48);
constexpr uint16_t ks_pgup = extended(0x49);
constexpr uint16_t ks_left = extended(0x4B);
constexpr uint16_t ks_right = extended(0x4D);
constexpr uint16_t ks_end = extended(0x4F);
constexpr uint16_t ks_down = extended(0x50);
constexpr uint16_t ks_pgdn = extended(0x51);
constexpr uint16_t ks_ins = extended(0x52);
constexpr uint16_t ks_del = extended(0x53);
constexpr uint16_t ks_back_tab = extended(0x0F);
constexpr uint16_t ks_esc = 0x011B;
constexpr uint16_t ks_enter = 0x1C0D;
constexpr uint16_t ks_backspace = 0x0E08;
constexpr uint16_t ks_tab = 0x0F09;

constexpr uint16_t function_key(int n) {  // F1 to F10, then F11 and F12
  return n <= 10 ? static_cast<uint16_t>(ks_f1 + ((n - 1) << 8)) : (n == 11 ? ks_f11 : ks_f12);
}

// The US keyboard's scan codes of the printable ASCII characters (shifted and
// unshifted share a key); Ctrl-letters take their letter's scan code.
constexpr std::array<uint8_t, 128> make_scan_codes() {
  std::array<uint8_t, 128> scan{};
  constexpr std::string_view rows[] = {"`1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
  constexpr std::string_view shifted[] = {"~!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"", "ZXCVBNM<>?"};
  constexpr uint8_t first_scan[] = {0x29, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r) {
    for (size_t i = 0; i < rows[r].size(); ++i) {
      // The digit row starts with ` at 0x29, then 1 at 0x02.
      uint8_t s = r == 0 ? (i == 0 ? 0x29 : static_cast<uint8_t>(0x01 + i)) : static_cast<uint8_t>(first_scan[r] + i);
      scan[static_cast<uint8_t>(rows[r][i])] = s;
      scan[static_cast<uint8_t>(shifted[r][i])] = s;
    }
  }
  scan['\\'] = scan['|'] = 0x2B;
  scan[' '] = 0x39;
  return scan;
}
constexpr std::array<uint8_t, 128> scan_codes = make_scan_codes();

constexpr uint16_t with_scan(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// The keystroke of a byte that stands for a key on its own.
uint16_t single_byte_key(uint8_t b) {
  switch (b) {
    case 0: return extended(0x03);  // Ctrl-@
    case 8: case 127: return ks_backspace;
    case 9: return ks_tab;
    case 10: case 13: return ks_enter;
    case esc: return ks_esc;
    case 0x1C: return key_decoder_power_switch;
    case 0x1D: return with_scan(0x1B, b);  // Ctrl-]
    case 0x1E: return with_scan(0x07, b);  // Ctrl-^
    case 0x1F: return with_scan(0x0C, b);  // Ctrl-_
    default: break;
  }
  if (b >= 1 && b <= 26) return with_scan(scan_codes['a' + b - 1], b);
  return with_scan(scan_codes[b], b);
}

// ESC [ n ~ forms: Home, Ins, Del, End, PgUp, PgDn (1 to 8, with rxvt's 7 and
// 8), F1 to F12.
uint16_t tilde_key(int n) {
  switch (n) {
    case 1: case 7: return ks_home;
    case 2: return ks_ins;
    case 3: return ks_del;
    case 4: case 8: return ks_end;
    case 5: return ks_pgup;
    case 6: return ks_pgdn;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    case 23: return ks_f11;
    case 24: return ks_f12;
    default: return 0;
  }
}

// Final letters shared by the CSI and SS3 forms.
uint16_t letter_key(uint8_t final) {
  switch (final) {
    case 'A': return ks_up;
    case 'B': return ks_down;
    case 'C': return ks_right;
    case 'D': return ks_left;
    case 'H': return ks_home;
    case 'F': return ks_end;
    case 'P': case 'Q': case 'R': case 'S': return function_key(final - 'P' + 1);
    default: return 0;
  }
}

// The application keypad's SS3 forms: Enter, = * + , - . / and the digits.
uint16_t keypad_key(uint8_t final) {
  if (final == 'M') return ks_enter;
  if (final == 'X') return single_byte_key('=');
  if (final >= 'j' && final <= 'y') return single_byte_key(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));
  return 0;
}

// A complete CSI sequence ESC [ params final; 0 when it means nothing here.
uint16_t csi_key(const uint8_t* params, int length, uint8_t final) {
  int first = -1;  // the first parameter, -1 when absent
  int i = 0;
  if (length > 0 && params[0] >= '<' && params[0] <= '?') return 0;  // private forms
  while (i < length && params[i] >= '0' && params[i] <= '9') {
    first = (first < 0 ? 0 : first) * 10 + (params[i] - '0');
    if (first > 999) return 0;
    ++i;
  }
  for (; i < length; ++i)  // the rest may only be modifiers: ;digits
    if (params[i] != ';' && (params[i] < '0' || params[i] > '9')) return 0;
  if (final == '~') return first < 0 ? 0 : tilde_key(first);
  if (final == 'Z') return first <= 1 ? ks_back_tab : 0;
  if (first > 1) return 0;
  return letter_key(final);
}

// A complete SS3 sequence ESC O [modifiers] final.
uint16_t ss3_key(uint8_t final) {
  uint16_t k = letter_key(final);
  return k != 0 ? k : keypad_key(final);
}

// The linux console's F1 to F5: ESC [ [ A to E.
uint16_t linux_key(uint8_t final) { return final >= 'A' && final <= 'E' ? function_key(final - 'A' + 1) : 0; }

// A complete UTF-8 character, checked for the forms the standard forbids.
int utf8_key(const uint8_t* bytes, int length) {
  char32_t cp = bytes[0] & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (int i = 1; i < length; ++i) cp = (cp << 6) | (bytes[i] & 0x3F);
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  int code = cp437_code(cp);
  return code >= 128 ? code : -1;
}

struct output {
  uint16_t* out;
  int n = 0;
  void put(uint16_t k) {
    if (k != 0 && n < key_decoder_max_out) out[n++] = k;
  }
};

void reset(key_decoder& d) {
  d.count = 0;
  d.utf8_needed = 0;
}

bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// A byte with nothing pending.
void feed_idle(key_decoder& d, uint8_t b, output& o) {
  if (b == esc) {
    d.pending[0] = b;
    d.count = 1;
  } else if (b >= 0xC2 && b <= 0xF4) {
    d.pending[0] = b;
    d.count = 1;
    d.utf8_needed = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  } else if (b < 0x80) {
    o.put(single_byte_key(b));
  }
  // Other bytes of 0x80 and up cannot start a character: dropped.
}

void feed_utf8(key_decoder& d, uint8_t b, output& o) {
  bool continuation = b >= 0x80 && b <= 0xBF;
  if (!continuation) {
    reset(d);
    feed_idle(d, b, o);
    return;
  }
  d.pending[d.count++] = b;
  if (--d.utf8_needed > 0) return;
  int code = utf8_key(d.pending, d.count);
  reset(d);
  if (code >= 0) o.put(static_cast<uint16_t>(code));
}

void feed_escape(key_decoder& d, uint8_t b, output& o) {
  if (d.count == 1) {
    if (b == '[' || b == 'O') {
      d.pending[d.count++] = b;
    } else if (b == esc) {
      o.put(ks_esc);  // the first Esc was a key; the second may start a sequence
    } else {
      o.put(ks_esc);
      reset(d);
      feed_idle(d, b, o);
    }
    return;
  }
  if (b < 0x20 || b >= 0x7F) {  // a sequence never holds these: it was cut off
    reset(d);
    feed_idle(d, b, o);
    return;
  }
  bool csi = d.pending[1] == '[';
  if (csi && d.count == 2 && b == '[') {  // the linux console's ESC [ [
    d.pending[d.count++] = b;
    return;
  }
  bool linux_form = csi && d.count >= 3 && d.pending[2] == '[';
  if (linux_form || is_final(b)) {
    uint16_t k = linux_form ? (d.count == 3 ? linux_key(b) : 0)
                 : csi      ? csi_key(d.pending + 2, d.count - 2, b)
                            : ss3_key(b);
    reset(d);
    o.put(k);
    return;
  }
  if (d.count == key_decoder_max_pending) {
    reset(d);
    d.discarding = true;
    return;
  }
  d.pending[d.count++] = b;
}

}  // namespace

int key_decoder_feed(key_decoder& d, uint8_t byte, uint16_t out[key_decoder_max_out]) {
  output o{out};
  if (d.discarding) {
    if (byte >= 0x20 && byte < 0x7F && !is_final(byte)) return 0;
    d.discarding = false;
    if (is_final(byte)) return 0;
  }
  if (d.count == 0)
    feed_idle(d, byte, o);
  else if (d.pending[0] == esc)
    feed_escape(d, byte, o);
  else
    feed_utf8(d, byte, o);
  return o.n;
}

int key_decoder_pause(key_decoder& d, uint16_t out[key_decoder_max_out]) {
  output o{out};
  d.discarding = false;
  if (d.count >= 1 && d.pending[0] == esc && d.count <= 2) {
    o.put(ks_esc);
    if (d.count == 2) o.put(single_byte_key(d.pending[1]));
  }
  reset(d);
  return o.n;
}

bool key_decoder_waiting(const key_decoder& d) { return d.count > 0 || d.discarding; }

int key_decoder_pause_setting(const char* value) {
  if (value == nullptr || *value == '\0') return key_decoder_default_pause_ms;
  int ms = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return key_decoder_default_pause_ms;
    ms = ms * 10 + (*p - '0');
    if (ms > key_decoder_max_pause_ms) return key_decoder_default_pause_ms;
  }
  return ms;
}

void key_decoder_reset(key_decoder& d) {
  reset(d);
  d.discarding = false;
}

void key_decoder_arrived(key_decoder& d, long now_ms) { d.last_byte_ms = now_ms; }

long key_decoder_time_left(const key_decoder& d, long now_ms) {
  if (!key_decoder_waiting(d)) return -1;
  long left = d.pause_ms - (now_ms - d.last_byte_ms);
  return left < 0 ? 0 : left;
}

int key_decoder_timeout(key_decoder& d, long now_ms, uint16_t out[key_decoder_max_out]) {
  if (key_decoder_time_left(d, now_ms) != 0) return 0;
  return key_decoder_pause(d, out);
}

// What text holds that is not words: URLs, e-mail addresses, host names
// and file paths, recognised at a token's start and skipped whole.
#include "text_internal.h"

#include <array>
#include <cstdint>

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_label_char(char c) { return is_ascii_letter(c) || is_digit(c) || c == '-'; }
bool is_local_char(char c) { return is_label_char(c) || c == '.' || c == '_' || c == '%' || c == '+'; }

// Where a URL or path ends: at a blank, a control byte, a quotation mark or
// angle bracket, or a byte from 0x80 up (typographic quotes and dashes close
// them in running text).
bool ends_address(char c) {
  const auto u = static_cast<uint8_t>(c);
  return u <= ' ' || u >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`';
}

size_t address_end(std::string_view text, size_t at, size_t end) {
  while (at < end && !ends_address(text[at])) ++at;
  return at;
}

// Top-level domains common in running text. Only lower-case ones count, so
// that a missing blank after a full stop (end.It) is not taken for a host.
constexpr std::array<std::string_view, 46> top_level_domains = {
    "com", "org", "net", "edu", "gov", "mil", "int", "info", "biz", "io", "ai", "app",
    "dev",  "co",  "me",  "tv",  "uk",  "us",  "de",  "fr",  "nl", "es", "it", "ca",
    "au",  "jp",  "cn",  "ru",  "ch",  "se",  "no",  "be",  "at", "dk", "fi", "pl",
    "cz",  "br",  "in",  "eu",  "nz",  "ie",  "za",  "mx",  "kr", "ly"};

bool is_top_level_domain(std::string_view label) {
  for (std::string_view d : top_level_domains)
    if (d == label) return true;
  return false;
}

bool starts_with(std::string_view text, size_t at, size_t end, std::string_view prefix) {
  return end - at >= prefix.size() && text.substr(at, prefix.size()) == prefix;
}

// scheme://... (a scheme of 2 to 16 letters, digits, + . -) or mailto:
size_t url_length(std::string_view text, size_t at, size_t end) {
  if (starts_with(text, at, end, "mailto:") || starts_with(text, at, end, "www."))
    return address_end(text, at, end) - at;
  size_t i = at;
  while (i < end && i - at < 16 && (is_label_char(text[i]) || text[i] == '+' || text[i] == '.')) ++i;
  if (i - at < 2 || !starts_with(text, i, end, "://")) return 0;
  return address_end(text, at, end) - at;
}

// Dot-joined labels from at: the end of the last label, and how many.
size_t labels_end(std::string_view text, size_t at, size_t end, int& labels, size_t& last_label) {
  labels = 0;
  size_t i = at;
  for (;;) {
    size_t start = i;
    while (i < end && is_label_char(text[i])) ++i;
    if (i == start) return start > at ? start - 1 : at;  // the dot before was not joining
    ++labels;
    last_label = start;
    if (i + 1 < end && text[i] == '.' && is_label_char(text[i + 1])) {
      ++i;
      continue;
    }
    return i;
  }
}

size_t email_length(std::string_view text, size_t at, size_t end) {
  size_t i = at;
  while (i < end && is_local_char(text[i])) ++i;
  if (i == at || i >= end || text[i] != '@') return 0;
  int labels = 0;
  size_t last = 0;
  size_t host_end = labels_end(text, i + 1, end, labels, last);
  return labels >= 2 ? host_end - at : 0;
}

size_t host_length(std::string_view text, size_t at, size_t end) {
  int labels = 0;
  size_t last = 0;
  size_t i = labels_end(text, at, end, labels, last);
  if (labels < 2) return 0;
  if (i < end && text[i] == '/') return address_end(text, at, end) - at;
  if (!is_top_level_domain(text.substr(last, i - last))) return 0;
  // A host name is followed by the end of its token, not by more of a word.
  if (i < end && (is_ascii_letter(text[i]) || is_digit(text[i]) || text[i] == '_' || text[i] == '@')) return 0;
  return i - at;
}

// /usr/bin, ~/notes, ~user/x, ./configure, ../x, C:\Windows.
size_t path_length(std::string_view text, size_t at, size_t end) {
  size_t i = at;
  if (text[i] == '~') {
    ++i;
    while (i < end && (is_label_char(text[i]) || text[i] == '_' || text[i] == '.')) ++i;
    if (i >= end || text[i] != '/') return 0;
  } else if (text[i] == '.') {
    if (starts_with(text, i, end, "../")) i += 2;
    else if (starts_with(text, i, end, "./")) i += 1;
    else return 0;
  } else if (is_ascii_letter(text[i]) && starts_with(text, i + 1, end, ":\\")) {
    i += 2;
  } else if (text[i] != '/') {
    return 0;
  }
  // The separator must lead on to a name.
  if (i + 1 >= end || ends_address(text[i + 1]) || text[i + 1] == '/' || text[i + 1] == '\\') return 0;
  return address_end(text, at, end) - at;
}

}  // namespace

size_t skipped_token_length(std::string_view text, size_t at, size_t end) {
  if (at >= end) return 0;
  for (auto recognise : {url_length, email_length, host_length, path_length})
    if (size_t n = recognise(text, at, end)) return n;
  return 0;
}

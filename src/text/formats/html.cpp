// html mode (also XML, XHTML and SVG) and the html rules markdown reuses:
// tags with their attributes passed over except the human-readable values,
// comments, declarations, instructions, script and style passed over, CDATA
// checked as it stands, entities passed over and read as their characters;
// the content of the elements that hold code (pre, code, kbd, samp, tt,
// var) is passed over as script's is.
#include "formats_internal.h"

#include <array>
#include <cstring>

namespace {

constexpr size_t npos = std::string_view::npos;

// The named entities from U+00A0 to U+00FF, in code point order.
constexpr std::array<std::string_view, 96> latin1_entities = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

struct named_entity {
  std::string_view name;
  char32_t code_point;
};

// The others that documents use: markup's own characters, typography,
// the letters of Latin Extended-A that HTML names.
constexpr std::array<named_entity, 44> other_entities = {{
    {"amp", '&'},       {"lt", '<'},         {"gt", '>'},         {"quot", '"'},      {"apos", '\''},
    {"OElig", 0x152},   {"oelig", 0x153},    {"Scaron", 0x160},   {"scaron", 0x161},  {"Yuml", 0x178},
    {"fnof", 0x192},    {"circ", 0x2C6},     {"tilde", 0x2DC},    {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"zwnj", 0x200C},    {"zwj", 0x200D},     {"ndash", 0x2013},  {"mdash", 0x2014},
    {"lsquo", 0x2018},  {"rsquo", 0x2019},   {"sbquo", 0x201A},   {"ldquo", 0x201C},  {"rdquo", 0x201D},
    {"bdquo", 0x201E},  {"dagger", 0x2020},  {"Dagger", 0x2021},  {"bull", 0x2022},   {"hellip", 0x2026},
    {"permil", 0x2030}, {"prime", 0x2032},   {"Prime", 0x2033},   {"lsaquo", 0x2039}, {"rsaquo", 0x203A},
    {"euro", 0x20AC},   {"trade", 0x2122},   {"larr", 0x2190},    {"rarr", 0x2192},   {"uarr", 0x2191},
    {"darr", 0x2193},   {"harr", 0x2194},    {"minus", 0x2212},   {"copysr", 0x2117},
}};

char32_t entity_code_point(std::string_view name) {
  for (size_t k = 0; k < latin1_entities.size(); ++k)
    if (latin1_entities[k] == name) return static_cast<char32_t>(0xA0 + k);
  for (const named_entity& e : other_entities)
    if (e.name == name) return e.code_point;
  return 0;
}

bool is_name_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == ':' || c == '_' || c == '.'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && starts_with_nocase(a, 0, b);
}

// Position of the first match of word at or after from, ignoring case.
size_t find_nocase(std::string_view s, size_t from, std::string_view word) {
  for (size_t k = from; k + word.size() <= s.size(); ++k)
    if (starts_with_nocase(s, k, word)) return k;
  return npos;
}

struct attribute {
  std::string_view name;
  size_t value_start = 0;
  size_t value_end = 0;
  bool has_value = false;
};
constexpr size_t max_attributes = 32;

// One tag parsed: its name, its attributes, where it ends.
struct parsed_tag {
  std::string_view name;
  bool closing = false;
  bool self_closing = false;
  std::array<attribute, max_attributes> attributes{};
  size_t attribute_count = 0;
  size_t end = npos;  // after its '>'; npos when the chunk ends first
  char open_quote = 0;  // the quote left open at the chunk's end
};

// The tag at s[i] == '<' with a name after it (or '/' and a name).
parsed_tag parse_tag(std::string_view s, size_t i) {
  parsed_tag t;
  size_t p = i + 1;
  if (p < s.size() && s[p] == '/') t.closing = true, ++p;
  size_t name_start = p;
  while (p < s.size() && is_name_char(s[p])) ++p;
  t.name = s.substr(name_start, p - name_start);
  while (p < s.size()) {
    char c = s[p];
    if (is_space(c)) {
      ++p;
    } else if (c == '>') {
      t.end = p + 1;
      return t;
    } else if (c == '/' && p + 1 < s.size() && s[p + 1] == '>') {
      t.self_closing = true;
      t.end = p + 2;
      return t;
    } else {
      attribute a;
      size_t n = p;
      while (p < s.size() && !is_space(s[p]) && s[p] != '=' && s[p] != '>' && !(s[p] == '/' && p + 1 < s.size() && s[p + 1] == '>')) ++p;
      if (p == n) ++p;  // a stray '=' or '/'
      a.name = s.substr(n, p - n);
      size_t q = p;
      while (q < s.size() && is_space(s[q])) ++q;
      if (q < s.size() && s[q] == '=') {
        ++q;
        while (q < s.size() && is_space(s[q])) ++q;
        if (q < s.size() && (s[q] == '"' || s[q] == '\'')) {
          char quote = s[q];
          size_t close = s.find(quote, q + 1);
          if (close == npos) {
            t.open_quote = quote;
            return t;
          }
          a.value_start = q + 1, a.value_end = close, a.has_value = true;
          p = close + 1;
        } else {
          size_t v = q;
          while (q < s.size() && !is_space(s[q]) && s[q] != '>') ++q;
          a.value_start = v, a.value_end = q, a.has_value = true;
          p = q;
        }
      }
      if (t.attribute_count < max_attributes) t.attributes[t.attribute_count++] = a;
    }
  }
  return t;
}

std::string_view attribute_value(std::string_view s, const parsed_tag& t, std::string_view name) {
  for (size_t k = 0; k < t.attribute_count; ++k)
    if (t.attributes[k].has_value && equal_nocase(t.attributes[k].name, name))
      return s.substr(t.attributes[k].value_start, t.attributes[k].value_end - t.attributes[k].value_start);
  return {};
}

// The attributes people read: alternative texts, tooltips, placeholders,
// accessible labels, and the label of a button.
bool is_readable(std::string_view s, const parsed_tag& t, const attribute& a) {
  for (std::string_view n : {"alt", "title", "placeholder", "aria-label"})
    if (equal_nocase(a.name, n)) return true;
  if (!equal_nocase(a.name, "value")) return false;
  if (equal_nocase(t.name, "button")) return true;
  if (!equal_nocase(t.name, "input")) return false;
  std::string_view type = attribute_value(s, t, "type");
  return equal_nocase(type, "button") || equal_nocase(type, "submit") || equal_nocase(type, "reset");
}

// The elements whose content is not prose: scripts, styles and code.
bool passes_content_over(std::string_view name) {
  for (std::string_view n : {"script", "style", "pre", "code", "kbd", "samp", "tt", "var"})
    if (equal_nocase(name, n)) return true;
  return false;
}

// Where markup that ends in close ends, from from: after close, or npos.
size_t after(std::string_view s, size_t from, std::string_view close) {
  size_t k = s.find(close, from);
  return k == npos ? npos : k + close.size();
}

// The end of a tag continued from an earlier chunk: after its '>' outside
// quotes, or npos; quote carries the open quote on.
size_t continued_tag_end(std::string_view s, size_t from, char& quote) {
  for (size_t k = from; k < s.size(); ++k) {
    char c = s[k];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return k + 1;
    }
  }
  return npos;
}

// Open markup at the chunk's end: carried on, or (last) unclosed.
size_t left_open(const scan_input& in, html_scan_state& state, html_within within, bool* unclosed) {
  if (in.last) {
    state = html_scan_state{};
    *unclosed = true;
  } else {
    state.within = within;
  }
  return in.s.size();
}

}  // namespace

size_t html_entity_at(std::string_view s, size_t i, char32_t* code_point) {
  size_t p = i + 1;
  constexpr size_t longest = 32;
  if (p < s.size() && s[p] == '#') {
    ++p;
    bool hex = p < s.size() && (s[p] == 'x' || s[p] == 'X');
    if (hex) ++p;
    size_t digits = p;
    uint32_t value = 0;
    while (p < s.size() && p - digits < 8) {
      char c = s[p];
      int d = is_ascii_digit(c) ? c - '0' : hex && lower_ascii(c) >= 'a' && lower_ascii(c) <= 'f' ? lower_ascii(c) - 'a' + 10 : -1;
      if (d < 0) break;
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      ++p;
    }
    if (p == digits || p >= s.size() || s[p] != ';') return 0;
    *code_point = value == 0 || value > 0x10FFFF ? 0xFFFD : value;
    return p + 1 - i;
  }
  size_t name = p;
  while (p < s.size() && p - name < longest && (is_ascii_letter(s[p]) || is_ascii_digit(s[p]))) ++p;
  if (p == name || p >= s.size() || s[p] != ';' || !is_ascii_letter(s[name])) return 0;
  *code_point = entity_code_point(s.substr(name, p - name));
  return p + 1 - i;
}

void html_check_text(const scan_input& in, size_t from, size_t to, range_sink& sink) {
  size_t run = from;
  for (size_t k = from; k < to; ++k) {
    if (in.s[k] != '&') continue;
    char32_t cp = 0;
    size_t n = html_entity_at(in.s.substr(0, to), k, &cp);
    if (n == 0) continue;
    sink.check(run, k);
    sink.entity(k, k + n, cp);
    k += n - 1;
    run = k + 1;
  }
  sink.check(run, to);
}

size_t html_markup(const scan_input& in, size_t i, html_scan_state& state, range_sink& sink, bool* unclosed) {
  std::string_view s = in.s;
  if (s.compare(i, 4, "<!--") == 0) {
    size_t end = after(s, i + 4, "-->");
    return end != npos ? end : left_open(in, state, html_within::comment, unclosed);
  }
  if (s.compare(i, 9, "<![CDATA[") == 0) {
    size_t close = s.find("]]>", i + 9);
    if (close != npos) {
      sink.check(i + 9, close);
      return close + 3;
    }
    if (in.last) return left_open(in, state, html_within::cdata, unclosed);
    sink.check(i + 9, s.size());
    state.within = html_within::cdata;
    return s.size();
  }
  if (s.compare(i, 2, "<!") == 0) {
    size_t end = after(s, i + 2, ">");
    return end != npos ? end : left_open(in, state, html_within::declaration, unclosed);
  }
  if (s.compare(i, 2, "<?") == 0) {
    size_t end = after(s, i + 2, "?>");
    return end != npos ? end : left_open(in, state, html_within::instruction, unclosed);
  }
  size_t n = i + 1;
  if (n < s.size() && s[n] == '/') ++n;
  if (n >= s.size() || !is_ascii_letter(s[n])) return i;

  parsed_tag t = parse_tag(s, i);
  if (t.end == npos) {
    state.quote = t.open_quote;
    return left_open(in, state, html_within::tag, unclosed);
  }
  for (size_t k = 0; k < t.attribute_count; ++k) {
    const attribute& a = t.attributes[k];
    if (a.has_value && is_readable(s, t, a)) html_check_text(in, a.value_start, a.value_end, sink);
  }
  bool raw = !t.closing && !t.self_closing && passes_content_over(t.name);
  if (!raw) return t.end;
  char closing[10] = "</";
  std::memcpy(closing + 2, t.name.data(), t.name.size());
  size_t close = find_nocase(s, t.end, std::string_view(closing, t.name.size() + 2));
  if (close != npos) return close;
  if (in.last) return left_open(in, state, html_within::raw, unclosed);
  state.within = html_within::raw;
  std::memcpy(state.raw_name, t.name.data(), t.name.size());
  state.raw_name[t.name.size()] = '\0';
  return s.size();
}

size_t html_continue(const scan_input& in, size_t i, html_scan_state& state, range_sink& sink, bool* unclosed) {
  std::string_view s = in.s;
  size_t end = npos;
  switch (state.within) {
    case html_within::text: return i;
    case html_within::comment: end = after(s, i, "-->"); break;
    case html_within::declaration: end = after(s, i, ">"); break;
    case html_within::instruction: end = after(s, i, "?>"); break;
    case html_within::tag: end = continued_tag_end(s, i, state.quote); break;
    case html_within::cdata: {
      size_t close = s.find("]]>", i);
      if (close != npos || !in.last) sink.check(i, close == npos ? s.size() : close);
      end = close == npos ? npos : close + 3;
      break;
    }
    case html_within::raw: {
      char closing[10] = "</";
      size_t length = strnlen(state.raw_name, sizeof state.raw_name - 1);
      std::memcpy(closing + 2, state.raw_name, length);
      end = find_nocase(s, i, std::string_view(closing, length + 2));
      if (end != npos) {
        state = html_scan_state{};
        return end;  // the end tag is read as a tag
      }
      break;
    }
  }
  if (end != npos) {
    state = html_scan_state{};
    return end;
  }
  if (in.last) {
    state = html_scan_state{};
    *unclosed = true;
  }
  return s.size();
}

void scan_html(format_state& st, const scan_input& in, range_sink& sink) {
  std::string_view s = in.s;
  html_scan_state& h = st.html;
  bool unclosed = false;
  size_t i = html_continue(in, 0, h, sink, &unclosed);
  if (unclosed) {
    st.rest_is_text = true;
    return sink.check(0, s.size());
  }
  while (i < s.size()) {
    size_t lt = s.find('<', i);
    if (lt == npos) {
      html_check_text(in, i, s.size(), sink);
      return;
    }
    html_check_text(in, i, lt, sink);
    const size_t checked_before = sink.out.checked.size();
    const size_t entities_before = sink.out.entities.size();
    size_t next = html_markup(in, lt, h, sink, &unclosed);
    if (unclosed) {
      // The text from the opening on, the readable attributes of an
      // unclosed <script alt=...> among it, is checked once, as text.
      sink.out.checked.resize(checked_before);
      sink.out.entities.resize(entities_before);
      st.rest_is_text = true;
      return sink.check(lt, s.size());
    }
    if (next == lt) {
      sink.check(lt, lt + 1);
      next = lt + 1;
    }
    i = next;
  }
}

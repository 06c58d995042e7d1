// tex mode (TeX, LaTeX, BibTeX): commands and their [options], math ($...$,
// $$...$$, \(...\), \[...\], the equation environments), verbatim text
// (\verb|...|, the verbatim and listing environments), typewriter text
// (\texttt{...}, {\tt ...}, and the arguments of the text's own macros that
// set theirs in typewriter type, such as a \kbd{C-x} of keys), dimensions
// (10pt, 1 fil), comments and the arguments of the commands that take names
// (\ref, \cite, \label, \begin, \end, \usepackage, \input file, ...) are
// passed over; the rest, braced arguments of other commands and the bodies
// of definitions included, is checked.
#include "formats_internal.h"

#include "text.h"
#include "words.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t npos = std::string_view::npos;

// The commands whose first braced argument names something (a label, a key,
// a file, an environment, a length, a colour) rather than holding text.
constexpr std::array<std::string_view, 54> name_commands = {
    "ref",         "eqref",        "pageref",       "autoref",     "cref",         "Cref",         "vref",
    "cite",        "citep",        "citet",         "citeauthor",  "citeyear",     "nocite",       "parencite",
    "textcite",    "label",        "begin",         "end",         "input",        "include",      "includeonly",
    "includegraphics", "usepackage", "RequirePackage", "documentclass", "bibliography", "bibliographystyle",
    "addbibresource", "url",       "href",          "pagestyle",   "thispagestyle", "newcommand",  "renewcommand",
    "providecommand", "newenvironment", "setlength", "color",      "textcolor",    "hypersetup",
    "geometry",    "hyphenation",  "definecolor",   "lstset",      "tikzset",      "usetikzlibrary", "bibitem",
    "renewenvironment", "newtheorem", "setcounter", "addtocounter", "newcounter",  "newlength",     "settowidth"};

constexpr std::array<std::string_view, 16> math_environments = {
    "equation", "equation*", "align",     "align*",    "gather",  "gather*",     "multline", "multline*",
    "eqnarray", "eqnarray*", "displaymath", "math",    "flalign", "flalign*",    "alignat",  "alignat*"};

constexpr std::array<std::string_view, 12> verbatim_environments = {
    "verbatim",  "verbatim*", "lstlisting", "minted",       "Verbatim",      "Verbatim*",
    "BVerbatim", "LVerbatim", "comment",    "filecontents", "filecontents*", "spverbatim"};

template <size_t n>
bool is_one_of(const std::array<std::string_view, n>& names, std::string_view name) {
  for (std::string_view k : names)
    if (k == name) return true;
  return false;
}

// The environment named by {name} at s[p] (spaces before it allowed): the
// name, with *after set past the closing brace; empty when there is none
// on this line.
std::string_view environment_at(std::string_view s, size_t p, size_t* after) {
  while (p < s.size() && is_blank(s[p])) ++p;
  if (p >= s.size() || s[p] != '{') return {};
  size_t close = s.find('}', p + 1);
  size_t line = line_end_at(s, p);
  if (close == npos || close > line || close - p - 1 >= sizeof(tex_scan_state{}.environment)) return {};
  *after = close + 1;
  return s.substr(p + 1, close - p - 1);
}

// Where the math or verbatim text that st.within names closes, from p: the
// position after the closing, or npos when the chunk ends first.
size_t closing_after(const tex_scan_state& st, std::string_view s, size_t p) {
  std::string_view environment(st.environment, strnlen(st.environment, sizeof st.environment));
  for (size_t k = p; k < s.size(); ++k) {
    char c = s[k];
    if (st.within == tex_within::verbatim) {
      if (c == '\\' && s.compare(k, 5, "\\end{") == 0 && s.compare(k + 5, environment.size(), environment) == 0 &&
          k + 5 + environment.size() < s.size() && s[k + 5 + environment.size()] == '}')
        return k + 6 + environment.size();
      continue;
    }
    if (c == '%') {  // a comment inside math
      k = line_end_at(s, k);
      continue;
    }
    if (c == '\\') {
      if (k + 1 >= s.size()) return npos;
      char d = s[k + 1];
      if (st.within == tex_within::paren && d == ')') return k + 2;
      if (st.within == tex_within::bracket && d == ']') return k + 2;
      if (st.within == tex_within::environment && s.compare(k, 5, "\\end{") == 0 &&
          s.compare(k + 5, environment.size(), environment) == 0 && k + 5 + environment.size() < s.size() &&
          s[k + 5 + environment.size()] == '}')
        return k + 6 + environment.size();
      ++k;  // \$ and the like
      continue;
    }
    if (c == '$') {
      if (st.within == tex_within::dollar) return k + 1;
      if (st.within == tex_within::double_dollar && k + 1 < s.size() && s[k + 1] == '$') return k + 2;
    }
  }
  return npos;
}

// The units a TeX dimension or glue is measured in (10pt, 1 fil, .5em).
constexpr std::array<std::string_view, 17> units = {"pt", "pc", "in", "bp", "cm",  "mm",   "dd",   "cc",   "sp",
                                                    "em", "ex", "mu", "px", "fil", "fill", "filll", "true"};

// The macros every text has: typewriter type by argument or by switch.
constexpr std::array<tex_macro, 3> builtin_macros = {{
    {"texttt", 1, 1u << 1, 0, false},
    {"tt", 0, 0, 0, true},
    {"ttfamily", 0, 0, 0, true},
}};

std::string_view macro_name(const tex_macro& m) { return {m.name, strnlen(m.name, sizeof m.name)}; }

// The macro name stands for in t (the text's own definitions first), or null.
const tex_macro* find_macro(const tex_scan_state& t, std::string_view name) {
  for (size_t k = t.macro_count; k-- > 0;)
    if (macro_name(t.macros[k]) == name) return &t.macros[k];
  for (const tex_macro& m : builtin_macros)
    if (macro_name(m) == name) return &m;
  return nullptr;
}

// Keeps m as the text's definition of its name. A macro that changes nothing
// the scan looks at is kept only to replace an earlier meaning of its name.
void learn_macro(tex_scan_state& t, tex_macro m) {
  if (m.brace_delimited) {
    // \def\kbd#{\bgroup\tt\let\next= }: the group after \kbd is set in
    // typewriter type, as one argument would be.
    bool typewriter = m.typewriter_switch;
    m.group_change = 0;
    m.typewriter_switch = m.brace_delimited = false;
    m.params = typewriter ? 1 : 0;
    m.typewriter_args = typewriter ? 1u << 1 : 0;
  }
  bool matters = m.typewriter_args != 0 || m.typewriter_switch || m.group_change != 0;
  for (size_t k = 0; k < t.macro_count; ++k)
    if (macro_name(t.macros[k]) == macro_name(m)) {
      t.macros[k] = m;
      return;
    }
  if (matters && t.macro_count < std::size(t.macros)) t.macros[t.macro_count++] = m;
}

// A command name's effect on the group depth: \begingroup and \bgroup open
// a group, \endgroup and \egroup close one, and a macro holding them does
// what they do.
int group_change_of(const tex_scan_state& t, std::string_view name) {
  if (name == "begingroup" || name == "bgroup") return 1;
  if (name == "endgroup" || name == "egroup") return -1;
  const tex_macro* m = find_macro(t, name);
  return m ? m->group_change : 0;
}

// The name of a control sequence at s[p] == '\\': a run of letters, or the
// one character after the backslash. Empty at the chunk's end.
std::string_view control_name(std::string_view s, size_t p) {
  size_t q = p + 1;
  while (q < s.size() && is_ascii_letter(s[q])) ++q;
  if (q == p + 1 && q < s.size() && s[q] != '\n') ++q;
  return s.substr(p + 1, q - p - 1);
}

// Where typewriter text that began in t's group (t.typewriter_depth) ends,
// from p: the position after the brace or command that closes the group,
// or npos when the chunk ends first. t's group depth follows the text, and
// a parameter (#2) met inside while a definition's body is read is marked
// as one that macro sets in typewriter type.
size_t typewriter_end(tex_scan_state& t, std::string_view s, size_t p) {
  for (size_t k = p; k < s.size(); ++k) {
    char c = s[k];
    if (c == '%') {
      k = line_end_at(s, k);
    } else if (c == '\\') {
      std::string_view name = control_name(s, k);
      if (name == "verb" && k + 5 < s.size()) {
        size_t line = line_end_at(s, k);
        size_t close = s.find(s[k + 5], k + 6);
        k = close != npos && close < line ? close : line;
        continue;
      }
      k += name.size();
      t.group_depth += group_change_of(t, name);
      if (t.group_depth < t.typewriter_depth) return k + 1;
    } else if (c == '{') {
      ++t.group_depth;
    } else if (c == '}') {
      if (--t.group_depth < t.typewriter_depth) return k + 1;
    } else if (c == '#' && t.definition_depth > 0 && k + 1 < s.size() && s[k + 1] >= '1' && s[k + 1] <= '9') {
      t.defining.typewriter_args = static_cast<uint16_t>(t.defining.typewriter_args | 1u << (s[k + 1] - '0'));
    }
  }
  return npos;
}

// A definition at s[p] == '\\' whose command is name (\def and its kin,
// \newcommand and its kin) and whose body opens on this line: the position
// after the body's '{', with *m holding the macro's name and parameter
// count; npos when there is none to read.
size_t definition_at(std::string_view s, size_t p, std::string_view name, tex_macro* m) {
  bool plain = name == "def" || name == "gdef" || name == "edef" || name == "xdef";
  bool latex = name == "newcommand" || name == "renewcommand" || name == "providecommand";
  if (!plain && !latex) return npos;
  size_t line = line_end_at(s, p);
  size_t q = p + 1 + name.size();
  const auto blanks = [&] {
    while (q < line && is_blank(s[q])) ++q;
  };
  blanks();
  bool braced = false;
  if (latex) {
    if (q < line && s[q] == '*') ++q;
    blanks();
    if (q < line && s[q] == '{') {
      braced = true;
      ++q;
    }
  }
  if (q >= line || s[q] != '\\') return npos;
  std::string_view defined = control_name(s, q);
  if (defined.empty() || defined.size() >= sizeof m->name) return npos;
  *m = tex_macro{};
  std::memcpy(m->name, defined.data(), defined.size());
  q += 1 + defined.size();
  if (braced) {
    blanks();
    if (q >= line || s[q] != '}') return npos;
    ++q;
  }
  if (plain) {
    // The parameter text (#1#2, or delimited: #1.) runs to the body's brace.
    for (; q < line && s[q] != '{'; ++q)
      if (s[q] == '#' && q + 1 < line && s[q + 1] >= '1' && s[q + 1] <= '9')
        m->params = static_cast<uint8_t>(s[q + 1] - '0');
    m->brace_delimited = q > 0 && q < line && s[q - 1] == '#';
  } else {
    blanks();
    if (q + 2 < line && s[q] == '[' && s[q + 1] >= '0' && s[q + 1] <= '9' && s[q + 2] == ']') {
      m->params = static_cast<uint8_t>(s[q + 1] - '0');
      q += 3;
      blanks();
      if (q < line && s[q] == '[') {  // the optional argument's default
        size_t close = s.find(']', q);
        if (close == npos || close > line) return npos;
        q = close + 1;
        blanks();
      }
    }
  }
  if (q >= line || s[q] != '{') return npos;
  return q + 1;
}

struct scanner {
  format_state& st;
  const scan_input& in;
  range_sink& sink;
  size_t run = 0;  // start of the text not yet checked

  void pass_over(size_t from, size_t to) {
    sink.check(run, from);
    run = to;
  }
};

// The top call's argument has been read: the next one is awaited, or the
// call is done.
void next_argument(tex_scan_state& t) {
  tex_call& call = t.calls[t.call_count - 1];
  if (++call.argument > call.macro.params) {
    --t.call_count;
    t.call_waits = false;
  } else {
    t.call_waits = true;
  }
}

}  // namespace

void scan_tex(format_state& state, const scan_input& in, range_sink& sink) {
  tex_scan_state& t = state.tex;
  std::string_view s = in.s;
  scanner sc{state, in, sink};
  size_t p = 0;
  // The rest of a text whose opening at from never closes: checked as text.
  const auto rest_is_text = [&] {
    state.rest_is_text = true;
    sink.check(sc.run, s.size());
    sc.run = p = s.size();
  };
  // Opens math or verbatim text at [from, body): skipped to its close, or
  // carried open, or (last, never closed) the rest is text.
  const auto open = [&](size_t from, size_t body, tex_within within, std::string_view environment) -> bool {
    tex_scan_state probe = t;
    probe.within = within;
    std::memset(probe.environment, 0, sizeof probe.environment);
    if (!environment.empty()) std::memcpy(probe.environment, environment.data(), environment.size());
    size_t close = closing_after(probe, s, body);
    if (close != npos) {
      sc.pass_over(from, close);
      p = close;
      return true;
    }
    if (in.last) {
      rest_is_text();
      return false;
    }
    t = probe;
    sc.pass_over(from, s.size());
    p = s.size();
    return true;
  };
  // Typewriter text from from (its group already counted) to where the group
  // ends, skipped or carried open as open does for math.
  const auto typewriter = [&](size_t from, size_t body, bool argument) {
    tex_scan_state probe = t;
    probe.within = tex_within::typewriter;
    probe.typewriter_argument = argument;
    size_t close = typewriter_end(probe, s, body);
    if (close == npos && in.last) {
      // Braces that never balance: the text from here is read as TeX, as
      // if no typewriter type had begun.
      p = body;
      return;
    }
    t = probe;
    sc.pass_over(from, close == npos ? s.size() : close);
    p = close == npos ? s.size() : close;
    if (close != npos) {
      t.within = tex_within::text;
      if (t.typewriter_argument && t.call_count > 0) next_argument(t);
    }
  };
  if (t.within != tex_within::text) {
    const bool in_typewriter = t.within == tex_within::typewriter;
    size_t close = in_typewriter ? typewriter_end(t, s, 0) : closing_after(t, s, 0);
    if (close == npos) {
      if (in.last) {
        t.within = tex_within::text;
        state.rest_is_text = true;
        sink.check(0, s.size());
      }
      return;
    }
    t.within = tex_within::text;
    p = sc.run = close;
    if (in_typewriter && t.typewriter_argument && t.call_count > 0) next_argument(t);
  }
  while (p < s.size()) {
    char c = s[p];
    // A skipped argument of a name-taking command, and [options].
    if (t.brace_depth > 0) {
      if (c == '\\' && p + 1 < s.size()) ++p;
      else if (c == '{') ++t.brace_depth;
      else if (c == '}' && --t.brace_depth == 0) sc.pass_over(sc.run, p + 1);
      ++p;
      if (t.brace_depth > 0 && p == s.size()) sc.run = p;
      continue;
    }
    if (t.bracket_depth > 0) {
      if (c == '[') ++t.bracket_depth;
      else if (c == ']' && --t.bracket_depth == 0) sc.pass_over(sc.run, p + 1);
      ++p;
      if (t.bracket_depth > 0 && p == s.size()) sc.run = p;
      continue;
    }
    if (t.name_argument || t.options_only) {
      if (is_blank(c) || c == '*') {
        ++p;
        continue;
      }
      if (c == '[') {
        sc.pass_over(p, p);
        t.bracket_depth = 1;
        ++p;
        continue;
      }
      if (c == '{' && t.name_argument) {
        sc.pass_over(p, p);
        t.brace_depth = 1;
        t.name_argument = t.file_argument = false;
        t.options_only = false;
        ++p;
        continue;
      }
      if (t.file_argument && c != '\\' && c != '\n' && c != '\r' && c != '%' && c != '}') {
        // \input file: the name runs to a blank or the line's end.
        size_t end = p;
        while (end < s.size() && !is_blank(s[end]) && s[end] != '\n' && s[end] != '\r' && s[end] != '%' &&
               s[end] != '}')
          ++end;
        sc.pass_over(p, end);
        p = end;
      }
      t.name_argument = t.file_argument = t.options_only = false;
      continue;
    }
    if (t.call_waits) {
      // The next argument of a macro that sets some of its arguments in
      // typewriter type; anything but a braced argument ends the call.
      if (is_blank(c)) {
        ++p;
        continue;
      }
      tex_call& call = t.calls[t.call_count - 1];
      t.call_waits = false;
      if (c == '{') {
        ++t.group_depth;
        call.depth = t.group_depth - 1;
        if (call.macro.typewriter_args & 1u << call.argument) {
          t.typewriter_depth = t.group_depth;
          typewriter(p, p + 1, true);
        } else {
          ++p;
        }
        continue;
      }
      if (c == '}' && t.definition_depth > 0 && t.group_depth == t.definition_depth && call.depth == t.group_depth) {
        // A body that ends in a macro still awaiting its arguments hands on
        // its own: \def\mkey{\par\mtextindent} takes \mtextindent's.
        for (unsigned a = call.argument; a <= call.macro.params && t.defining.params < 9; ++a) {
          ++t.defining.params;
          if (call.macro.typewriter_args & 1u << a)
            t.defining.typewriter_args = static_cast<uint16_t>(t.defining.typewriter_args | 1u << t.defining.params);
        }
      }
      --t.call_count;
    }
    if (c == '{') {
      ++t.group_depth;
      ++p;
    } else if (c == '}') {
      if (t.group_depth > 0) --t.group_depth;
      if (t.definition_depth > 0 && t.group_depth < t.definition_depth) {
        learn_macro(t, t.defining);
        t.definition_depth = 0;
      }
      if (t.call_count > 0 && t.calls[t.call_count - 1].depth == t.group_depth) next_argument(t);
      ++p;
    } else if (c == '%') {
      size_t end = line_end_at(s, p);
      sc.pass_over(p, end);
      p = end;
    } else if (c == '\'' && p + 1 < s.size() && s[p + 1] == '\'') {
      // '' closes a quotation (``so''): markup, not a word's apostrophes.
      sc.pass_over(p, p + 2);
      p += 2;
    } else if (is_ascii_digit(c) && (p == 0 || !is_ascii_letter(s[p - 1]))) {
      // A dimension (10pt, 1 fil, -.5 em) is passed over, unit and all.
      size_t q = p;
      while (q < s.size() && (is_ascii_digit(s[q]) || s[q] == '.' || s[q] == ',')) ++q;
      size_t u = q;
      while (u < s.size() && is_blank(s[u])) ++u;
      size_t e = u;
      while (e < s.size() && is_ascii_letter(s[e])) ++e;
      const bool unit = e > u && is_one_of(units, s.substr(u, e - u));
      if (unit) sc.pass_over(p, e);
      p = unit ? e : q;
    } else if (c == '$') {
      bool twice = p + 1 < s.size() && s[p + 1] == '$';
      if (!open(p, p + (twice ? 2 : 1), twice ? tex_within::double_dollar : tex_within::dollar, {})) return;
    } else if (c == '\\') {
      size_t q = p + 1;
      while (q < s.size() && is_ascii_letter(s[q])) ++q;
      if (q == p + 1) {
        // A one-character command: \( and \[ open math; \$, \%, \\ ... are passed over.
        char d = p + 1 < s.size() ? s[p + 1] : 0;
        if (d == '(' || d == '[') {
          if (!open(p, p + 2, d == '(' ? tex_within::paren : tex_within::bracket, {})) return;
          continue;
        }
        // The character after the backslash is taken whole, a UTF-8 one too.
        char32_t cp = 0;
        int n = p + 1 < s.size() && s[p + 1] != '\n' ? utf8_sequence(s.data() + p + 1, s.data() + s.size(), &cp) : 0;
        size_t end = p + 1 + (p + 1 < s.size() && s[p + 1] != '\n' ? (n > 0 ? static_cast<size_t>(n) : 1) : 0);
        sc.pass_over(p, end);
        p = end;
        if (d == '\\') t.options_only = true;  // \\[2pt]
        continue;
      }
      std::string_view name = s.substr(p + 1, q - p - 1);
      if (name == "verb" || name == "lstinline") {
        // \verb|...|, \lstinline|...| or \lstinline{...}: the text to the
        // delimiter's return, on this line.
        size_t d = q < s.size() && s[q] == '*' ? q + 1 : q;
        size_t line = line_end_at(s, p);
        if (name == "lstinline" && d < line && s[d] == '[') {  // [language=C]
          size_t options_end = s.find(']', d);
          d = options_end != npos && options_end < line ? options_end + 1 : line;
        }
        const char closing = d < line && s[d] == '{' && name == "lstinline" ? '}' : d < line ? s[d] : 0;
        size_t close = d < line ? s.find(closing, d + 1) : npos;
        size_t end = close != npos && close < line ? close + 1 : line;
        sc.pass_over(p, end);
        p = end;
        continue;
      }
      if (name == "begin") {
        size_t after = 0;
        std::string_view environment = environment_at(s, q, &after);
        if (is_one_of(math_environments, environment)) {
          if (!open(p, after, tex_within::environment, environment)) return;
          continue;
        }
        if (is_one_of(verbatim_environments, environment)) {
          if (!open(p, after, tex_within::verbatim, environment)) return;
          continue;
        }
      }
      if (t.definition_depth == 0) {
        // A definition: its name and parameters are passed over, its body
        // checked (what it holds is printed where it is used), and what it
        // does with typewriter type and groups learned.
        tex_macro defined;
        size_t body = definition_at(s, p, name, &defined);
        if (body != npos) {
          sc.pass_over(p, body);
          p = body;
          t.defining = defined;
          t.definition_depth = ++t.group_depth;
          continue;
        }
        if (name == "let") {
          // \let\new=\old (or \let\new\old) gives new the old one's meaning.
          size_t line = line_end_at(s, p);
          size_t a = q;
          while (a < line && is_blank(s[a])) ++a;
          std::string_view target = a < line && s[a] == '\\' ? control_name(s, a) : std::string_view{};
          size_t b = a + 1 + target.size();
          while (b < line && (is_blank(s[b]) || s[b] == '=')) ++b;
          std::string_view source = b < line && s[b] == '\\' ? control_name(s, b) : std::string_view{};
          if (!target.empty() && !source.empty() && target.size() < sizeof(tex_macro{}.name)) {
            tex_macro m;
            if (const tex_macro* known = find_macro(t, source)) m = *known;
            std::memset(m.name, 0, sizeof m.name);
            std::memcpy(m.name, target.data(), target.size());
            learn_macro(t, m);
            size_t end = b + 1 + source.size();
            sc.pass_over(p, end);
            p = end;
            continue;
          }
        }
      }
      sc.pass_over(p, q);
      p = q;
      int change = group_change_of(t, name);
      const tex_macro* macro = find_macro(t, name);
      bool inside_definition = t.definition_depth > 0;
      if (inside_definition && t.group_depth == t.definition_depth) {
        // At a body's own level a group or a switch is what the macro does
        // where it is used, not here.
        t.defining.group_change = static_cast<int8_t>(t.defining.group_change + change);
        if (macro && macro->typewriter_switch) t.defining.typewriter_switch = true;
        change = 0;
      } else {
        t.group_depth = std::max(0, t.group_depth + change);
      }
      if (macro && macro->typewriter_switch && t.group_depth > (inside_definition ? t.definition_depth : 0)) {
        t.typewriter_depth = t.group_depth;
        typewriter(p, p, false);
        continue;
      }
      if (macro && macro->typewriter_args != 0 && macro->params > 0 && t.call_count < std::size(t.calls)) {
        t.calls[t.call_count++] = tex_call{*macro, 1, t.group_depth};
        t.call_waits = true;
        continue;
      }
      if (change == 0 && is_one_of(name_commands, name)) {
        t.name_argument = true;
        t.file_argument = name == "input";
      } else {
        t.options_only = true;
      }
    } else {
      ++p;
    }
  }
  sink.check(sc.run, s.size());
}

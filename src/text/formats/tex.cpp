// tex mode (TeX, LaTeX, BibTeX): commands and their [options], math ($...$,
// $$...$$, \(...\), \[...\], the equation environments), verbatim text
// (\verb|...|, the verbatim and listing environments), comments and the
// arguments of the commands that take names (\ref, \cite, \label, \begin,
// \end, \usepackage, ...) are passed over; the rest, braced arguments of
// other commands included, is checked.
#include "formats_internal.h"

#include "text.h"
#include "words.h"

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

constexpr std::array<std::string_view, 6> verbatim_environments = {"verbatim", "verbatim*", "lstlisting",
                                                                   "minted",   "Verbatim",  "comment"};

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

}  // namespace

void scan_tex(format_state& state, const scan_input& in, range_sink& sink) {
  tex_scan_state& t = state.tex;
  std::string_view s = in.s;
  scanner sc{state, in, sink};
  size_t p = 0;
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
      state.rest_is_text = true;
      sink.check(sc.run, s.size());
      sc.run = p = s.size();
      return false;
    }
    t = probe;
    sc.pass_over(from, s.size());
    p = s.size();
    return true;
  };
  if (t.within != tex_within::text) {
    size_t close = closing_after(t, s, 0);
    if (close == npos) {
      if (in.last) {
        t = tex_scan_state{};
        state.rest_is_text = true;
        sink.check(0, s.size());
      }
      return;
    }
    t = tex_scan_state{};
    p = sc.run = close;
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
        t.name_argument = false;
        t.options_only = false;
        ++p;
        continue;
      }
      t.name_argument = t.options_only = false;
    }
    if (c == '%') {
      size_t end = line_end_at(s, p);
      sc.pass_over(p, end);
      p = end;
    } else if (c == '\'' && p + 1 < s.size() && s[p + 1] == '\'') {
      // '' closes a quotation (``so''): markup, not a word's apostrophes.
      sc.pass_over(p, p + 2);
      p += 2;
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
      if (name == "verb") {
        size_t d = q < s.size() && s[q] == '*' ? q + 1 : q;
        size_t line = line_end_at(s, p);
        size_t close = d < line ? s.find(s[d], d + 1) : npos;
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
      sc.pass_over(p, q);
      p = q;
      if (is_one_of(name_commands, name))
        t.name_argument = true;
      else
        t.options_only = true;
    } else {
      ++p;
    }
  }
  sink.check(sc.run, s.size());
}

// The document formats: per mode a table of small documents with what is
// checked, the unclosed openings that leave the rest as text, the same
// ranges whether a text comes whole or line by line, and the mode choice.
#include "formats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct row {
  std::string document;
  std::string checked;  // the checked ranges' bytes, each range followed by '|'
};

std::string shown(const format_ranges& r, const std::string& document) {
  std::string out;
  for (const checked_range& c : r.checked) out += document.substr(c.start, c.end - c.start) + "|";
  return out;
}

std::string checked_of(format_choice choice, const std::string& document, format_options options = {}) {
  return shown(format_text(choice, document, options), document);
}

// The document given one line at a time, its last line last.
std::string checked_by_lines(format_choice choice, const std::string& document, format_options options = {}) {
  format_state state = format_start(choice, options);
  format_ranges out;
  for (size_t at = 0; at < document.size();) {
    size_t end = document.find('\n', at);
    end = end == std::string::npos ? document.size() : end + 1;
    format_chunk(state, std::string_view(document).substr(at, end - at), end == document.size(), out, at);
    at = end;
  }
  return shown(out, document);
}

void expect_rows(format_choice choice, const std::vector<row>& rows) {
  for (const row& r : rows) {
    EXPECT_EQ(checked_of(choice, r.document), r.checked) << r.document;
    EXPECT_EQ(checked_by_lines(choice, r.document), r.checked) << "line by line: " << r.document;
  }
}

constexpr format_choice markdown{text_mode::markdown};
constexpr format_choice html{text_mode::html};
constexpr format_choice tex{text_mode::tex};
constexpr format_choice email{text_mode::email};

format_choice code(code_language language) { return {text_mode::code, language}; }

}  // namespace

TEST(Formats, TextIsCheckedWhole) {
  expect_rows({}, {{"plain <b>text</b> `x` $y$\n", "plain <b>text</b> `x` $y$\n|"}, {"", ""}});
}

TEST(Formats, Markdown) {
  expect_rows(markdown, {
      {"# Heading *emphasis*\n", "# Heading *emphasis*|"},
      {"Use `the_code` here\n", "Use | here|"},
      {"A ``span with ` inside`` ends\n", "A | ends|"},
      {"An unmatched ` backtick\n", "An unmatched ` backtick|"},
      {"\\`not code\\`\n", "\\`not code\\`|"},
      {"See [the docs](http://x.org/path \"t\") now\n", "See [the docs]| now|"},
      {"![a picture](img/pic.png)\n", "![a picture]|"},
      {"A [link][ref] here\n", "A [link]| here|"},
      {"[ref]: http://example.org/target\n", ""},
      {"[^1]: a footnote's text\n", "[^1]: a footnote's text|"},
      {"Mail <me@example.org> or <https://x.org>\n", "Mail | or |"},
      {"Some <span class=\"warnx\">inline</span> html\n", "Some |inline| html|"},
      {"<img alt=\"a readable text\" src=\"p.png\">\n", "a readable text|"},
      {"Caf&eacute; &amp; more\n", "Caf| | more|"},
      {"Text\n```js\nlet codeword = 1;\n```\nAfter\n", "Text|After|"},
      {"````\n```\ninner\n```\n````\nout\n", "out|"},
      {"~~~\ncode\n~~~~~\nout\n", "out|"},
      {"Para\n\n    indented code\n\nback\n", "Para|back|"},
      {"- item\n\n    continued item text\n", "- item|    continued item text|"},
      {"---\ntitle: fronty\n---\nBody\n", "Body|"},
      {"Body\n---\ntitle\n---\n", "Body|---|title|---|"},
      {"| cell one | cell two |\n|---|---|\n", "| cell one | cell two |||---|---||"},
      {"<!-- a\ncomment -->after\n", "after|"},
  });
}

TEST(Formats, MarkdownUnclosedOpeningsLeaveTheRestAsText) {
  // Given whole, an unclosed fence or comment is text from its opening on.
  EXPECT_EQ(checked_of(markdown, "Text\n```\nnever closed `x`\n"), "Text|```\nnever closed `x`\n|");
  EXPECT_EQ(checked_of(markdown, "A <!-- open\nrest\n"), "A <!-- open\nrest\n|");
  // A tag that does not close within its paragraph is text, and so is all
  // it would have taken.
  EXPECT_EQ(checked_of(markdown, "A <span title=\"x\nrest\n"), "A <span title=\"x|rest|");
  EXPECT_EQ(checked_of(markdown, "if a<b then\n\nc -> d\n"), "if a<b then|c -> d|");
  // Line by line, the fence stays open until its closing line comes.
  format_state state = format_start(markdown);
  format_ranges out;
  std::string lines[] = {"```\n", "code\n", "```\n", "prose\n"};
  size_t at = 0;
  for (const std::string& l : lines) {
    format_chunk(state, l, false, out, at);
    at += l.size();
  }
  ASSERT_EQ(out.checked.size(), 1u);
  EXPECT_EQ(out.checked[0].start, 13u);
}

TEST(Formats, Html) {
  expect_rows(html, {
      {"<p class=\"intro\">Hello there</p>\n", "Hello there|\n|"},
      {"<img src=\"x.png\" alt=\"A sunny garden\" width=3>", "A sunny garden|"},
      {"<a href=\"u\" title='Go home'>home</a>", "Go home|home|"},
      {"<input placeholder=\"Your name\" aria-label=\"Name field\">", "Your name|Name field|"},
      {"<input value=\"Send it\" type=\"submit\"><input type=text value=hidden>", "Send it|"},
      {"<button value=\"Press\">Go</button>", "Press|Go|"},
      {"A<!-- skipped words -->B", "A|B|"},
      {"<script>var notaword = 1;</script>after", "after|"},
      {"<STYLE>p { colr: red }</STYLE>x", "x|"},
      {"Call <code>ffi_prep_cif</code> or <pre>\nint argc;\n</pre> now", "Call | or | now|"},
      {"<![CDATA[raw <b> text]]>", "raw <b> text|"},
      {"<?xml version=\"1.0\"?><!DOCTYPE html>Text", "Text|"},
      {"caf&eacute; &#233;t&#xE9; &amp; &unknownthing; AT&T", "caf| |t| | | AT&T|"},
      {"a < b and c > d", "a < b and c > d|"},
      {"<p\n class=\"x\">multi-line tag</p>", "multi-line tag|"},
  });
}

TEST(Formats, HtmlEntitiesReadAsTheirCharacters) {
  format_ranges r = format_text(html, "caf&eacute; &#233; &#x2019; &amp; &bogus;");
  ASSERT_EQ(r.entities.size(), 5u);
  EXPECT_EQ(r.entities[0].code_point, U'\u00E9');
  EXPECT_EQ(r.entities[0].start, 3u);
  EXPECT_EQ(r.entities[0].end, 11u);
  EXPECT_EQ(r.entities[1].code_point, U'\u00E9');
  EXPECT_EQ(r.entities[2].code_point, U'\u2019');
  EXPECT_EQ(r.entities[3].code_point, U'&');
  EXPECT_EQ(r.entities[4].code_point, 0u);
  // caf touches &eacute;: one word with the letter, passed over whole; a
  // word beside &amp; is a word of its own.
  EXPECT_TRUE(touches_letter_entity(r.entities, 0, 3));
  format_ranges amp = format_text(html, "salt&amp;pepper");
  EXPECT_FALSE(touches_letter_entity(amp.entities, 0, 4));
  EXPECT_FALSE(touches_letter_entity(amp.entities, 9, 15));
}

TEST(Formats, HtmlUnclosedOpenings) {
  EXPECT_EQ(checked_of(html, "<p>ok</p><!-- never closed <b>x</b>"), "ok|<!-- never closed <b>x</b>|");
  EXPECT_EQ(checked_of(html, "<p>ok</p><div class=\"x"), "ok|<div class=\"x|");
  EXPECT_EQ(checked_of(html, "ok<script>never closed"), "ok<script>never closed|");
  // Its readable attributes are part of that text, not a range besides.
  EXPECT_EQ(checked_of(html, "<script title=Words>never closed"), "<script title=Words>never closed|");
}

TEST(Formats, Tex) {
  expect_rows(tex, {
      {"Some \\textbf{bold} text\n", "Some |{bold} text\n|"},
      {"See \\ref{sec:intro} and \\cite[p.~3]{knuth84}.\n", "See | and |.\n|"},
      {"\\usepackage[utf8]{inputenc}\nWords\n", "\nWords\n|"},
      {"\\geometry{hmargin=10mm}\\hyphenation{de-le-tion} ok\n", " ok\n|"},
      {"\\begin{itemize}\\item[Label] One\n\\end{itemize}\n", " One\n|\n|"},
      {"Inline $x^2 + y$ math\n", "Inline | math\n|"},
      {"Price \\$5 and \\$6 here\n", "Price |5 and |6 here\n|"},
      {"Display $$a+b$$ and \\[c\\] and \\(d\\)\n", "Display | and | and |\n|"},
      {"\\begin{equation}\nE = mc^2\n\\end{equation}\nAfter\n", "\nAfter\n|"},
      {"\\begin{align*}\nx &= y\n\\end{align*}\n", "\n|"},
      {"Text \\verb|\\weird{x}| more\n", "Text | more\n|"},
      {"\\begin{verbatim}\n\\raw $ text\n\\end{verbatim}\nok\n", "\nok\n|"},
      {"\\begin{filecontents*}{x.bib}\n@misc{k, title={Wrds}}\n\\end{filecontents*}\nok\n", "\nok\n|"},
      {"Call \\lstinline|fopne()| or \\lstinline[language=C]{x = y;} here\n", "Call | or | here\n|"},
      {"Words % a comment\nnext\n", "Words |\nnext\n|"},
      {"50\\% off\n", "50| off\n|"},
      {"Line\\\\[2pt] next\n", "Line| next\n|"},
      {"\\section{A Title}\n", "{A Title}\n|"},
      {"``Quoted words'' here\n", "``Quoted words| here\n|"},
  });
}

// Typewriter type holds keys, code and file names: passed over wherever it
// comes from, the text's own macros included, as html's <kbd> and <code> are.
TEST(Formats, TexTypewriterTextAndTheTextsOwnMacros) {
  const std::string kbd = "\\def\\kbd#1{{\\tt#1}\\null}\n";
  const std::string key = kbd + "\\def\\key#1#2{\\hbox{#1\\hfil\\kbd{#2}}}\n";
  expect_rows(tex, {
      {"Run {\\tt etags} or \\texttt{grep -r} now\n", "Run {| or | now\n|"},
      // A key name as a macro's argument; the description beside it is checked.
      {kbd + "Type \\kbd{C-x C-f} here\n", "{|}\nType | here\n|"},
      {key + "\\key{visit a fille}{C-x C-f} done\n", "{|}\n|{#1|}}\n|{visit a fille}| done\n|"},
      {key + "\\key{set {\\bf mark} here}{C-SPC}\n", "{|}\n|{#1|}}\n|{set {| mark} here}|\n|"},
      {kbd + "\\let\\wkbd=\\kbd\n\\wkbd{M-x}\n", "{|}\n|\n|\n|"},
      {"\\newcommand{\\cmd}[1]{\\texttt{#1}}Run \\cmd{ls -l} now\n", "}Run | now\n|"},
      // A macro that opens a group in typewriter type, and the one that ends it.
      {"\\def\\beginexample{\\par\\begingroup\\tt}\\def\\endexample{\\endgroup}\n"
       "\\beginexample\n(setq vip-mode t)\n\\endexample\nafter\n",
       "}|}\n|\nafter\n|"},
      // \def\kbd#{...}: the group after \kbd is its argument.
      {"\\def\\kbd#{\\bgroup\\tt\\let\\next= }\nType \\kbd{emacs} now\n", "= }\nType | now\n|"},
      // A macro ending in one that awaits an argument takes that argument.
      {"\\def\\mti#1{\\hbox{\\tt#1}}\\def\\mkey{\\par\\mti}\n\\mkey{M-x ispell} checks\n",
       "{|}|}\n| checks\n|"},
      // Not typewriter type: other macros' arguments, a definition's body
      // (what it prints where it is used), \tt outside any group.
      {"\\def\\B#1{{\\bf#1})}\\B{A}ction \\foo{bar}\n", "{|#1})}|{A}ction |{bar}\n|"},
      {"\\def\\author{Some Writter}\n", "Some Writter}\n|"},
      {"\\tt words stay\n", " words stay\n|"},
      // A file name without braces, dimensions and glue.
      {"\\input emacsver.tex\nText\n", " |\nText\n|"},
      {"\\tabskip=10pt plus 1 fil and 2.5 em of 3rd text\n", "=| plus | and | of 3rd text\n|"},
  });
  // Braces that never balance: the rest is read as TeX, commands still passed over.
  EXPECT_EQ(checked_of(tex, "A {\\tt open \\textbf{words}\n"), "A {| open |{words}\n|");
}

TEST(Formats, TexUnclosedMath) {
  EXPECT_EQ(checked_of(tex, "Cost $5 and more\n"), "Cost $5 and more\n|");
  EXPECT_EQ(checked_of(tex, "A \\begin{equation} x\n"), "A \\begin{equation} x\n|");
  // Line by line, math runs on over the line's end.
  EXPECT_EQ(checked_by_lines(tex, "A $x\ny$ b\n"), "A | b\n|");
}

TEST(Formats, Email) {
  const std::string message =
      "From: Someone <someone@example.org>\n"
      "Subject: Teh meeting\n"
      " continued subjct\n"
      "X-Mailer: Thingmail\n"
      "\n"
      "Hello there,\n"
      "> quoted text\n"
      "-- \n"
      "Signature Namez\n";
  EXPECT_EQ(checked_of(email, message), " Teh meeting| continued subjct|Hello there,|> quoted text|");
  EXPECT_EQ(checked_of(email, message, {true}), " Teh meeting| continued subjct|Hello there,|");
  EXPECT_EQ(checked_by_lines(email, message), " Teh meeting| continued subjct|Hello there,|> quoted text|");
  EXPECT_EQ(checked_of(email, "Subject: Re: =?UTF-8?Q?caf=C3=A9?= menu\n\nx\n"), " Re: | menu|x|");
  // No headers: a commit message or a body alone is all body.
  EXPECT_EQ(checked_of(email, "Fix the thing\n\nBody: text\n"), "Fix the thing|Body: text|");
  // An mbox: the next "From " line after a blank line starts a message.
  EXPECT_EQ(checked_of(email, "From a\nSubject: one\n\nbody\n-- \nsig\n\nFrom b\nX: y\n\nagain\n"),
            " one|body|again|");
}

TEST(Formats, Code) {
  expect_rows(code(code_language::c), {
      {"int x = 1; // a comment\n", " a comment|"},
      {"/* block\n   comment */ int y;\n", " block\n   comment |"},
      {"printf(\"Hello %-10lu world\\n\");\n", "Hello | world|"},
      {"char c = 'x'; char d = '\\n'; s = \"it's\";\n", "it's|"},
      {"// parseUrlString and snake_case_name and getX and utf8 and HTTPServer\n",
       " |parse|Url|String| and |snake|case|name| and | and | and |HTTP|Server|"},
      {"// Hello WORLD don't\n", " Hello WORLD don't|"},
  });
  expect_rows(code(code_language::javascript), {
      {"let s = 'single' + `tmpl ${name} x`; // note\n", "single|tmpl | x| note|"},
  });
  expect_rows(code(code_language::go), {{"s := `raw\\n text` // c\n", "raw\\n text| c|"}});
  expect_rows(code(code_language::rust),
              {{"fn f<'a>(x: &'a str) { let s = r#\"raw \"x\" y\"#; } // done\n", "raw \"x\" y| done|"}});
  expect_rows(code(code_language::python), {
      {"x = 1  # comment\ns = \"\"\"doc\nstring\"\"\"\n", " comment|doc\nstring|"},
      {"print('single')\n", "single|"},
  });
  expect_rows(code(code_language::shell), {
      {"echo \"Hello $USER and ${HOME}\" # says hi\n", "Hello | and | says hi|"},
      {"n=${#arr} 'raw \\n'\n", "raw \\n|"},
  });
  expect_rows(code(code_language::ruby), {{"=begin\nblock words\n=end\nputs \"x #{y} z\"\n", "\nblock words\n|x | z|"}});
  expect_rows(code(code_language::lua), {
      {"-- line\n--[[ long\ncomment ]] x = [==[long string]==]\n", " line| long\ncomment |long string|"},
  });
}

TEST(Formats, CodeUnclosedCommentLeavesTheRestAsText) {
  EXPECT_EQ(checked_of(code(code_language::c), "int a; /* open\nint b;\n"), "/* open\nint b;\n|");
  EXPECT_EQ(checked_of(code(code_language::python), "x = '''open\ny = 2\n"), "'''open\ny = 2\n|");
}

TEST(Formats, ModeFromNameAndFromFileName) {
  struct named {
    const char* name;
    text_mode mode;
    code_language language;
  } names[] = {
      {"markdown", text_mode::markdown, code_language::c}, {"XML", text_mode::html, code_language::c},
      {"latex", text_mode::tex, code_language::c},         {"mail", text_mode::email, code_language::c},
      {"python", text_mode::code, code_language::python},  {"text", text_mode::text, code_language::c},
  };
  for (const named& n : names) {
    format_choice c;
    ASSERT_TRUE(format_named(n.name, c)) << n.name;
    EXPECT_EQ(c.mode, n.mode) << n.name;
    EXPECT_EQ(c.language, n.language) << n.name;
  }
  format_choice untouched{text_mode::tex};
  EXPECT_FALSE(format_named("troff", untouched));
  EXPECT_EQ(untouched.mode, text_mode::tex);

  struct path {
    const char* path;
    text_mode mode;
    code_language language;
  } paths[] = {
      {"README.md", text_mode::markdown, code_language::c},
      {"doc/page.HTM", text_mode::html, code_language::c},
      {"icon.svg", text_mode::html, code_language::c},
      {"paper.tex", text_mode::tex, code_language::c},
      {"refs.bib", text_mode::tex, code_language::c},
      {"saved.eml", text_mode::email, code_language::c},
      {"/tmp/mutt-host-1000-2345-6", text_mode::email, code_language::c},
      {".git/COMMIT_EDITMSG", text_mode::text, code_language::c},
      {"src/main.cpp", text_mode::code, code_language::c},
      {"app.ts", text_mode::code, code_language::javascript},
      {"lib.rs", text_mode::code, code_language::rust},
      {"tool.py", text_mode::code, code_language::python},
      {"Makefile", text_mode::code, code_language::shell},
      {"init.lua", text_mode::code, code_language::lua},
      {"notes.txt", text_mode::text, code_language::c},
      {"no_extension", text_mode::text, code_language::c},
      {".md", text_mode::text, code_language::c},
  };
  for (const path& p : paths) {
    format_choice c = format_for_path(p.path);
    EXPECT_EQ(c.mode, p.mode) << p.path;
    EXPECT_EQ(c.language, p.language) << p.path;
  }
}

// The pipe's lines come without their ends, an empty line as an empty chunk.
TEST(Formats, LinesWithoutTheirEnds) {
  const auto by_bare_lines = [](format_choice choice, std::vector<std::string> lines, format_options options = {}) {
    format_state state = format_start(choice, options);
    format_ranges out;
    std::string all;
    for (const std::string& l : lines) {
      format_chunk(state, l, false, out, all.size());
      all += l;
    }
    return shown(out, all);
  };
  EXPECT_EQ(by_bare_lines(email, {"Subject: one", "X-A: b", "", "> quoted", "body"}, {true}), " one|body|");
  EXPECT_EQ(by_bare_lines(markdown, {"Para", "", "    code", "", "```", "fenced", "```", "after"}), "Para|after|");
}

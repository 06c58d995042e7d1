// Builds the demo data disk from the readable sources beside it:
//   make_demo <first.txt> <second.txt> <output dir>
// writes avdisk (naming the document "gardens"), gardens.wri and gardens.ab.
//
// In the sources, {B} {b} stand for the formatting codes bold on and off
// (0x12 0x02, 0x12 0x03) and {U} {u} for underline on and off (0x12 0xB5,
// 0x12 0xB6); line feeds become carriage return + line feed. The second file
// ends with 0x1A and is laid out so that a word spans byte 8,192, the end of
// its first load, which the checker must not cut.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr size_t load_size = 8192;

bool read_text(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string document_bytes(const std::string& source) {
  std::string out;
  for (size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == '{' && i + 2 < source.size() && source[i + 2] == '}') {
      switch (source[i + 1]) {
        case 'B': out += "\x12\x02"; i += 2; continue;
        case 'b': out += "\x12\x03"; i += 2; continue;
        case 'U': out += "\x12\xB5"; i += 2; continue;
        case 'u': out += "\x12\xB6"; i += 2; continue;
        default: break;
      }
    }
    if (c == '\n') {
      out += "\r\n";
      continue;
    }
    out.push_back(c);
  }
  return out;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Two spaces after a few early full stops move the text on until a word
// spans the end of the first load.
bool place_word_across_load_end(std::string* text) {
  size_t from = 0;
  for (int tries = 0; tries < 64; ++tries) {
    if (text->size() > load_size + 1 && is_letter((*text)[load_size - 1]) && is_letter((*text)[load_size]))
      return true;
    size_t stop = text->find(". ", from);
    if (stop == std::string::npos || stop > load_size / 2) return false;
    text->insert(stop + 1, 1, ' ');
    from = stop + 3;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_demo <first.txt> <second.txt> <output dir>\n");
    return 2;
  }
  std::string first, second;
  if (!read_text(argv[1], &first) || !read_text(argv[2], &second)) {
    std::fprintf(stderr, "make_demo: cannot read the sources\n");
    return 1;
  }
  std::string wri = document_bytes(first);
  std::string ab = document_bytes(second);
  if (!place_word_across_load_end(&ab)) {
    std::fprintf(stderr, "make_demo: the second file is too short to span two loads\n");
    return 1;
  }
  ab.push_back('\x1A');

  std::string avdisk(64, '\0');
  avdisk.replace(2, 7, "gardens");
  std::string dir = argv[3];
  if (!write_bytes(dir + "/avdisk", avdisk) || !write_bytes(dir + "/gardens.wri", wri) ||
      !write_bytes(dir + "/gardens.ab", ab)) {
    std::fprintf(stderr, "make_demo: cannot write into %s\n", argv[3]);
    return 1;
  }
  return 0;
}

// orthova-lsp: the language server, over standard input and output.
#include "server.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The exit statuses listed at the end are those main and run_server return, so the text has to
// change with them.
const char usage_text[] =
    "usage: orthova-lsp [--stdio]\n"
    "       orthova-lsp --help | --version\n"
    "\n"
    "A language server: an editor starts it and speaks the language server\n"
    "protocol to it over standard input and output. It checks the spelling of\n"
    "every open document and publishes each misspelled word as a diagnostic\n"
    "(source \"orthova\"), with code actions that replace it by a suggestion,\n"
    "add it to your dictionary (orthova.addWord) or ignore it for the session\n"
    "(orthova.ignoreWord). Words in .orthova-words in the document's folder or\n"
    "any folder above it are correct.\n"
    "\n"
    "The dictionaries are your program disk of the variant the settings name\n"
    "(initializationOptions or workspace/didChangeConfiguration: variant,\n"
    "suggestions, severity, modes, wordLists, debounce; see orthova-lsp(1)),\n"
    "or ORTHOVA_DRIVE_A.\n"
    "\n"
    "  --stdio      standard input and output (the only transport; accepted\n"
    "               because editors pass it)\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 after shutdown and exit, 1 when the client ended without\n"
    "shutdown or went away, 2 for a usage error.\n";

}  // namespace

// Arguments are taken from left to right and the first that ends the program decides: "--stdio
// --version" prints the version, while "--bad --help" returns 2 without the help. With no
// arguments the server starts.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stdio") == 0) continue;
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(usage_text, stdout);
      return 0;
    }
    // The text may still sit in the stdio buffer after printf, so the flush is what shows whether
    // it could be written; if not, the status is 1.
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("orthova-lsp %s\n", ORTHOVA_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Usage errors go to stderr, since stdout is the protocol's channel for a client that started
    // the server.
    std::fprintf(stderr, "orthova-lsp: unknown option %s\nTry 'orthova-lsp --help' for more information.\n", argv[i]);
    return 2;
  }
  // A client that goes away must end the server through a failed write, not
  // a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Descriptors 0 and 1 are used directly, past stdio's buffers, so nothing else may print to
  // stdout once the server runs.
  return run_server(0, 1);
}

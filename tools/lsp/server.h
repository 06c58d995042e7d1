// orthova-lsp's server: the language server protocol over a pair of file
// descriptors (standard input and output), framed as framing.h says.
//
// Two threads: the reader takes framed messages off the input and queues
// them, so that it never waits for a check; the worker answers them in
// order, keeps the open documents (full and incremental sync), and checks a
// document once it has rested for the debounce time after its last change
// (at once when it is opened), then publishes its diagnostics. Only the
// worker touches the engine and writes output.
//
// Lifecycle: requests before initialize are refused (ServerNotInitialized),
// requests after shutdown too (InvalidRequest); exit ends the server, with
// status 0 after shutdown and 1 without. Input that ends (the client went
// away) ends it the same way; so does output that can no longer be written.
// A message that is not JSON gets a ParseError answer, an unknown request
// MethodNotFound; unknown notifications are passed over.
//
// Positions are counted in UTF-16 code units unless the client offers UTF-8
// (general.positionEncodings), in every range it sends and receives.
//
// A project word list (.orthova-words) saved in the editor has every open
// document checked again.
//
// Settings (initializationOptions, and workspace/didChangeConfiguration's
// settings, either whole or under "orthova"):
//   variant       an English variant's name (american, en_GB, ...); also
//                 "language"
//   suggestions   "classic" or "extended" (the default)
//   severity      "information" (the default), "warning", "error" or "hint"
//   modes         { language id: mode name } over the built-in table
//   wordLists     more word-list files (as .orthova-words), a path or a list
//   debounce      milliseconds a changed document rests before its check (200)
// A setting whose value is not understood is reported (window/showMessage)
// and the one before it kept.
#pragma once

// Serves until exit, the input's end or output failure; the exit status.
int run_server(int in_fd, int out_fd);

// The base protocol's framing: each message is a header of "Name: value"
// lines, each ended by CR LF, an empty line, and Content-Length bytes of
// JSON. Header names are matched without regard to case; a header line
// ended by a bare LF is taken too. Other headers (Content-Type) are passed
// over, and so is a line that is no header at all.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

// The largest message taken; a longer one is read past and dropped.
constexpr size_t max_message_size = 256u << 20;

enum class frame_status {
  message,     // body holds one message
  bad_header,  // a header without a usable Content-Length, or a message over
               // max_message_size: dropped, reading goes on after it
  end,         // the input ended (or could not be read) before a whole message
};

// Buffered reading of a file descriptor that a stop flag can interrupt: the
// reader waits for input at most a tenth of a second at a time, and gives
// up (as at the input's end) once stop is set.
struct frame_reader {
  int fd = 0;
  const std::atomic<bool>* stop = nullptr;
  char buffer[65536];
  size_t have = 0;  // bytes in buffer
  size_t next = 0;  // the next byte to hand out
};

// Reads the next message into body.
frame_status read_frame(frame_reader& in, std::string& body);

// The framed form of a message body.
std::string frame(std::string_view body);

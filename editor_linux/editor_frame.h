// Messages between a module and its editor process: one per line over a
// stream socket. A message may hold anything but NUL (the page's texts hold
// line feeds): "\" is sent as "\\" and a line feed as "\n".
#pragma once

#include <cstddef>
#include <string>

// [any thread but audio] The message as one line, its line feed included.
std::string editor_frame_encode(const char* message);

// Collects received bytes and hands out whole messages, decoded.
struct editor_frame_reader {
  std::string pending;  // bytes after the last complete line
};

// [any thread but audio] Adds received bytes; calls on_message for every message they
// complete, in order. A message cut by an unknown escape keeps the escaped
// character as it is.
template <typename on_message_fn>
void editor_frame_feed(editor_frame_reader& reader, const char* bytes, size_t n, on_message_fn on_message);

// [any thread but audio] Sends the message as one line over a stream socket, without
// SIGPIPE when the peer has gone; false when not all of it went out.
bool editor_frame_send(int fd, const char* message);

// [any thread but audio] Decodes one line without its line feed.
std::string editor_frame_decode(const char* line, size_t n);

template <typename on_message_fn>
void editor_frame_feed(editor_frame_reader& reader, const char* bytes, size_t n, on_message_fn on_message) {
  reader.pending.append(bytes, n);
  size_t start = 0;
  for (size_t end; (end = reader.pending.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string message = editor_frame_decode(reader.pending.data() + start, end - start);
    on_message(message.c_str());
  }
  reader.pending.erase(0, start);
}

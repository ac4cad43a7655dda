// Messages between a module and its editor process: one per line over a
// stream socket. A message may hold anything but NUL (the page's texts hold
// line feeds): "\" is sent as "\\" and a line feed as "\n".
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// [any thread but audio] The message as one line, its line feed included.
std::string editor_frame_encode(const char *message);

// The longest line either side may send, line feed included. The longest
// messages are a value or gesture message "s %08x %08x" (19 bytes) and the
// editor's window "w " with at most 16 hexadecimal digits; anything longer is
// no message of ours, and a reader need not hold it.
inline constexpr size_t editor_frame_line_max = 64;

// Collects received bytes and hands out whole messages, decoded.
struct editor_frame_reader {
  std::string pending;  // bytes after the last complete line, fewer than editor_frame_line_max
};

// [any thread but audio] Adds received bytes; calls on_message for every message they
// complete, in order. A message cut by an unknown escape keeps the escaped
// character as it is. false once a line runs past editor_frame_line_max: the
// peer is broken, and the caller gives it up (nothing after is read).
template <typename on_message_fn>
bool editor_frame_feed(editor_frame_reader &reader, const char *bytes, size_t n, on_message_fn on_message);

// [any thread but audio] Sends the message as one line over a stream socket, without
// SIGPIPE when the peer has gone; false when not all of it went out.
bool editor_frame_send(int fd, const char *message);

// [any thread but audio] Decodes one line without its line feed.
std::string editor_frame_decode(const char *line, size_t n);

template <typename on_message_fn>
bool editor_frame_feed(editor_frame_reader &reader, const char *bytes, size_t n, on_message_fn on_message) {
  // Only the new bytes are searched: what is pending holds no line feed.
  for (const char *end = bytes + n; bytes < end;) {
    const char *line_end = static_cast<const char *>(memchr(bytes, '\n', size_t(end - bytes)));
    const size_t take = size_t((line_end ? line_end : end) - bytes);
    if (reader.pending.size() + take >= editor_frame_line_max) {
      reader.pending.clear();
      return false;
    }
    reader.pending.append(bytes, take);
    if (!line_end) break;
    const std::string message = editor_frame_decode(reader.pending.data(), reader.pending.size());
    reader.pending.clear();
    on_message(message.c_str());
    bytes = line_end + 1;
  }
  return true;
}

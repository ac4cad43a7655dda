/*
 * Escapes messages into single lines and back, and writes a line to a socket in full, resending
 * after partial or interrupted sends.
 */
#include "editor_frame.h"

#include <sys/socket.h>

#include <cerrno>

std::string editor_frame_encode(const char *message) {
  std::string line;
  for (const char *c = message; *c; ++c) {
    if (*c == '\\')
      line += "\\\\";
    else if (*c == '\n')
      line += "\\n";
    else
      line += *c;
  }
  line += '\n';
  return line;
}

std::string editor_frame_decode(const char *line, size_t n) {
  std::string message;
  message.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // A backslash that ends the line is kept as it is; any other escaped byte but n stands for
    // itself, so "\\" gives one backslash.
    if (line[i] == '\\' && i + 1 < n) {
      ++i;
      message += line[i] == 'n' ? '\n' : line[i];
    } else {
      message += line[i];
    }
  }
  return message;
}

bool editor_frame_send(int fd, const char *message) {
  const std::string line = editor_frame_encode(message);
  size_t sent = 0;
  while (sent < line.size()) {
    ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

#include "editor_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "editor_page_values.h"

extern char **environ;

namespace {

// The descriptor the program finds its socket on.
constexpr int program_fd = 3;
// How long a program may take to show its window before it counts as failed:
// a cold WebKitGTK start on a loaded machine takes seconds.
constexpr int start_timeout_ms = 30000;
// How long a program may take to leave once its socket closed before it is
// killed (it only tears its browser down).
constexpr int leave_timeout_ms = 3000;

int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void reap(editor_client *client, bool kill_first) {
  if (client->pid <= 0) return;
  if (kill_first) kill(client->pid, SIGKILL);
  while (waitpid(client->pid, nullptr, 0) < 0 && errno == EINTR) {}
  client->pid = 0;
}

void close_socket(editor_client *client) {
  if (client->fd >= 0) close(client->fd);
  client->fd = -1;
}

// The program has gone or broke the protocol: close, make sure it ends, reap.
void lose_program(editor_client *client) {
  close_socket(client);
  reap(client, true);
}

// No exception leaves for the host: a line that cannot even be built loses
// the program like a socket that fails.
bool send_line(editor_client *client, const char *message) {
  if (client->fd < 0) return false;
  bool sent = false;
  try {
    sent = editor_frame_send(client->fd, message);
  } catch (...) {}
  if (sent) return true;
  lose_program(client);
  return false;
}

void send_value(void *context, uint32_t index, float value) {
  char message[editor_protocol_value_chars];
  editor_protocol_format_value_utf8(message, index, value);
  send_line(static_cast<editor_client *>(context), message);
}

void gesture(void *context, editor_page_kind kind, uint32_t index, float value) {
  const editor_client_callbacks &c = static_cast<editor_client *>(context)->callbacks;
  auto callback = kind == editor_page_begin ? c.param_begin
                  : kind == editor_page_set ? c.param_set
                                            : c.param_end;
  callback(c.context, index, value);
}

// Page messages only; "m" texts are the program's own business (its news store).
void dispatch(editor_client *client, const char *message) {
  const editor_page_actions actions = {client, gesture, send_value, nullptr};
  editor_page_dispatch(client->values, client->count, message, actions);
}

// Reads what is there without waiting. false when the program has gone.
bool receive(editor_client *client, bool until_window) {
  char buffer[4096];
  for (;;) {
    if (until_window && client->window) return true;
    ssize_t n = recv(client->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    try {
      // A line longer than any message loses the program, as one that died.
      if (!editor_frame_feed(client->reader, buffer, size_t(n), [&](const char *message) {
            // "w <window>": the program's window, its first line; never from the page.
            if (message[0] == 'w' && message[1] == ' ') {
              if (!client->window) client->window = strtoul(message + 2, nullptr, 16);
            } else if (client->fd >= 0) {
              dispatch(client, message);
            }
          }))
        return false;
    } catch (...) {
      return false;  // out of memory: no exception leaves for the host
    }
    if (client->fd < 0) return false;
  }
}

pid_t spawn_program(const char *program, const char *page_path, unsigned long parent, int32_t width,
                    int32_t height, int child_fd) {
  char parent_text[24], size_text[32];
  snprintf(parent_text, sizeof parent_text, "%lx", parent);
  snprintf(size_text, sizeof size_text, "%dx%d", width, height);
  char *argv[] = {const_cast<char *>(program), parent_text, size_text, const_cast<char *>(page_path),
                  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // The socket on a fixed number, and nothing else of the host's: whatever
  // the host left without close-on-exec is closed too.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  pid_t pid = -1;
  if (posix_spawn_file_actions_adddup2(&actions, child_fd, program_fd) == 0 &&
      posix_spawn_file_actions_addclosefrom_np(&actions, program_fd + 1) == 0 &&
      posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
      posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
      posix_spawn(&pid, program, &actions, &attributes, argv, environ) != 0)
    pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

editor_client *editor_client_create(const char *program, const char *page_path, unsigned long parent,
                                    int32_t width, int32_t height, const editor_client_callbacks *callbacks,
                                    uint64_t count) {
  if (access(program, X_OK) != 0) return nullptr;
  editor_client *client = new (std::nothrow) editor_client{};
  if (!client) return nullptr;
  client->fd = -1;
  client->callbacks = *callbacks;
  client->count = count;
  client->values = static_cast<float *>(calloc(count ? count : 1, sizeof(float)));
  int ends[2];
  if (!client->values || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    free(client->values);
    delete client;
    return nullptr;
  }
  // dup2 onto the fixed number clears close-on-exec only when the numbers
  // differ; a host with descriptors 0 to 3 closed could hand us 3 itself.
  if (ends[1] == program_fd) {
    int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, program_fd + 1);
    close(ends[1]);
    ends[1] = moved;
  }
  client->fd = ends[0];
  client->pid = ends[1] >= 0 ? spawn_program(program, page_path, parent, width, height, ends[1]) : -1;
  if (ends[1] >= 0) close(ends[1]);
  bool started = client->pid > 0;
  for (int64_t deadline = now_ms() + start_timeout_ms; started && !client->window;) {
    pollfd readable = {client->fd, POLLIN, 0};
    int left = int(deadline - now_ms());
    int ready = left > 0 ? poll(&readable, 1, left) : 0;
    if (ready < 0 && errno == EINTR) continue;
    started = ready > 0 && receive(client, true);
  }
  if (!started) {
    lose_program(client);
    free(client->values);
    delete client;
    return nullptr;
  }
  return client;
}

void editor_client_destroy(editor_client *client) {
  if (!client) return;
  close_socket(client);
  // The program leaves when its socket closes; one that hangs is ended.
  for (int64_t deadline = now_ms() + leave_timeout_ms; client->pid > 0;) {
    pid_t done = waitpid(client->pid, nullptr, WNOHANG);
    if (done == client->pid || (done < 0 && errno != EINTR)) {
      client->pid = 0;
    } else if (now_ms() >= deadline) {
      reap(client, true);
    } else {
      timespec pause = {0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  free(client->values);
  delete client;
}

void editor_client_set_parameter(editor_client *client, uint32_t index, float value) {
  if (index >= client->count) return;
  client->values[index] = value;
  send_value(client, index, value);
}

bool editor_client_poll(editor_client *client) {
  if (client->fd < 0) return false;
  if (!receive(client, false)) lose_program(client);
  return client->fd >= 0;
}

bool editor_client_alive(const editor_client *client) { return client->fd >= 0; }

/*
 * Starts a child process that takes an open-file-description write lock on a whole file and keeps
 * it until the test lets go, with two pipes as the handshake. lock_holder_start forks and waits
 * for the child's ready byte; lock_holder_finish sends the go byte, reaps the child and closes all
 * four pipe ends, so each successful start needs a finish.
 */
#include "lock_holder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

void close_all(lock_holder &holder) {
  for (int *fd : {&holder.go[0], &holder.go[1], &holder.ready[0], &holder.ready[1]}) {
    // Each end is reset to -1, so a later call closes nothing twice.
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// The holder's life; its exit status says how far it got.
[[noreturn]] void hold(const lock_holder &holder, const std::string &path, const char *leave_behind) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
  // The zeroed l_start and l_len make the lock cover the whole file, however long it grows.
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  char go = 0;
  // F_OFD_SETLKW blocks until the lock is granted, so the ready byte below is sent only once it is
  // held.
  if (fd < 0 || fcntl(fd, F_OFD_SETLKW, &whole) != 0) _exit(1);
  if (write(holder.ready[1], "L", 1) != 1 || read(holder.go[0], &go, 1) != 1) _exit(2);
  if (leave_behind) {
    const size_t n = strlen(leave_behind);
    // Truncating first makes leave_behind the whole content even when the file was longer.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, leave_behind, n, 0) != ssize_t(n)) _exit(3);
  }
  _exit(0);  // the lock goes with the process
}

}  // namespace

bool lock_holder_start(lock_holder &holder, const std::string &path, const char *leave_behind) {
  if (pipe2(holder.go, O_CLOEXEC) != 0 || pipe2(holder.ready, O_CLOEXEC) != 0) {
    close_all(holder);
    return false;
  }
  holder.pid = fork();
  // hold never returns, so only the parent goes on.
  if (holder.pid == 0) hold(holder, path, leave_behind);
  char locked = 0;
  if (holder.pid > 0 && read(holder.ready[0], &locked, 1) == 1) return true;
  lock_holder_finish(holder);
  return false;
}

int lock_holder_finish(lock_holder &holder) {
  // Stays -1 when no child was started; otherwise it is the raw wait status.
  int status = -1;
  if (holder.pid > 0) {
    // A write that fails finds the holder gone already.
    [[maybe_unused]] const ssize_t sent = write(holder.go[1], "G", 1);
    while (waitpid(holder.pid, &status, 0) < 0 && errno == EINTR) {}
    holder.pid = -1;
  }
  close_all(holder);
  return status;
}

// Another process holding a whole-file write lock, of the open-file-
// description kind the news store takes, until the test lets it go.
#pragma once

#include <sys/types.h>

#include <string>

struct lock_holder {
  pid_t pid = -1;
  int go[2] = {-1, -1};     // a byte from the test lets the holder go
  int ready[2] = {-1, -1};  // a byte from the holder: it holds the lock
};

// Starts the holder on path (created when absent) and returns once it holds
// the lock; false when it could not. When leave_behind is given the holder
// writes it as the file's whole content before it lets go.
bool lock_holder_start(lock_holder &holder, const std::string &path, const char *leave_behind = nullptr);

// Lets the holder go and waits for it: its exit status, 0 when it held the
// lock and wrote what it was to leave behind.
int lock_holder_finish(lock_holder &holder);

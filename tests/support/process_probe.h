// What the Linux editor tests look at in /proc: the test process's children
// (the editor processes it started), their descriptors and their end, and
// whether a process waits for a file lock.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Children of this process, zombies included.
std::vector<pid_t> probe_children();
// The state letter of a process ('Z' zombie), or 0 when it is gone.
char probe_state(pid_t pid);
// Whether every child this process started (an editor process) has gone,
// reaped, not left as a zombie.
bool probe_no_child_left();
// The targets of a process's open descriptors ("pipe:[123]", paths ...).
std::vector<std::string> probe_descriptors(pid_t pid);
// The target of one of our own descriptors.
std::string probe_own_descriptor(int fd);
// Whether some thread of the process (or of the thread's process, given a
// thread id) waits in fcntl, as a lock request does.
bool probe_waits_in_fcntl(pid_t pid);

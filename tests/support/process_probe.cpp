/*
 * Reads Linux /proc so tests can see processes: the test's own children, a process's state letter,
 * the targets of its open descriptors, and whether any of its threads is in the fcntl system call.
 * Each call reads the files anew and gives an empty or zero result when one cannot be opened,
 * which also covers a process that has gone. probe_no_child_left combines probe_children with
 * probe_state.
 */
#include "process_probe.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

std::vector<pid_t> probe_children() {
  std::vector<pid_t> children;
  DIR *tasks = opendir("/proc/self/task");
  if (!tasks) return children;
  // Each thread has its own children file, so every thread is read to catch children forked from
  // any of them.
  while (dirent *task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + task->d_name + "/children");
    for (pid_t pid; in >> pid;) children.push_back(pid);
  }
  closedir(tasks);
  return children;
}

char probe_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The command name in parentheses may itself hold spaces or ')', so the last ')' is used; the
  // state letter comes one space after it, e.g. "123 (a b) S 1" gives 'S'.
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

std::vector<std::string> probe_descriptors(pid_t pid) {
  std::vector<std::string> targets;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR *fds = opendir(folder.c_str());
  if (!fds) return targets;
  while (dirent *fd = readdir(fds)) {
    if (fd->d_name[0] == '.') continue;
    char target[PATH_MAX];
    ssize_t n = readlink((folder + "/" + fd->d_name).c_str(), target, sizeof target - 1);
    // readlink writes no terminating zero, so only n bytes are taken.
    if (n > 0) targets.emplace_back(target, size_t(n));
  }
  closedir(fds);
  return targets;
}

std::string probe_own_descriptor(int fd) {
  char target[PATH_MAX];
  ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, size_t(n)) : std::string();
}

bool probe_waits_in_fcntl(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *dir = opendir(tasks.c_str());
  if (!dir) return false;
  bool waiting = false;
  while (dirent *task = readdir(dir)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + task->d_name + "/syscall");
    long number = -1;
    // The syscall file starts with the number of the call the thread is in; text such as "running"
    // fails the read and leaves number at -1.
    if ((in >> number) && number == SYS_fcntl) waiting = true;
  }
  closedir(dir);
  return waiting;
}

bool probe_no_child_left() {
  for (pid_t pid : probe_children())
    if (probe_state(pid)) return false;
  return true;
}

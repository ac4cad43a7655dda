// Loads a module file the way a host does (dlopen, or LoadLibrary under
// Windows) and finds its exports by name.
#pragma once

#include <string>

struct IPluginFactory3;

struct loaded_module {
  void *handle = nullptr;
  std::string error;

  explicit loaded_module(const std::string &path);
  ~loaded_module();
  loaded_module(const loaded_module &) = delete;
  void *symbol(const char *name) const;
};

// A build-tree path as the module's platform names it: unchanged on Linux,
// the Wine drive Z: with backslashes under Windows.
std::string native_path(const std::string &build_path);

// Enters a VST 3 module as a host does (ModuleEntry first on Linux) and
// returns its factory; null when the module refuses or lacks an entry.
IPluginFactory3 *vst3_module_enter(const loaded_module &module);
// Leaves it again (ModuleExit on Linux); true where there is nothing to leave.
bool vst3_module_leave(const loaded_module &module);

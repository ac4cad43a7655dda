#include "module_loader.h"

#include "abi_factory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

loaded_module::loaded_module(const std::string &path) {
#if defined(_WIN32)
  handle = LoadLibraryA(path.c_str());
  if (!handle) error = "LoadLibrary failed with " + std::to_string(GetLastError());
#else
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = dlerror();
#endif
}

loaded_module::~loaded_module() {
  if (!handle) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle));
#else
  dlclose(handle);
#endif
}

void *loaded_module::symbol(const char *name) const {
#if defined(_WIN32)
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

std::string native_path(const std::string &build_path) {
#if defined(_WIN32)
  std::string path = "Z:" + build_path;
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
#else
  return build_path;
#endif
}

IPluginFactory3 *vst3_module_enter(const loaded_module &module) {
#if !defined(_WIN32)
  auto entry = reinterpret_cast<bool (*)(void *)>(module.symbol("ModuleEntry"));
  if (!entry || !entry(module.handle)) return nullptr;
#endif
  auto get_factory = reinterpret_cast<IPluginFactory3 *(*)()>(module.symbol("GetPluginFactory"));
  return get_factory ? get_factory() : nullptr;
}

bool vst3_module_leave(const loaded_module &module) {
#if defined(_WIN32)
  (void)module;
  return true;
#else
  auto exit = reinterpret_cast<bool (*)()>(module.symbol("ModuleExit"));
  return exit && exit();
#endif
}

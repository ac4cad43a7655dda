// A browser runtime installed for one test: version folders under the
// test's own folder holding a client library, and the updater's registry
// value naming one of them. The registry entries live in the build tree's
// Wine prefix; whatever a test writes is removed when it ends (and before it
// starts, after a run that was stopped).
#pragma once

#include <windows.h>

#include <string>

// Where a value is written: per machine or per user, in the registry view
// the updater (a 32-bit program) uses or in the 64-bit one.
enum class runtime_location { machine, user, machine_64 };

struct runtime_install {
  explicit runtime_install(std::string base_folder);
  ~runtime_install();
  runtime_install(const runtime_install &) = delete;

  std::string base;  // the folder that holds the version folders

  // Creates <base>\<name>\EBWebView\x64 with the client library: "client"
  // (records, then forwards to the stand-in runtime), "no-entry" (a library
  // without the client's export) or "" (the folder stays empty). Returns
  // <base>\<name>.
  std::wstring add_folder(const std::string &name, const char *client = "client");

  // The key without the value.
  void add_key(runtime_location where);
  // The value as a string with its terminator.
  void set_text(runtime_location where, const std::wstring &text);
  // The value with any type and exactly these bytes.
  void set_value(runtime_location where, DWORD type, const void *data, DWORD bytes);

  // Removes the key from every location it was written to.
  static void clear();
  // Whether the per-machine key shows in the 32-bit view.
  static bool machine_key_in_32_bit_view();
};

// The test's build-tree paths under Wine: drive Z:, backslashes.
std::string wine_path(std::string unix_path);
std::wstring wide_of(const std::string &text);

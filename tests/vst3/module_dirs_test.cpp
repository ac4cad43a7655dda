// The module's folders: derived from a module path, and from where the
// system really loaded a module that lies in a bundle.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "alloc_hooks.h"
#include "module_dirs.h"
#include "module_loader.h"

namespace {

// module_dirs_set takes a module path and its separator; module_dir is the path without its last
// component, and resources_dir is that folder's parent with "Resources" appended.
TEST(vst3_module_dirs, derived_from_the_module_path) {
  struct row {
    const char *path;
    char sep;
    const char *module, *resources;
  } rows[] = {
      {"C:\\Plugins\\quenvar-skarrow.vst3\\Contents\\x86_64-win\\quenvar-skarrow.vst3", '\\',
       "C:\\Plugins\\quenvar-skarrow.vst3\\Contents\\x86_64-win",
       "C:\\Plugins\\quenvar-skarrow.vst3\\Contents\\Resources"},
      {"/usr/lib/vst3/quenvar-skarrow.vst3/Contents/x86_64-linux/quenvar-skarrow.so", '/',
       "/usr/lib/vst3/quenvar-skarrow.vst3/Contents/x86_64-linux",
       "/usr/lib/vst3/quenvar-skarrow.vst3/Contents/Resources"},
      {"C:\\quenvar-skarrow.vst3", '\\', "C:", "\\Resources"},
  };
  // In the last row the module lies directly under "C:", so module_dir is "C:", its parent is
  // empty, and resources_dir is just the separator and "Resources".
  for (const row &r : rows) {
    ASSERT_EQ(module_dirs_set(r.path, r.sep), 0) << r.path;
    EXPECT_STREQ(module_dir, r.module);
    EXPECT_STREQ(resources_dir, r.resources);
    // Clearing returns both folders to null, so each row starts from nothing.
    module_dirs_clear();
    EXPECT_EQ(module_dir, nullptr);
  }
  // A path with no separator cannot be split and gives -1.
  EXPECT_EQ(module_dirs_set("quenvar-skarrow.vst3", '\\'), -1);
  // Two allocations are made, one per folder; failing either one gives -1 and leaves both null, so
  // the first folder is not left behind when the second fails.
  for (long failing : {1, 2}) {
    alloc_hooks_fail_at(failing);
    EXPECT_EQ(module_dirs_set(rows[0].path, '\\'), -1);
    alloc_hooks_fail_at(0);
    EXPECT_EQ(module_dir, nullptr);
    EXPECT_EQ(resources_dir, nullptr);
  }
}

TEST(vst3_module_dirs, set_when_the_system_loads_the_module) {
  const std::string bundle = native_path(SKARROW_PROBE_BUNDLE);
#if defined(_WIN32)
  const std::string module_path = bundle + "\\Contents\\x86_64-win\\quenvar-skarrow.vst3";
  const std::string expected_module = bundle + "\\Contents\\x86_64-win";
  const std::string expected_resources = bundle + "\\Contents\\Resources";
#else
  const std::string module_path = bundle + "/Contents/x86_64-linux/quenvar-skarrow.so";
  const std::string expected_module = bundle + "/Contents/x86_64-linux";
  const std::string expected_resources = bundle + "/Contents/Resources";
#endif
  loaded_module probe(module_path);
  ASSERT_TRUE(probe.handle) << probe.error;
#if !defined(_WIN32)
  auto entry = reinterpret_cast<bool (*)(void *)>(probe.symbol("ModuleEntry"));
  ASSERT_TRUE(entry && entry(probe.handle));
#endif
  auto dirs = reinterpret_cast<void (*)(const char **, const char **)>(probe.symbol("module_dirs_probe"));
  ASSERT_TRUE(dirs);
  const char *module = nullptr, *resources = nullptr;
  dirs(&module, &resources);
  ASSERT_TRUE(module && resources);
  EXPECT_EQ(std::string(module), expected_module);
  EXPECT_EQ(std::string(resources), expected_resources);
#if !defined(_WIN32)
  // ModuleExit clears them again, so the probe then reports null.
  auto exit = reinterpret_cast<bool (*)()>(probe.symbol("ModuleExit"));
  ASSERT_TRUE(exit && exit());
  dirs(&module, &resources);
  EXPECT_EQ(module, nullptr);
#endif
}

#if defined(_WIN32)
// Users install under folders named after them: a name outside any ANSI code
// page still gives both folders, in UTF-8.
TEST(vst3_module_dirs, folder_named_outside_the_ansi_code_page) {
  // GetTempPathW returns the length without the terminator, or the size needed when the buffer is
  // too small, so a value above MAX_PATH means the path did not fit.
  wchar_t temp[MAX_PATH + 1];
  const DWORD temp_chars = GetTempPathW(MAX_PATH + 1, temp);
  ASSERT_TRUE(temp_chars > 0 && temp_chars <= MAX_PATH);
  const std::wstring root = std::wstring(temp) + L"skarrow-dirs-" + std::to_wstring(GetCurrentProcessId()) +
                            L"\\Plug-ins \u00dcberblick \u2713 \u97f3";
  // Folders are created from the outermost down; the process id keeps runs apart, and a folder
  // left by an earlier run is accepted.
  const std::wstring folders[] = {root.substr(0, root.rfind(L'\\')), root, root + L"\\quenvar-skarrow.vst3",
                                  root + L"\\quenvar-skarrow.vst3\\Contents",
                                  root + L"\\quenvar-skarrow.vst3\\Contents\\x86_64-win"};
  for (const std::wstring &folder : folders)
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring module_path = folders[4] + L"\\quenvar-skarrow.vst3";
  const std::string built =
      native_path(SKARROW_PROBE_BUNDLE) + "\\Contents\\x86_64-win\\quenvar-skarrow.vst3";
  // The build tree's path is ASCII.
  ASSERT_TRUE(CopyFileW(std::wstring(built.begin(), built.end()).c_str(), module_path.c_str(), FALSE));
  HMODULE probe = LoadLibraryW(module_path.c_str());
  ASSERT_NE(probe, nullptr) << GetLastError();
  auto dirs = reinterpret_cast<void (*)(const char **, const char **)>(
      reinterpret_cast<void *>(GetProcAddress(probe, "module_dirs_probe")));
  ASSERT_TRUE(dirs);
  const char *module = nullptr, *resources = nullptr;
  dirs(&module, &resources);
  auto utf8 = [](const std::wstring &text) {
    // Each UTF-16 unit gives at most three UTF-8 bytes, so the buffer is large enough; it is then
    // cut to the length actually written.
    std::string out(text.size() * 3, '\0');
    out.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(),
                                          int(out.size()), nullptr, nullptr)));
    return out;
  };
  EXPECT_EQ(std::string(module ? module : "(null)"), utf8(folders[4]));
  EXPECT_EQ(std::string(resources ? resources : "(null)"), utf8(folders[3] + L"\\Resources"));
  FreeLibrary(probe);
  DeleteFileW(module_path.c_str());
  // Removed innermost first, since a folder must be empty before it can go.
  for (int i = 4; i >= 0; --i) RemoveDirectoryW(folders[i].c_str());
}
#endif

}  // namespace

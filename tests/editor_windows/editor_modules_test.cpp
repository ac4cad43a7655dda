// The editor inside the built modules, each copied into a bundle of the
// test's own and loaded from there the way a host loads it: however soon the
// host unloads a module after closing its editor, the module stays mapped
// until its editor thread is gone, and that thread unloads it on its way out.
#include <gtest/gtest.h>

#include <windows.h>

#include <lv2/ui/ui.h>

#include <string>
#include <vector>

#include "abi_edit_controller.h"
#include "abi_factory.h"
#include "abi_plug_view.h"
#include "class_ids.h"
#include "editor_fixture.h"
#include "module_loader.h"
#include "plug_view.h"
#include "test_host.h"

#ifndef SKARROW_VST3_MODULE
#error "SKARROW_VST3_MODULE and SKARROW_LV2_MODULE name the built modules"
#endif

namespace {

// ntdll's loader interfaces the test watches and holds the loader with.
// LdrRegisterDllNotification: the callback runs on the thread that unloads,
// under the loader lock. Loaded and unloaded data share this layout.
struct dll_notification {
  ULONG flags;
  const void *full_name;  // UNICODE_STRING
  const void *base_name;
  void *base;
  ULONG size;
};
constexpr ULONG dll_unloaded = 2;  // LDR_DLL_NOTIFICATION_REASON_UNLOADED
using dll_callback = void(CALLBACK *)(ULONG reason, const dll_notification *data, void *context);
using register_notification_fn = LONG(NTAPI *)(ULONG flags, dll_callback callback, void *context,
                                               void **cookie);
using unregister_notification_fn = LONG(NTAPI *)(void *cookie);
using lock_loader_fn = LONG(NTAPI *)(ULONG flags, ULONG *disposition, ULONG_PTR *cookie);
using unlock_loader_fn = LONG(NTAPI *)(ULONG flags, ULONG_PTR cookie);

template <typename T>
T ntdll(const char *name) {
  return reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

std::wstring wide(const std::string &text) {
  int chars = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(size_t(chars > 0 ? chars - 1 : 0), L'\0');
  if (chars > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), chars);
  return out;
}

// What one module offers a host: where it goes in a bundle, how an editor
// opens and how the host closes it and lets go of the instance.
struct module_kind {
  const char *name;
  const char *built;  // the module file in the build tree
  // Bundle layout under root: the module file's path and the folder that
  // holds index.html (for LV2 also the bundle path the host names).
  std::wstring (*module_file)(const std::wstring &root);
  std::wstring (*page_folder)(const std::wstring &root);
  void *(*open)(HMODULE module, const std::wstring &root, HWND parent);
  HWND (*window)(void *session);
  void (*close)(void *session);
};

// VST 3: a controller, its view attached to the parent window.
struct vst3_session {
  void *edit;
  IPlugView *view;
};

std::wstring vst3_file(const std::wstring &root) {
  return root + L"\\quenvar-skarrow.vst3\\Contents\\x86_64-win\\quenvar-skarrow.vst3";
}
std::wstring vst3_pages(const std::wstring &root) {
  return root + L"\\quenvar-skarrow.vst3\\Contents\\Resources";
}

void *vst3_open(HMODULE module, const std::wstring &, HWND parent) {
  auto get_factory = reinterpret_cast<IPluginFactory3 *(*)()>(
      reinterpret_cast<void *>(GetProcAddress(module, "GetPluginFactory")));
  if (!get_factory) return nullptr;
  IPluginFactory3 *factory = get_factory();
  void *edit = nullptr;
  if (factory->vtbl->createInstance(factory, controller_cid.bytes, IEditController_iid.bytes, &edit) !=
      kResultOk)
    return nullptr;
  auto *vtbl = *static_cast<const IEditControllerVtbl *const *>(edit);
  auto *view = reinterpret_cast<IPlugView *>(vtbl->createView(edit, "editor"));
  if (view && view->vtbl->attached(view, parent, "HWND") == kResultOk) return new vst3_session{edit, view};
  if (view) release(view);
  release(edit);
  return nullptr;
}

HWND vst3_window(void *session) {
  return reinterpret_cast<plug_view *>(static_cast<vst3_session *>(session)->view)
      ->editor_host->editor_window;
}

void vst3_close(void *session) {
  auto *s = static_cast<vst3_session *>(session);
  s->view->vtbl->removed(s->view);
  release(s->view);
  release(s->edit);
  delete s;
}

// LV2: the UI instantiated with the parent feature, in the bundle folder.
struct lv2_session {
  const LV2UI_Descriptor *descriptor;
  LV2UI_Handle handle;
  LV2UI_Widget widget;
};

std::wstring lv2_file(const std::wstring &root) {
  return root + L"\\quenvar-skarrow.lv2\\quenvar-skarrow.dll";
}
std::wstring lv2_pages(const std::wstring &root) { return root + L"\\quenvar-skarrow.lv2"; }

void lv2_write(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void *) {}

void *lv2_open(HMODULE module, const std::wstring &root, HWND parent) {
  auto entry = reinterpret_cast<const LV2UI_Descriptor *(*)(uint32_t)>(
      reinterpret_cast<void *>(GetProcAddress(module, "lv2ui_descriptor")));
  const LV2UI_Descriptor *descriptor = entry ? entry(0) : nullptr;
  if (!descriptor) return nullptr;
  // Hosts name the bundle in UTF-8, separator included.
  const std::string bundle = utf8_of(lv2_pages(root)) + "\\";
  LV2_Feature parent_feature = {LV2_UI__parent, parent};
  const LV2_Feature *features[] = {&parent_feature, nullptr};
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle handle = descriptor->instantiate(descriptor, "https://quenvar.com/plugins/skarrow",
                                                bundle.c_str(), lv2_write, nullptr, &widget, features);
  return handle ? new lv2_session{descriptor, handle, widget} : nullptr;
}

HWND lv2_window(void *session) { return static_cast<HWND>(static_cast<lv2_session *>(session)->widget); }

void lv2_close(void *session) {
  auto *s = static_cast<lv2_session *>(session);
  s->descriptor->cleanup(s->handle);
  delete s;
}

const module_kind module_kinds[] = {
    {"vst3", SKARROW_VST3_MODULE, vst3_file, vst3_pages, vst3_open, vst3_window, vst3_close},
    {"lv2", SKARROW_LV2_MODULE, lv2_file, lv2_pages, lv2_open, lv2_window, lv2_close},
};

void PrintTo(const module_kind &kind, std::ostream *out) { *out << kind.name; }

// One module copied into a bundle under a folder of the fixture's, with the
// stand-in runtime as its WebView2Loader.dll; the unloads of its image and
// the editor threads the stand-in meets are recorded.
struct editor_modules : testing::TestWithParam<module_kind> {
  editor_fixture f;
  const module_kind &kind = GetParam();
  std::wstring root;
  std::wstring module_path;
  HMODULE module = nullptr;
  DWORD host_thread = GetCurrentThreadId();

  // The recorder's state, shared with the callbacks below.
  static inline editor_modules *active = nullptr;
  void (*fixture_record)(standin_probe *, HWND, const char *) = nullptr;
  SRWLOCK lock = SRWLOCK_INIT;
  std::vector<HANDLE> editor_threads;
  void *image = nullptr;              // the module's base while loaded
  std::vector<DWORD> unload_threads;  // of each unload of image
  void *notification_cookie = nullptr;
  // Taking the loader lock when the stand-in sees this entry (on the editor
  // thread); the host thread then holds it.
  const char *hold_at = nullptr;
  HWND lock_window = nullptr;
  ULONG_PTR loader_cookie = 0;
  bool loader_held = false;

  void SetUp() override {
    active = this;
    fixture_record = f.probe.record;
    f.probe.record = record;
    auto register_notification = ntdll<register_notification_fn>("LdrRegisterDllNotification");
    ASSERT_NE(register_notification, nullptr);
    ASSERT_EQ(register_notification(0, notified, this, &notification_cookie), 0);
    lock_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(lock_window, nullptr);
    SetWindowLongPtrW(lock_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(lock_procedure));
    install(wide(f.folder) + L"\\Plug-ins");
  }
  void TearDown() override {
    release_loader();
    if (module) FreeLibrary(module);
    wait_for_editor_threads();
    ntdll<unregister_notification_fn>("LdrUnregisterDllNotification")(notification_cookie);
    for (HANDLE thread : editor_threads) CloseHandle(thread);
    if (lock_window) DestroyWindow(lock_window);
    f.probe.record = fixture_record;
    active = nullptr;
  }

  // Copies the built module, the page and the stand-in loader into root.
  void install(const std::wstring &folder) {
    root = folder;
    module_path = kind.module_file(root);
    const std::wstring module_dir = module_path.substr(0, module_path.rfind(L'\\'));
    // Every folder below the fixture's, top down.
    for (const std::wstring &folder : {module_dir, kind.page_folder(root)})
      for (size_t end = folder.find(L'\\', f.folder.size() + 1);; end = folder.find(L'\\', end + 1)) {
        CreateDirectoryW(folder.substr(0, end).c_str(), nullptr);
        if (end == std::wstring::npos) break;
      }
    ASSERT_TRUE(CopyFileW(wide(native_path(kind.built)).c_str(), module_path.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(wide(f.folder + "\\WebView2Loader.dll").c_str(),
                          (module_dir + L"\\WebView2Loader.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(wide(f.folder + "\\index.html").c_str(),
                          (kind.page_folder(root) + L"\\index.html").c_str(), FALSE));
  }

  HMODULE load() {
    module = LoadLibraryW(module_path.c_str());
    AcquireSRWLockExclusive(&lock);
    image = module;
    ReleaseSRWLockExclusive(&lock);
    return module;
  }
  // The host lets go of the module, as it does once its last instance is gone.
  void unload() {
    FreeLibrary(module);
    module = nullptr;
  }
  bool mapped() const { return GetModuleHandleW(module_path.c_str()) != nullptr; }
  size_t unloads() {
    AcquireSRWLockShared(&lock);
    size_t n = unload_threads.size();
    ReleaseSRWLockShared(&lock);
    return n;
  }
  std::vector<DWORD> unloaders() {
    AcquireSRWLockShared(&lock);
    std::vector<DWORD> out = unload_threads;
    ReleaseSRWLockShared(&lock);
    return out;
  }
  std::vector<HANDLE> threads() {
    AcquireSRWLockShared(&lock);
    std::vector<HANDLE> out = editor_threads;
    ReleaseSRWLockShared(&lock);
    return out;
  }
  static bool ended(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }
  // Only a deadlock reaches the limit.
  bool wait_for_editor_threads() {
    for (HANDLE thread : threads())
      if (WaitForSingleObject(thread, 30000) != WAIT_OBJECT_0) return false;
    return true;
  }
  void release_loader() {
    if (!loader_held) return;
    loader_held = false;
    ntdll<unlock_loader_fn>("LdrUnlockLoaderLock")(0, loader_cookie);
  }

  static void record(standin_probe *probe, HWND window, const char *entry) {
    editor_modules *self = active;
    self->fixture_record(probe, window, entry);
    if (GetCurrentThreadId() == self->host_thread) return;
    AcquireSRWLockExclusive(&self->lock);
    bool known = false;
    for (HANDLE thread : self->editor_threads) known = known || GetThreadId(thread) == GetCurrentThreadId();
    HANDLE thread = nullptr;
    if (!known && DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                                  SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0))
      self->editor_threads.push_back(thread);
    ReleaseSRWLockExclusive(&self->lock);
    if (self->hold_at && strcmp(entry, self->hold_at) == 0) {
      self->hold_at = nullptr;
      // The host thread serves sent messages while it waits for this thread.
      SendMessageW(self->lock_window, WM_APP, 0, 0);
    }
  }
  static LRESULT CALLBACK lock_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    editor_modules *self = active;
    if (message == WM_APP && self && !self->loader_held) {
      ULONG disposition = 0;
      self->loader_held =
          ntdll<lock_loader_fn>("LdrLockLoaderLock")(0, &disposition, &self->loader_cookie) == 0;
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  static void CALLBACK notified(ULONG reason, const dll_notification *data, void *context) {
    auto *self = static_cast<editor_modules *>(context);
    if (reason != dll_unloaded) return;
    AcquireSRWLockExclusive(&self->lock);
    if (data->base == self->image) {
      self->unload_threads.push_back(GetCurrentThreadId());
      self->image = nullptr;
    }
    ReleaseSRWLockExclusive(&self->lock);
  }
};

// While the editor runs, the host's reference is not what keeps the module
// mapped: the editor thread holds one of its own.
TEST_P(editor_modules, editor_thread_holds_the_module_while_it_runs) {
  HMODULE image = load();
  ASSERT_NE(image, nullptr);
  void *session = kind.open(module, root, f.parent);
  ASSERT_NE(session, nullptr);
  unload();
  EXPECT_TRUE(mapped());
  EXPECT_EQ(unloads(), 0u);
  ASSERT_EQ(threads().size(), 1u);
  EXPECT_FALSE(ended(threads()[0]));
  // Taken again, it is the same image, never unloaded in between.
  ASSERT_EQ(LoadLibraryW(module_path.c_str()), image);
  module = image;
  kind.close(session);
  unload();
  ASSERT_TRUE(wait_for_editor_threads());
  EXPECT_FALSE(mapped());
  EXPECT_EQ(unloads(), 1u);
}

// A failed start: the host's thread holds the loader from the moment the
// editor thread is about to give up until the host has unloaded the module;
// only then can the editor thread end. The module outlives the host's
// reference and goes with the editor thread's own last call, on that thread.
TEST_P(editor_modules, failed_start_unloads_the_module_from_its_own_thread) {
  ASSERT_NE(load(), nullptr);
  f.probe.fail[standin_fail_create_environment] = E_FAIL;
  hold_at = "apartment sta";  // recorded inside the environment's creation
  EXPECT_EQ(kind.open(module, root, f.parent), nullptr);
  ASSERT_TRUE(loader_held);
  unload();
  EXPECT_TRUE(mapped());
  EXPECT_EQ(unloads(), 0u);
  ASSERT_EQ(threads().size(), 1u);
  EXPECT_FALSE(ended(threads()[0]));
  release_loader();
  ASSERT_TRUE(wait_for_editor_threads());
  EXPECT_FALSE(mapped());
  EXPECT_EQ(unloaders(), std::vector<DWORD>{GetThreadId(threads()[0])});
}

// Open, close, unload at once, many times in one process, with the editor
// closed before its window goes and with the host's window destroyed first.
TEST_P(editor_modules, open_close_unload_cycles) {
  for (bool parent_first : {false, true}) {
    for (int cycle = 0; cycle < 4; ++cycle) {
      SCOPED_TRACE(testing::Message() << (parent_first ? "parent destroyed first, " : "editor closed first, ")
                                      << "cycle " << cycle);
      HWND parent = CreateWindowExW(0, L"skarrow_test_parent", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                    0, 900, 500, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(parent, nullptr);
      ASSERT_NE(load(), nullptr);
      void *session = kind.open(module, root, parent);
      ASSERT_NE(session, nullptr);
      if (parent_first) DestroyWindow(parent);
      kind.close(session);
      if (!parent_first) DestroyWindow(parent);
      unload();
      ASSERT_TRUE(wait_for_editor_threads());
      EXPECT_FALSE(mapped());
      EXPECT_EQ(unloads(), 1u);
      AcquireSRWLockExclusive(&lock);
      for (HANDLE thread : editor_threads) CloseHandle(thread);
      editor_threads.clear();
      unload_threads.clear();
      ReleaseSRWLockExclusive(&lock);
    }
  }
}

// Users install under folders named after them: the module finds its loader
// and page in a folder whose name no ANSI code page holds.
TEST_P(editor_modules, opens_in_a_folder_named_outside_the_ansi_code_page) {
  install(wide(f.folder) + L"\\Plug-ins \u00dcberblick \u2713 \u97f3");
  ASSERT_NE(load(), nullptr);
  void *session = kind.open(module, root, f.parent);
  ASSERT_NE(session, nullptr);
  HWND window = kind.window(session);
  EXPECT_EQ(GetAncestor(window, GA_PARENT), f.parent);
  std::vector<std::string> navigations;
  for (const std::string &entry : f.records(window))
    if (entry.rfind("Navigate ", 0) == 0) navigations.push_back(entry);
  ASSERT_EQ(navigations.size(), 1u);
  EXPECT_EQ(navigations[0].rfind("Navigate " + utf8_of(kind.page_folder(root)), 0), 0u) << navigations[0];
  EXPECT_EQ(navigations[0].substr(navigations[0].size() - 11), "\\index.html");
  kind.close(session);
  unload();
  ASSERT_TRUE(wait_for_editor_threads());
  EXPECT_FALSE(mapped());
}

INSTANTIATE_TEST_SUITE_P(built, editor_modules, testing::ValuesIn(module_kinds),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

/*
 * Sets up and inspects a real editor host for tests. Each fixture makes a numbered folder under
 * the process's first temporary path with index.html and a copied WebView2Loader.dll, points TMP
 * and TEMP at a tmp subfolder, publishes its probe's address in an environment variable and opens
 * a visible parent window. create gives every editor a slot as callback context; gesture, text and
 * probe callbacks append to entries and module_calls under one SRW lock, and the readers copy out
 * under the shared lock. page_says and pump_until dispatch this thread's messages until a marker
 * proves handling, and the counting helpers back expect_nothing_left.
 */
#include "editor_fixture.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

#ifndef STANDIN_DIR
#error "STANDIN_DIR names the folder of the stand-in builds"
#endif

namespace {

// The most recently constructed fixture; handle_text's context is the editor host, not the
// fixture, so it reaches the fixture through this.
editor_fixture *active = nullptr;

// Two passes: the first returns the length with the terminator, e.g. "ab" gives 3, so the string
// holds 2 characters; the second writes all 3, the terminator landing in the string's own extra
// slot. Empty text or a failed conversion gives an empty string.
std::wstring wide(const std::string &text) {
  int chars = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(chars > 0 ? chars - 1 : 0), L'\0');
  if (chars > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), chars);
  return out;
}

// Build paths are Unix paths; Wine shows the root as drive Z:.
std::string windows_path(std::string path) {
  // e.g. "/build/x" becomes "Z:\build\x".
  for (char &c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// pFrom must end in two terminators; push_back adds the second after the one c_str already gives.
// The flags suppress every dialog, and the result is not checked, so a missing folder is no error.
void remove_tree(const std::string &folder) {
  std::wstring from = wide(folder);
  from.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&operation);
}

// Default handling only: the window exists to parent embedded editors.
LRESULT CALLBACK parent_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

// The same two-pass conversion as wide, towards UTF-8.
std::string utf8_of(const std::wstring &text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
  if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
  return out;
}

editor_fixture::editor_fixture() {
  active = this;
  // The process's own temporary folder, before any fixture redirected it.
  static char base[MAX_PATH];
  // GetTempPathA reads TMP and TEMP, which this constructor overwrites below, so the path is taken
  // only while base is still empty.
  if (!base[0]) GetTempPathA(MAX_PATH, base);
  static unsigned serial = 0;
  char name[MAX_PATH + 64];
  // Process id and serial keep folders apart across processes and across fixtures in one process,
  // e.g. a base followed by "skarrow-editor-1234-2".
  snprintf(name, sizeof name, "%sskarrow-editor-%lu-%u", base, GetCurrentProcessId(), ++serial);
  folder = name;
  remove_tree(folder);  // left by an earlier run that was stopped
  CreateDirectoryA(folder.c_str(), nullptr);
  loader_folder = folder;
  resources_dir = folder;
  // This process's temporary folder: the editor's temporary file and
  // user-data folder land here, apart from other test processes.
  std::string temp = folder + "\\tmp";
  CreateDirectoryA(temp.c_str(), nullptr);
  // The trailing backslash keeps the form GetTempPath returns, a folder path ending in a
  // separator.
  SetEnvironmentVariableA("TMP", (temp + "\\").c_str());
  SetEnvironmentVariableA("TEMP", (temp + "\\").c_str());
  FILE *page = fopen((folder + "\\index.html").c_str(), "w");
  if (page) {
    fputs("<!doctype html><title>Skarrow</title>\n", page);
    fclose(page);
  }
  // Every fixture starts with the "full" loader; tests switch it with use_loader before create.
  use_loader("full");

  probe.context = this;
  probe.record = record;
  char address[32];
  // The probe's address in hexadecimal, so code loaded into this process later can turn the
  // variable back into a pointer and reach record and the fail table.
  snprintf(address, sizeof address, "%llx",
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&probe)));
  SetEnvironmentVariableA(standin_probe_variable, address);

  WNDCLASSEXW parent_class{};
  parent_class.cbSize = sizeof parent_class;
  parent_class.lpfnWndProc = parent_procedure;
  parent_class.lpszClassName = L"skarrow_test_parent";
  // From the second fixture on the class is already registered and this call fails;
  // CreateWindowExW still finds the class by name.
  RegisterClassExW(&parent_class);
  parent = CreateWindowExW(0, L"skarrow_test_parent", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                           500, nullptr, nullptr, nullptr, nullptr);
}

editor_fixture::~editor_fixture() {
  // A test may have destroyed the parent already, or set it to null.
  if (parent && IsWindow(parent)) DestroyWindow(parent);
  remove_tree(folder);
  // A null value removes the variable.
  SetEnvironmentVariableA(standin_probe_variable, nullptr);
  active = nullptr;
}

void editor_fixture::use_loader(const char *variant) {
  // Deleting first means the empty variant leaves no loader; CopyFileA with FALSE overwrites any
  // existing copy.
  std::string target = folder + "\\WebView2Loader.dll";
  DeleteFileA(target.c_str());
  if (!*variant) return;
  std::string source = windows_path(std::string(STANDIN_DIR) + "/" + variant + "/WebView2Loader.dll");
  CopyFileA(source.c_str(), target.c_str(), FALSE);
}

std::wstring editor_fixture::loader_path() const { return wide(folder + "\\WebView2Loader.dll"); }

editor_host *editor_fixture::create(uint8_t embedded, HWND parent_window) {
  // Slots are reused modulo 256, so the 257th create takes slot 0 again. The slot is reset before
  // editor_host_create because callbacks may run before s.host is known, and gesture checks s.host
  // for null.
  slot &s = slots[slot_count++ % 256];
  s = {this, nullptr};
  editor_callbacks callbacks{&s, "vst3", loader_dir, resources, begin, set, end};
  // Embedded without an explicit parent uses the fixture's window; top-level passes whatever it
  // was given, null in these tests. The editor asks for 800 by 400 pixels and a store of 6 values.
  editor_host *host = editor_host_create(embedded, embedded && !parent_window ? parent : parent_window,
                                         &callbacks, handle_text, 800, 400, 6);
  s.host = host;
  return host;
}

const char *editor_fixture::loader_dir(void *context) {
  // The pointer stays valid only while loader_folder is not changed.
  return static_cast<slot *>(context)->fixture->loader_folder.c_str();
}

const char *editor_fixture::resources(void *context) {
  return static_cast<slot *>(context)->fixture->resources_dir.c_str();
}

void editor_fixture::gesture(char kind, void *context, uint32_t index, float value) {
  auto *s = static_cast<slot *>(context);
  editor_fixture *self = s->fixture;
  // Read before the lock, from the host's store; 0.0f while s.host is unset or the index is 6 or
  // more. Tests use it to show the store was written before the callback ran.
  float stored = s->host && index < 6 ? s->host->page_callbacks.page_values[index] : 0.0f;
  AcquireSRWLockExclusive(&self->lock);
  self->module_calls.push_back({s->host, kind, index, value, stored, GetCurrentThreadId(), {}});
  ReleaseSRWLockExclusive(&self->lock);
  // The hook runs after the lock is released; SRW locks do not nest, so a hook that reads calls()
  // or posts() would otherwise block itself.
  if (self->on_gesture) self->on_gesture(kind, index, value);
}

void editor_fixture::handle_text(const char *text, editor_text_sender send_text, void *send_context) {
  editor_fixture *self = active;
  AcquireSRWLockExclusive(&self->lock);
  // The send context is the editor host, recorded so a test can tell which editor spoke.
  self->module_calls.push_back({static_cast<editor_host *>(send_context), 'm', 0, 0.0f, 0.0f,
                                GetCurrentThreadId(), system_string(text)});
  ReleaseSRWLockExclusive(&self->lock);
  // Texts starting with "marker " (7 bytes) are recorded but never handed to on_text, so a hook
  // sees only the texts a test sent.
  if (self->on_text && strncmp(text, "marker ", 7) != 0) self->on_text(text, send_text, send_context);
}

void editor_fixture::record(standin_probe *probe, HWND window, const char *entry) {
  auto *self = static_cast<editor_fixture *>(probe->context);
  AcquireSRWLockExclusive(&self->lock);
  // Held as a system_string, outside the counted heap.
  self->entries.emplace_back(window, system_string(entry));
  ReleaseSRWLockExclusive(&self->lock);
}

std::vector<std::string> editor_fixture::records(HWND window) const {
  std::vector<std::string> out;
  AcquireSRWLockShared(&lock);
  for (const auto &[w, entry] : entries)
    if (w == window) out.emplace_back(entry.c_str(), entry.size());
  ReleaseSRWLockShared(&lock);
  return out;
}

std::vector<std::string> editor_fixture::all_records() const {
  std::vector<std::string> out;
  AcquireSRWLockShared(&lock);
  for (const auto &entry : entries) out.emplace_back(entry.second.c_str(), entry.second.size());
  ReleaseSRWLockShared(&lock);
  return out;
}

std::vector<std::string> editor_fixture::posts(HWND window) const {
  std::vector<std::string> out;
  for (const std::string &entry : records(window))
    if (entry.rfind("post ", 0) == 0) out.push_back(entry.substr(5));
  return out;
}

size_t editor_fixture::record_count() const {
  AcquireSRWLockShared(&lock);
  size_t count = entries.size();
  ReleaseSRWLockShared(&lock);
  return count;
}

void editor_fixture::clear_records() {
  AcquireSRWLockExclusive(&lock);
  entries.clear();
  ReleaseSRWLockExclusive(&lock);
}

system_vector<module_call> editor_fixture::calls() const {
  AcquireSRWLockShared(&lock);
  // Copied under the shared lock, so callers iterate without holding it while callbacks keep
  // appending.
  system_vector<module_call> out = module_calls;
  ReleaseSRWLockShared(&lock);
  return out;
}

void editor_fixture::clear_calls() {
  AcquireSRWLockExclusive(&lock);
  module_calls.clear();
  ReleaseSRWLockExclusive(&lock);
}

bool editor_fixture::pump_until(const std::function<bool()> &done) {
  // About 30 seconds after the first call; done() is checked before each round of dispatching.
  ULONGLONG deadline = GetTickCount64() + 30000;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Waits at most 5 ms for new input, since done() can become true from another thread without
    // any message arriving.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

void editor_fixture::page_says(editor_host *host, const std::wstring &text, bool as_string) {
  // The counter gives each call a distinct marker, e.g. "marker 3", so an earlier marker cannot
  // end this wait.
  std::string mark = "marker " + std::to_string(++marker);
  probe.inject_message(host->editor_window, text.c_str(), text.size(), as_string);
  std::wstring marker_text = L"m " + wide(mark);
  // The marker always goes as a string message, whatever as_string was.
  probe.inject_message(host->editor_window, marker_text.c_str(), marker_text.size(), true);
  pump_until([&] {
    // Comparison is by text; only an 'm' call equal to this marker ends the wait.
    for (const module_call &call : calls())
      if (call.kind == 'm' && call.text == mark.c_str()) return true;
    return false;
  });
}

void editor_fixture::page_says(editor_host *host, const char *utf8) { page_says(host, wide(utf8)); }

std::vector<std::string> editor_fixture::temp_entries() const {
  std::vector<std::string> out;
  WIN32_FIND_DATAA found;
  // Only names starting with "vin" count; other files in tmp are ignored.
  HANDLE search = FindFirstFileA((folder + "\\tmp\\vin*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return out;
  // FindFirstFileA has already filled in the first match, hence do before while.
  do out.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return out;
}

size_t editor_fixture::thread_count() {
  // The snapshot lists threads of every process; only this process's are counted. A failed
  // snapshot counts 0.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  size_t count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

namespace {

// "c" or "d" and upper-case hexadecimal: the editor's and the relay's classes.
bool is_editor_class(HWND window) {
  // The desktop is shared with other test programs.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return false;
  char name[64];
  int chars = GetClassNameA(window, name, sizeof name);
  // A kind letter and at least one digit are needed, e.g. "c1A2B0"; a lower-case digit fails the
  // loop below.
  if (chars < 2 || (name[0] != 'c' && name[0] != 'd')) return false;
  for (int i = 1; i < chars; ++i)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'F'))) return false;
  return true;
}

BOOL CALLBACK count_child(HWND window, LPARAM count) {
  if (is_editor_class(window)) ++*reinterpret_cast<size_t *>(count);
  // TRUE keeps the enumeration going.
  return TRUE;
}

// Top-level windows, then all their descendants.
BOOL CALLBACK count_window(HWND window, LPARAM count) {
  count_child(window, count);
  EnumChildWindows(window, count_child, count);
  return TRUE;
}

}  // namespace

size_t editor_fixture::editor_windows() {
  size_t count = 0;
  EnumWindows(count_window, reinterpret_cast<LPARAM>(&count));
  return count;
}

bool editor_fixture::thread_alive(DWORD id) {
  HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!thread) return false;
  DWORD code = 0;
  // STILL_ACTIVE as exit code means running; a thread that cannot be opened counts as ended.
  const bool alive = GetExitCodeThread(thread, &code) && code == STILL_ACTIVE;
  CloseHandle(thread);
  return alive;
}

void editor_fixture::expect_nothing_left(const std::vector<DWORD> &editor_threads, size_t windows) const {
  // Waits for the threads to end first, then checks the rest once.
  EXPECT_TRUE(pump_until([&] {
    for (DWORD id : editor_threads)
      if (thread_alive(id)) return false;
    return true;
  }));
  EXPECT_EQ(editor_windows(), windows);
  EXPECT_EQ(temp_entries(), std::vector<std::string>{});
  EXPECT_EQ(probe.live_objects, 0);
  EXPECT_EQ(GetModuleHandleW(loader_path().c_str()), nullptr);
}

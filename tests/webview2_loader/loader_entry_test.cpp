// Our WebView2Loader.dll called directly, as the editor calls it: the
// runtime it finds through the registry, what the runtime's client receives
// and what comes back.
#include <gtest/gtest.h>

#include "loader_fixture.h"

namespace {

struct loader_entry : testing::Test, loader_fixture {
  void SetUp() override {
    ASSERT_NE(create, nullptr);
    ASSERT_NE(options, nullptr);
  }
  // The client's answer when a test does not want a browser started.
  static constexpr HRESULT refused = E_ABORT;
  void runtime_answers(HRESULT answer) { f.probe.fail[standin_fail_create_environment] = answer; }
};

// The request goes to the installed runtime's client as the editor made it,
// and the client's answer comes back unchanged, whatever it is.
TEST_F(loader_entry, hands_the_request_to_the_installed_runtime) {
  const std::wstring folder = runtime.add_folder("131.0.2903.40");
  runtime.set_text(runtime_location::machine, folder);
  const std::vector<std::string> one_call = {client_line(folder, 0, user_data, options, &handler)};
  for (HRESULT answer : {E_ACCESSDENIED, RPC_E_CHANGED_MODE, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                         S_FALSE, static_cast<HRESULT>(0x2A)}) {
    SCOPED_TRACE(answer);
    f.clear_records();
    runtime_answers(answer);
    EXPECT_EQ(call(), answer);
    EXPECT_EQ(client_calls(), one_call);
  }
  EXPECT_EQ(handler.calls, 0);

  // A runtime that takes the request completes it later, on this thread.
  f.clear_records();
  runtime_answers(S_OK);
  EXPECT_EQ(call(), S_OK);
  EXPECT_EQ(client_calls(), one_call);
  EXPECT_TRUE(editor_fixture::pump_until([&] { return handler.calls == 1 && f.probe.live_objects == 0; }));
  EXPECT_EQ(handler.code, S_OK);
  EXPECT_EQ(f.probe.handler_references, 0);

  // The client stays loaded for the runtime's objects, also without the loader.
  FreeLibrary(loader);
  loader = nullptr;
  EXPECT_TRUE(client_loaded());
}

// A browser folder names a fixed-version runtime: no registry, runtime type
// 1; a relative one lies in the program's folder (the build put one beside
// this test). An empty one means the installed runtime, as null does.
TEST_F(loader_entry, a_browser_folder_is_a_fixed_version_runtime) {
  const std::wstring fixed = runtime.add_folder("fixed");
  runtime_answers(refused);
  EXPECT_EQ(call(fixed.c_str()), refused);
  EXPECT_EQ(client_calls(), (std::vector<std::string>{client_line(fixed, 1, user_data, options, &handler)}));

  wchar_t program[MAX_PATH];
  ASSERT_LT(GetModuleFileNameW(nullptr, program, MAX_PATH), DWORD{MAX_PATH});
  std::wstring beside = program;
  beside = beside.substr(0, beside.rfind(L'\\') + 1) + L"relative-runtime";
  f.clear_records();
  EXPECT_EQ(call(L"relative-runtime"), refused);
  EXPECT_EQ(client_calls(), (std::vector<std::string>{client_line(beside, 1, user_data, options, &handler)}));

  f.clear_records();
  EXPECT_EQ(call(L""), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  const std::wstring too_long = fixed + L"\\" + std::wstring(5000, L'a');
  EXPECT_EQ(call(too_long.c_str()), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(client_calls(), std::vector<std::string>{});
}

// Per machine first, then per user; a location whose runtime is unusable
// leaves the choice to the next; only the 32-bit registry view counts.
TEST_F(loader_entry, looks_per_machine_first_then_per_user) {
  using enum runtime_location;
  struct value {
    runtime_location where;
    const char *folder;
  };
  struct row {
    const char *what;
    std::vector<value> values;
    int chosen;  // index into values; -1: none
  } rows[] = {
      {"both", {{machine, "m1\\131.0.2903.40"}, {user, "u1\\132.0.1.0"}}, 0},
      {"per user alone", {{user, "u2\\131.0.2903.40"}}, 0},
      {"per machine too old", {{machine, "m3\\131.0.2903.39"}, {user, "u3\\131.0.2903.40"}}, 1},
      {"per machine not a version", {{machine, "m4\\latest"}, {user, "u4\\131.0.2903.40"}}, 1},
      {"64-bit view alone", {{machine_64, "m5\\131.0.2903.40"}}, -1},
      {"64-bit view and per user", {{machine_64, "m6\\140.0.0.0"}, {user, "u6\\131.0.2903.40"}}, 1},
  };
  runtime_answers(refused);
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    runtime_install::clear();
    std::vector<std::wstring> folders;
    for (const value &v : r.values) {
      folders.push_back(runtime.add_folder(v.folder));
      runtime.set_text(v.where, folders.back());
    }
    if (r.values[0].where == machine_64) {
      ASSERT_FALSE(runtime_install::machine_key_in_32_bit_view());
    }
    f.clear_records();
    if (r.chosen < 0) {
      EXPECT_EQ(call(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
      EXPECT_EQ(client_calls(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(call(), refused);
      EXPECT_EQ(client_calls(),
                (std::vector<std::string>{client_line(folders[r.chosen], 0, user_data, options, &handler)}));
    }
  }
}

// The values an installed runtime can have: versions compared as numbers,
// part by part, and data that ends without a terminator or goes on after one.
TEST_F(loader_entry, accepts_every_compatible_version_and_value_shape) {
  enum shape { terminated, unterminated, trailing_data, odd_bytes };
  struct row {
    const char *folder;
    shape data;
  } rows[] = {
      {"131.0.2903.40", unterminated}, {"131.0.2903.41", trailing_data}, {"131.0.2904.0", odd_bytes},
      {"131.0.10000.0", terminated},   {"131.1.0.0", terminated},        {"132.0.0.0", terminated},
      {"1000.0.0.0", terminated},      {"0131.00.2903.040", terminated}, {"4294967295.0.0.0", terminated},
  };
  runtime_answers(refused);
  for (const row &r : rows) {
    SCOPED_TRACE(r.folder);
    const std::wstring folder = runtime.add_folder(r.folder);
    std::wstring data = folder;
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (r.data == terminated) bytes += sizeof(wchar_t);
    if (r.data == trailing_data) {
      data += std::wstring(L"\0\\older\\1.0.0.0", 15);
      bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    }
    if (r.data == odd_bytes) {
      data += L"x";
      bytes += 1;
    }
    runtime.set_value(runtime_location::machine, REG_SZ, data.data(), bytes);
    f.clear_records();
    EXPECT_EQ(call(), refused);
    EXPECT_EQ(client_calls(),
              (std::vector<std::string>{client_line(folder, 0, user_data, options, &handler)}));
  }
}

}  // namespace

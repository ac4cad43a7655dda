// What the news tests share: a temporary APPDATA folder per test, raw file
// access to see what lies on disk, and a recorder standing in for the editor
// host's text channel as the store's reply callback.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The recorder: the store's reply callback in the tests. It allocates
// nothing, so allocation-failure tests see only the store's own allocations.
void news_test_record(void *context, const char *text);

// Texts handed to the recorder, in order.
std::vector<std::string> news_test_sent();
void news_test_clear_sent();
// Which context each recorded text came with, in the same order.
std::vector<void *> news_test_sent_hosts();

// A context for the store's replies; any address serves: the recorder never
// looks inside.
void *news_test_host(int n = 1);

std::wstring news_test_widen(const std::string &text);
std::string news_test_narrow(const std::wstring &text);

// A fresh folder under the user's temporary folder, named after the process
// and a counter; empty on failure.
std::wstring news_test_make_temp_folder();
void news_test_remove_tree(const std::wstring &path);

bool news_test_set_appdata(const std::wstring &value);  // empty value: unset
std::wstring news_test_appdata();

// Whole files in binary: what the disk holds, CR LF included; false when the
// file cannot be read or written.
bool news_test_read_raw(const std::wstring &path, std::string &content);
bool news_test_write_raw(const std::wstring &path, const std::string &content);
bool news_test_exists(const std::wstring &path);
bool news_test_is_folder(const std::wstring &path);

// Names of the entries of a folder, sorted, without "." and "..".
std::vector<std::string> news_test_list(const std::wstring &folder);

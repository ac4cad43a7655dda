// Path building and folder creation: strings for every root form, real
// folders wherever Wine can make them.
#include <string>
#include <vector>

#include "news_store_windows.h"
#include "news_test_fixture.h"

namespace {

// Components are joined under APPDATA\Quenvar. leave_out_last drops the final component to give
// its folder path, and a null expected value means news_store_path returns null.
struct path_case {
  const char *name;
  std::vector<const char *> components;
  bool leave_out_last;
  const wchar_t *expected;  // after the APPDATA value; null: no path
};

// Prints the case by name only.
void PrintTo(const path_case &c, std::ostream *out) { *out << c.name; }

// A rejected component fails the whole path even when it is the one left out, as in
// empty_left_out_component_still_fails. Valid UTF-8 becomes UTF-16, and the four-byte character
// becomes a surrogate pair.
const path_case path_cases[] = {
    {"maker_folder_alone", {}, false, L"\\Quenvar"},
    {"file", {"nuvix-news"}, false, L"\\Quenvar\\nuvix-news"},
    {"id_and_file", {"u1", "latest"}, false, L"\\Quenvar\\u1\\latest"},
    {"without_last", {"u1", "latest"}, true, L"\\Quenvar\\u1"},
    {"utf8_to_utf16",
     {"caf\xc3\xa9 \xf0\x9f\x8e\xb8", "latest"},
     false,
     L"\\Quenvar\\caf\u00e9 \U0001F3B8\\latest"},
    {"spaces_and_dots_inside", {"a b.c", "latest"}, false, L"\\Quenvar\\a b.c\\latest"},
    {"empty_component", {"", "latest"}, false, nullptr},
    {"empty_left_out_component_still_fails", {"u1", ""}, true, nullptr},
    {"invalid_utf8", {"\xff", "latest"}, false, nullptr},
    {"truncated_utf8", {"a\xc3", "latest"}, false, nullptr},
    {"overlong_utf8", {"\xc0\xaf", "latest"}, false, nullptr},
    {"dot", {".", "latest"}, false, nullptr},
    {"dot_dot", {"..", "latest"}, false, nullptr},
    {"dots_and_spaces_only", {". .", "latest"}, false, nullptr},
    {"backslash", {"a\\b", "latest"}, false, nullptr},
    {"slash", {"a/b", "latest"}, false, nullptr},
    {"colon", {"a:b", "latest"}, false, nullptr},
    {"control_character", {"a\nb", "latest"}, false, nullptr},
    {"delete_character", {"a\x7f", "latest"}, false, nullptr},
};

// No fixture is used: these cases only build strings, and the base folder is never created.
class path_table : public ::testing::TestWithParam<path_case> {};

TEST_P(path_table, built_from_appdata) {
  const path_case &c = GetParam();
  const std::wstring base = L"C:\\Users\\me\\AppData\\Roaming";
  ASSERT_TRUE(news_test_set_appdata(base));
  // The result is a heap buffer owned by the caller and released with free below; free also
  // accepts the null of the rejected cases.
  wchar_t *path = news_store_path(c.components.data(), c.components.size(), c.leave_out_last);
  // APPDATA is reset before any ASSERT can return early, so a failing case cannot leave it set for
  // later tests.
  news_test_set_appdata(L"");
  if (!c.expected) {
    EXPECT_EQ(path, nullptr);
  } else {
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::wstring(path), base + c.expected);
  }
  free(path);
}

INSTANTIATE_TEST_SUITE_P(news, path_table, ::testing::ValuesIn(path_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(news_path, missing_or_empty_appdata_gives_no_path) {
  const char *components[] = {"nuvix-news"};
  // Each call must give no path, first after news_test_set_appdata with an empty value and then
  // with APPDATA set directly to an empty string. news_store_make_folders reports the same
  // condition as -1.
  ASSERT_TRUE(news_test_set_appdata(L""));
  EXPECT_EQ(news_store_path(components, 1, false), nullptr);
  EXPECT_EQ(news_store_make_folders(components, 1, true), -1);
  ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", L""));
  EXPECT_EQ(news_store_path(components, 1, false), nullptr);
  news_test_set_appdata(L"");
}

// root is the prefix of path that news_store_root_length says to skip before creating folders, so
// no attempt is made to create a drive, a share or a device prefix itself.
struct root_case {
  const wchar_t *path;
  const wchar_t *root;
};

// A drive root is a letter plus a colon with no separator, which is why "1:" gets no root. A share
// root keeps server and share, and either slash counts as a separator after the two leading
// backslashes. For example, the root of "\\?\UNC\server\share\Users" is its first 20 characters: 4
// for "\\?\", 4 for "UNC\", 7 for "server\" and 5 for "share". A relative or rootless path gets
// length 0.
const root_case root_cases[] = {
    {L"C:\\Users\\me", L"C:"},
    {L"z:/tmp", L"z:"},
    {L"C:", L"C:"},
    {L"\\\\server\\share\\Users\\me", L"\\\\server\\share"},
    {L"\\\\server\\share", L"\\\\server\\share"},
    {L"\\\\server/share/x", L"\\\\server/share"},
    {L"\\\\server", L"\\\\server"},
    {L"\\\\?\\C:\\Users", L"\\\\?\\C:"},
    {L"\\\\.\\D:\\Users", L"\\\\.\\D:"},
    {L"\\\\?\\UNC\\server\\share\\Users", L"\\\\?\\UNC\\server\\share"},
    {L"\\\\.\\UNC\\server\\share", L"\\\\.\\UNC\\server\\share"},
    // "UNC\" is matched case-sensitively: otherwise nothing follows the prefix.
    {L"\\\\?\\unc\\server\\share", L"\\\\?\\"},
    {L"\\\\?\\Volume{1}\\Users", L"\\\\?\\"},
    {L"\\\\?\\", L"\\\\?\\"},
    // Two backslashes without the prefix's fourth character: a share.
    {L"\\\\?x\\share\\y", L"\\\\?x\\share"},
    {L"\\Users\\me", L""},
    {L"Users\\me", L""},
    {L"1:\\x", L""},
    {L"", L""},
};

TEST(news_path, root_skipped_before_creating) {
  for (const root_case &c : root_cases)
    EXPECT_EQ(std::wstring(c.path).substr(0, news_store_root_length(c.path)), c.root)
        << news_test_narrow(c.path);
}

// APPDATA written in the forms a roaming folder may take; each must end in a
// real "<outer>\a\b\Quenvar\u1".
class folder_forms : public news_store_fixture, public ::testing::WithParamInterface<const wchar_t *> {};

TEST_P(folder_forms, creates_every_folder_top_down) {
  std::wstring form = GetParam();
  // "|" is replaced by the outer folder, so L"|/a/b" becomes outer + L"/a/b".
  std::wstring base = form.substr(0, form.find(L'|')) + outer + form.substr(form.find(L'|') + 1);
  ASSERT_TRUE(news_test_set_appdata(base));
  const char *components[] = {"u1", "latest"};
  // With leave_out_last true, every folder down to u1 is made, but the file latest is not.
  EXPECT_EQ(news_store_make_folders(components, 2, true), 0);
  EXPECT_TRUE(news_test_is_folder(outer + L"\\a\\b\\Quenvar\\u1"));
  EXPECT_FALSE(news_test_exists(outer + L"\\a\\b\\Quenvar\\u1\\latest"));
  // Existing folders count as made.
  EXPECT_EQ(news_store_make_folders(components, 2, true), 0);
}

// "|" stands for the drive path of the test's own folder.
INSTANTIATE_TEST_SUITE_P(news, folder_forms,
                         ::testing::Values(L"|\\a\\b", L"|//a\\\\b\\", L"|/a/b", L"\\\\?\\|\\a\\b",
                                           L"\\\\.\\|\\a\\b"),
                         [](const auto &info) { return std::to_string(info.index); });

// Creation walks down from the root, so it fails at plain, an existing file, and reports -1
// instead of going on.
TEST_F(news_store_fixture, folder_creation_stops_at_a_file) {
  ASSERT_TRUE(news_test_write_raw(outer + L"\\plain", "x"));
  ASSERT_TRUE(news_test_set_appdata(outer + L"\\plain\\roaming"));
  const char *components[] = {"u1", "latest"};
  EXPECT_EQ(news_store_make_folders(components, 2, true), -1);
  // A network share that is not there fails the same way, without creating
  // anything locally.
  ASSERT_TRUE(news_test_set_appdata(L"\\\\skarrow-no-such-server\\share\\roaming"));
  // The nonexistent server's share also gives -1.
  EXPECT_EQ(news_store_make_folders(components, 2, true), -1);
}

// A roaming folder under a user name no ANSI code page holds: the store reads
// APPDATA in UTF-16 and keeps its files there.
TEST_F(news_store_fixture, appdata_named_outside_the_ansi_code_page) {
  // The roaming folder's name contains characters outside the ANSI code pages, so the store can
  // only reach it through the UTF-16 value of APPDATA.
  const std::wstring user = outer + L"\\Plug-ins \u00dcberblick \u2713 \u97f3";
  ASSERT_TRUE(CreateDirectoryW(user.c_str(), nullptr));
  ASSERT_TRUE(news_test_set_appdata(user));
  news_store_handle_message("nuvixV1 syncLatestForce u1 L0000001 x", news_test_record, news_test_host());
  news_store_handle_message("nuvixV1 init u1", news_test_record, news_test_host());
  // init reads back what syncLatestForce wrote under that folder.
  EXPECT_EQ(news_test_sent(),
            (std::vector<std::string>{"nuvixV1 initLatest L0000001 x", "nuvixV1 initDone "}));
  std::string content;
  // The raw bytes on disk match the written content exactly, since it holds no line breaks to turn
  // into CRLF.
  EXPECT_TRUE(news_test_read_raw(user + L"\\Quenvar\\u1\\latest", content));
  EXPECT_EQ(content, "L0000001 x");
}

}  // namespace

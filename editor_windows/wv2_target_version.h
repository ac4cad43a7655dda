// The browser runtime version the editor is written against: the environment
// options ask for it, and our WebView2Loader.dll refuses an installed runtime
// older than it.
#pragma once

inline constexpr wchar_t wv2_target_version[] = L"131.0.2903.40";

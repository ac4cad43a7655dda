// What the modules' editor views ask of a host, on both platforms: the
// page's first size (it is laid out at this size and scales to any other)
// and how often the host's user-interface thread idles the editor.
#pragma once

#include <cstdint>

inline constexpr int32_t editor_view_width = 800;
inline constexpr int32_t editor_view_height = 400;
// The VST 3 views' and the CLAP editor's timer period (an LV2 host idles
// at its own pace).
inline constexpr uint32_t editor_view_idle_period_ms = 20;

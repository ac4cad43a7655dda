// The factory presets as the editor page's script reads them: a JavaScript
// array literal of { name, values } in the engine's sense.
#pragma once

#include <string>

std::string page_presets_literal();

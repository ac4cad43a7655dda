// Replies to the page: the pieces joined into one text and sent through the
// replier.
#pragma once

#include <cstddef>

#include "news_store_core.h"

// false when the text could not be allocated (nothing is sent then).
bool news_store_reply(const news_store_replier* to, const char* const* pieces, size_t count);

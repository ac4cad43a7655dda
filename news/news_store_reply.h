// Replies to the page: the pieces joined into one text and sent through the
// replier. A reply goes out only as strict UTF-8, which both platforms'
// editors pass on; one that could not be sent counts as failed.
#pragma once

#include <cstddef>

#include "news_store_core.h"

// The pieces joined as a new text to free(); null when it cannot be allocated
// or is not strict UTF-8 (the page could never receive it).
char *news_store_reply_text(const char *const *pieces, size_t count);

// Builds and sends the reply; false when it could not be sent (nothing is).
bool news_store_reply(const news_store_replier *to, const char *const *pieces, size_t count);

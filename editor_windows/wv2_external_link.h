// Opening a web address in the user's default handler.
#pragma once

// [editor thread] Starts "rundll32 url.dll,FileProtocolHandler" with the URI
// and waits for it to end, when the URI is one a link may open
// (editor_link_may_open); any other starts nothing. Failures are silent.
void open_external_link(const wchar_t *uri);

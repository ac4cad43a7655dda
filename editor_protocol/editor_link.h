// Which addresses the page may open outside the editor, on both platforms.
// Only web and mail links: every other scheme names whatever program the
// machine registered for it (some run code given in the address), so it
// opens nothing. A quote, a space or a control character could end or split
// the address where a command line carries it, so such an address opens
// nothing either.
#pragma once

// [any thread] UTF-8. True for "http:", "https:" and "mailto:" addresses
// (the scheme in any letter case) that are strict UTF-8 and hold no double
// quote, no space and no control character (U+0000 to U+001F, U+007F to
// U+009F).
bool editor_link_may_open(const char *uri);

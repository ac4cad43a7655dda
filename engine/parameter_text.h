// The text form of a plain parameter value that hosts show and let users
// type, the same in every plug-in format: two decimals cut, not rounded.
#pragma once

// Capacity a text needs: a sign, 15 integer digits, ".", two decimals, the
// terminating zero.
constexpr int parameter_text_capacity = 21;

// The plain value with two decimals cut, not rounded (after absorbing a
// binary rounding error of a few units in the last place), in ASCII with a
// terminating zero, at most parameter_text_capacity bytes. Returns false for
// a value that is not a finite number of at most 15 integer digits.
bool parameter_text_from_plain(double plain, char *text);

// A leading "-", integer digits and an optional fraction after "."; reading
// stops at the first other character, a text without digits reads as 0.
// No clamping: "250" reads as 250 whatever the range.
double parameter_text_to_plain(const char *text);

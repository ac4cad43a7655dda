// Running whole files through the engine, one engine per channel.
#pragma once

#include "render_options.h"

#include <string>

// Each returns 0, or 1 with a message in error. OUT is never IN.
// OUT keeps IN's container, rate and sample format (32-bit float with --float).
int render_sound_file(const render_options &options, std::string *error);
// Headerless little-endian 32-bit float mono in and out.
int render_raw_file(const render_options &options, std::string *error);
// The built-in riff through the effect, as a WAV file of 16-bit samples
// (32-bit float with --float).
int render_demo(const render_options &options, std::string *error);

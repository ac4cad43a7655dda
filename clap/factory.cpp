/*
 * Describes the module's single plug-in and creates its instances: the factory reports one
 * descriptor, at index 0, and entry.cpp's get_factory hands out this factory for the plug-in
 * factory id.
 */
#include <cstring>

#include "descriptor.h"
#include "instance.h"
#include "skarrow_version.h"

namespace {

// The null entry ends the list; the descriptor's features are read up to it.
const char *const features[] = {"audio-effect", "distortion", "mono", nullptr};

// [thread-safe]
uint32_t get_plugin_count(const clap_plugin_factory *) { return 1; }

// [thread-safe]
const clap_plugin_descriptor *get_plugin_descriptor(const clap_plugin_factory *, uint32_t index) {
  return index == 0 ? &clap_skarrow_descriptor : nullptr;
}

// [main-thread] Only our id, only for a host whose interface version we can
// talk to.
const clap_plugin *create_plugin(const clap_plugin_factory *, const clap_host *host, const char *id) {
  // A host of major version 0, a null id or any other plug-in's id gets null rather than an
  // instance.
  if (!host || !id || std::strcmp(id, clap_skarrow_descriptor.id) != 0 || host->clap_version.major < 1)
    return nullptr;
  return clap_instance_create(host);
}

}  // namespace

const clap_plugin_descriptor clap_skarrow_descriptor = {
    clap_version_built,
    "com.quenvar.skarrow",
    "Skarrow",
    "Quenvar",
    "https://quenvar.com/plugins/skarrow",
    "",
    "",
    skarrow_version_text,
    "Overdrive",
    features,
};

const clap_plugin_factory clap_skarrow_factory = {get_plugin_count, get_plugin_descriptor, create_plugin};

// The factory presets of the one table, for hosts' preset browsers: the
// preset-discovery factory with one provider declaring one location inside
// the module, and the preset-load extension that loads a preset by its key
// (its name).
#include <cstdlib>
#include <cstring>

#include "abi_preset_discovery.h"
#include "abi_preset_load.h"
#include "descriptor.h"
#include "instance.h"
#include "engine/factory_presets.h"

namespace {

// The only provider: count reports one, get_descriptor answers only index 0, and create accepts
// only this id.
const clap_preset_discovery_provider_descriptor provider_descriptor = {
    clap_version_built, "com.quenvar.skarrow.factory-presets", "Skarrow factory presets", "Quenvar"};

// The provider and the indexer that created it.
struct provider {
  // face comes first and its provider_data points at the whole record, so provider_destroy frees
  // both together.
  clap_preset_discovery_provider face;
  const clap_preset_discovery_indexer *indexer;
};

const clap_preset_discovery_indexer *indexer_of(const clap_preset_discovery_provider *p) {
  return static_cast<const provider *>(p->provider_data)->indexer;
}

// Declares one location of kind plugin with a null path, meaning the presets live inside the
// module. This fails when the indexer lacks declare_location or refuses the location.
bool provider_init(const clap_preset_discovery_provider *p) {
  const clap_preset_discovery_indexer *indexer = indexer_of(p);
  const clap_preset_discovery_location location = {clap_preset_discovery_is_factory_content,
                                                   "Skarrow factory presets",
                                                   clap_preset_discovery_location_plugin, nullptr};
  return indexer->declare_location && indexer->declare_location(indexer, &location);
}

// Frees the record malloc'd in create, face included, so p must not be used afterwards.
void provider_destroy(const clap_preset_discovery_provider *p) { std::free(p->provider_data); }

// Only the location inside the module holds presets.
bool get_metadata(const clap_preset_discovery_provider *, uint32_t kind, const char *location,
                  const clap_preset_discovery_metadata_receiver *receiver) {
  // A file location, any non-null path or a missing receiver is refused, matching the single
  // location declared in provider_init.
  if (kind != clap_preset_discovery_location_plugin || location || !receiver) return false;
  // Each preset names this plug-in by its descriptor id under the clap ABI.
  const clap_universal_plugin_id plugin_id = {"clap", clap_skarrow_descriptor.id};
  for (int i = 0; i < factory_preset_count; ++i) {
    // The name serves as both display name and load key, and from_location matches it with strcmp.
    // A receiver that returns false stops the listing, and the call still reports success.
    if (!receiver->begin_preset(receiver, factory_presets[i].name, factory_presets[i].name)) break;
    receiver->add_plugin_id(receiver, &plugin_id);
    receiver->set_flags(receiver, clap_preset_discovery_is_factory_content);
  }
  return true;
}

const void *provider_extension(const clap_preset_discovery_provider *, const char *) { return nullptr; }

// [thread-safe]
uint32_t count(const clap_preset_discovery_factory *) { return 1; }

// [thread-safe]
const clap_preset_discovery_provider_descriptor *get_descriptor(const clap_preset_discovery_factory *,
                                                                uint32_t index) {
  return index == 0 ? &provider_descriptor : nullptr;
}

// [thread-safe]
const clap_preset_discovery_provider *create(const clap_preset_discovery_factory *,
                                             const clap_preset_discovery_indexer *indexer, const char *id) {
  if (!indexer || !id || std::strcmp(id, provider_descriptor.id) != 0) return nullptr;
  provider *p = static_cast<provider *>(std::malloc(sizeof(provider)));
  if (!p) return nullptr;
  // provider_data is the record itself, so indexer_of can recover the indexer from the face alone.
  p->face = {&provider_descriptor, p, provider_init, provider_destroy, get_metadata, provider_extension};
  p->indexer = indexer;
  return &p->face;
}

// A linear search for an exact name: the first match wins if names repeat, and a null key finds
// nothing.
const factory_preset *preset_of(const char *key) {
  if (!key) return nullptr;
  for (int i = 0; i < factory_preset_count; ++i)
    if (std::strcmp(factory_presets[i].name, key) == 0) return &factory_presets[i];
  return nullptr;
}

// [main-thread] The host hears of the result through its preset-load, if it has one.
bool from_location(const clap_plugin *plugin, uint32_t kind, const char *location, const char *key) {
  clap_instance *s = clap_instance_of(plugin);
  if (!clap_instance_on_main_thread(s)) return false;
  const clap_host *host = s->host;
  const clap_host_preset_load *report = nullptr;
  if (host->get_extension) {
    // The current preset-load id is tried first, then the compat id. Without either, loads still
    // work and simply go unreported.
    report = static_cast<const clap_host_preset_load *>(host->get_extension(host, clap_ext_preset_load));
    if (!report)
      report =
          static_cast<const clap_host_preset_load *>(host->get_extension(host, clap_ext_preset_load_compat));
  }
  // Any kind or location other than the in-module one counts as no such preset, the same as an
  // unknown key.
  const factory_preset *preset =
      kind == clap_preset_discovery_location_plugin && !location ? preset_of(key) : nullptr;
  if (!preset) {
    // The host gets error code 0 and a fixed message, and the instance's values stay as they were.
    if (report && report->on_error) report->on_error(host, kind, location, key, 0, "no such preset");
    return false;
  }
  clap_instance_restore(s, preset->values);
  // loaded is reported only after restore has handed the values on, so a host reading them in its
  // callback sees the new ones.
  if (report && report->loaded) report->loaded(host, kind, location, key);
  return true;
}

}  // namespace

// The factory and the provider it creates share one descriptor, so the ids passed to count,
// get_descriptor and create always agree.
const clap_preset_discovery_factory clap_skarrow_preset_discovery_factory = {count, get_descriptor, create};
const clap_plugin_preset_load clap_preset_load_extension = {from_location};

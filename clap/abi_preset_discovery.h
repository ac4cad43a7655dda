// Our declarations of CLAP 1.2's preset-discovery factory: the provider the
// host's indexer creates, the one location it declares and the metadata
// receiver it fills.
#pragma once

#include "abi_base.h"

inline constexpr char clap_preset_discovery_factory_id[] = "clap.preset-discovery-factory/2";
// The last draft's id, which hosts of that time still ask for; the same ABI.
inline constexpr char clap_preset_discovery_factory_id_compat[] = "clap.preset-discovery-factory/draft-2";

// location kinds
enum : uint32_t {
  clap_preset_discovery_location_file = 0,
  clap_preset_discovery_location_plugin = 1,  // inside the module; the location is null
};

// location and preset flags
inline constexpr uint32_t clap_preset_discovery_is_factory_content = 1u << 0;

struct clap_universal_plugin_id {
  const char *abi;  // "clap"
  const char *id;
};
static_assert(sizeof(clap_universal_plugin_id) == 16);

struct clap_preset_discovery_metadata_receiver {
  void *receiver_data;  // the host's own
  // Every function: on the thread the provider's get_metadata was called on.
  void (*on_error)(const clap_preset_discovery_metadata_receiver *receiver, int32_t os_error,
                   const char *error_message);
  // Before a preset's metadata; false: stop.
  bool (*begin_preset)(const clap_preset_discovery_metadata_receiver *receiver, const char *name,
                       const char *load_key);
  void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver *receiver,
                        const clap_universal_plugin_id *plugin_id);
  void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver *receiver, const char *soundpack_id);
  void (*set_flags)(const clap_preset_discovery_metadata_receiver *receiver, uint32_t flags);
  void (*add_creator)(const clap_preset_discovery_metadata_receiver *receiver, const char *creator);
  void (*set_description)(const clap_preset_discovery_metadata_receiver *receiver, const char *description);
  void (*set_timestamps)(const clap_preset_discovery_metadata_receiver *receiver, uint64_t creation_time,
                         uint64_t modification_time);
  void (*add_feature)(const clap_preset_discovery_metadata_receiver *receiver, const char *feature);
  void (*add_extra_info)(const clap_preset_discovery_metadata_receiver *receiver, const char *key,
                         const char *value);
};
static_assert(sizeof(clap_preset_discovery_metadata_receiver) == 88 &&
              offsetof(clap_preset_discovery_metadata_receiver, begin_preset) == 16 &&
              offsetof(clap_preset_discovery_metadata_receiver, set_flags) == 40 &&
              offsetof(clap_preset_discovery_metadata_receiver, add_extra_info) == 80);

struct clap_preset_discovery_filetype {
  const char *name;
  const char *description;
  const char *file_extension;
};
static_assert(sizeof(clap_preset_discovery_filetype) == 24);

struct clap_preset_discovery_location {
  uint32_t flags;
  const char *name;
  uint32_t kind;
  const char *location;  // null for clap_preset_discovery_location_plugin
};
static_assert(sizeof(clap_preset_discovery_location) == 32 &&
              offsetof(clap_preset_discovery_location, name) == 8 &&
              offsetof(clap_preset_discovery_location, kind) == 16 &&
              offsetof(clap_preset_discovery_location, location) == 24);

struct clap_preset_discovery_soundpack;

struct clap_preset_discovery_provider_descriptor {
  clap_abi_version clap_version;
  const char *id;
  const char *name;
  const char *vendor;
};
static_assert(sizeof(clap_preset_discovery_provider_descriptor) == 40 &&
              offsetof(clap_preset_discovery_provider_descriptor, id) == 16);

// Not thread-safe: the indexer calls one provider from one thread at a time.
struct clap_preset_discovery_provider {
  const clap_preset_discovery_provider_descriptor *desc;
  void *provider_data;  // the provider's own
  // Declares the locations, file types and sound packs; false: failed.
  bool (*init)(const clap_preset_discovery_provider *provider);
  void (*destroy)(const clap_preset_discovery_provider *provider);
  // Passes the metadata of one location to the receiver; true on success.
  bool (*get_metadata)(const clap_preset_discovery_provider *provider, uint32_t location_kind,
                       const char *location,
                       const clap_preset_discovery_metadata_receiver *metadata_receiver);
  const void *(*get_extension)(const clap_preset_discovery_provider *provider, const char *extension_id);
};
static_assert(sizeof(clap_preset_discovery_provider) == 48 &&
              offsetof(clap_preset_discovery_provider, get_metadata) == 32);

// Not thread-safe: the host's side, called from the provider's calls.
struct clap_preset_discovery_indexer {
  clap_abi_version clap_version;
  const char *name;
  const char *vendor;
  const char *url;
  const char *version;
  void *indexer_data;  // the host's own
  // Only from the provider's init.
  bool (*declare_filetype)(const clap_preset_discovery_indexer *indexer,
                           const clap_preset_discovery_filetype *filetype);
  // Only from the provider's init.
  bool (*declare_location)(const clap_preset_discovery_indexer *indexer,
                           const clap_preset_discovery_location *location);
  // Only from the provider's init.
  bool (*declare_soundpack)(const clap_preset_discovery_indexer *indexer,
                            const clap_preset_discovery_soundpack *soundpack);
  const void *(*get_extension)(const clap_preset_discovery_indexer *indexer, const char *extension_id);
};
static_assert(sizeof(clap_preset_discovery_indexer) == 88 &&
              offsetof(clap_preset_discovery_indexer, indexer_data) == 48 &&
              offsetof(clap_preset_discovery_indexer, declare_location) == 64);

struct clap_preset_discovery_factory {
  // [thread-safe]
  uint32_t (*count)(const clap_preset_discovery_factory *factory);
  // [thread-safe] Null for an index out of range.
  const clap_preset_discovery_provider_descriptor *(*get_descriptor)(
      const clap_preset_discovery_factory *factory, uint32_t index);
  // [thread-safe] A provider not yet initialised, or null; freed by its destroy.
  const clap_preset_discovery_provider *(*create)(const clap_preset_discovery_factory *factory,
                                                  const clap_preset_discovery_indexer *indexer,
                                                  const char *provider_id);
};
static_assert(sizeof(clap_preset_discovery_factory) == 24);

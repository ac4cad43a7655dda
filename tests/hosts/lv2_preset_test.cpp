// The factory presets as LV2 hosts see them: the preset table itself, the
// presets lilv finds in the built bundle with their labels and port values,
// and each one loaded into a running instance through lilv's state API.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include "engine/parameters.h"
#include "factory_presets.h"
#include "lilv_host.h"
#include "lv2_uris.h"
#include "state/state_blob.h"

namespace {

const char *const port_symbols[parameter_count] = {"drive", "tone", "heat", "mix", "volume", "enabled"};

// A preset's value for a port, in the port's sense (port 7: 1 = enabled).
float port_value(const factory_preset &p, int i) {
  return i == parameter_bypass ? (p.values[i] >= 0.5f ? 0.0f : 1.0f) : p.values[i];
}

const factory_preset *preset_named(const std::string &label) {
  for (int n = 0; n < factory_preset_count; ++n)
    if (label == factory_presets[n].name) return &factory_presets[n];
  return nullptr;
}

TEST(lv2_presets, the_table_starts_at_the_defaults_and_stays_in_range) {
  ASSERT_GE(factory_preset_count, 8);
  ASSERT_LE(factory_preset_count, 12);
  EXPECT_STREQ(factory_presets[0].name, "Default");
  std::set<std::string> names;
  std::set<std::vector<float>> settings;
  for (int n = 0; n < factory_preset_count; ++n) {
    const factory_preset &p = factory_presets[n];
    SCOPED_TRACE(p.name);
    EXPECT_LE(std::strlen(p.name), 16u);
    names.insert(p.name);
    settings.insert(std::vector<float>(p.values, p.values + parameter_count));
    for (int i = 0; i < parameter_count; ++i) {
      const parameter_info &info = parameter_table[i];
      EXPECT_GE(p.values[i], info.min) << info.key;
      EXPECT_LE(p.values[i], info.max) << info.key;
      if (info.toggle) {
        EXPECT_TRUE(p.values[i] == 0 || p.values[i] == 1) << info.key;
      }
      if (n == 0) {
        EXPECT_EQ(p.values[i], float(info.default_value)) << info.key;
      }
    }
  }
  // The page names a preset by its values: no two may share them.
  EXPECT_EQ(names.size(), size_t(factory_preset_count));
  EXPECT_EQ(settings.size(), size_t(factory_preset_count));
}

// What lilv reads from the bundle: every preset of the table, labelled, with
// one value per control port.
struct bundle_preset {
  std::string uri, label;
  std::map<std::string, float> ports;
};

struct port_collector {
  lilv_host *host;
  std::map<std::string, float> *ports;
};

// Read as hosts read control port values that take atom:Float only: a value
// of any other type (an integer literal comes as atom:Int) is skipped.
bool float_value(lilv_host &host, const void *value, uint32_t size, uint32_t type, float *out) {
  if (type != host.urid(LV2_ATOM__Float) || size != sizeof(float)) return false;
  std::memcpy(out, value, sizeof(float));
  return true;
}

// A skipped value shows as NaN.
void collect_port(const char *symbol, void *user, const void *value, uint32_t size, uint32_t type) {
  auto *c = static_cast<port_collector *>(user);
  float v = NAN;
  float_value(*c->host, value, size, type, &v);
  (*c->ports)[symbol] = v;
}

std::vector<bundle_preset> presets_in_bundle(lilv_host &host) {
  std::vector<bundle_preset> out;
  LilvNode *preset_class = host.uri_node(LV2_PRESETS__Preset);
  LilvNode *label = host.uri_node(LILV_NS_RDFS "label");
  LilvNodes *related = lilv_plugin_get_related(host.plugin, preset_class);
  LILV_FOREACH(nodes, i, related) {
    const LilvNode *preset = lilv_nodes_get(related, i);
    lilv_world_load_resource(host.world, preset);
    bundle_preset p;
    p.uri = lilv_node_as_uri(preset);
    LilvNodes *labels = lilv_world_find_nodes(host.world, preset, label, nullptr);
    if (labels && lilv_nodes_size(labels) == 1) p.label = lilv_node_as_string(lilv_nodes_get_first(labels));
    lilv_nodes_free(labels);
    if (LilvState *state = lilv_state_new_from_world(host.world, &host.map, preset)) {
      port_collector c{&host, &p.ports};
      lilv_state_emit_port_values(state, collect_port, &c);
      lilv_state_free(state);
    }
    out.push_back(p);
  }
  lilv_nodes_free(related);
  lilv_node_free(label);
  lilv_node_free(preset_class);
  return out;
}

TEST(lv2_presets, lilv_lists_every_preset_with_its_label_and_port_values) {
  lilv_host host(SKARROW_LV2_URI);
  ASSERT_NE(host.plugin, nullptr);
  std::vector<bundle_preset> found = presets_in_bundle(host);
  ASSERT_EQ(found.size(), size_t(factory_preset_count));
  std::set<std::string> labels;
  for (const bundle_preset &b : found) {
    SCOPED_TRACE(b.uri);
    labels.insert(b.label);
    const factory_preset *p = preset_named(b.label);
    ASSERT_NE(p, nullptr) << "label \"" << b.label << "\"";
    ASSERT_EQ(b.ports.size(), size_t(parameter_count));
    for (int i = 0; i < parameter_count; ++i) {
      ASSERT_EQ(b.ports.count(port_symbols[i]), 1u) << port_symbols[i];
      EXPECT_EQ(b.ports.at(port_symbols[i]), port_value(*p, i)) << port_symbols[i];
    }
  }
  EXPECT_EQ(labels.size(), size_t(factory_preset_count));
}

// Port values written by lilv into the instance's control buffers; a value
// that is not atom:Float leaves its port as it was.
void set_port(const char *symbol, void *user, const void *value, uint32_t size, uint32_t type) {
  auto *x = static_cast<std::pair<lilv_host *, lilv_host_instance *> *>(user);
  for (int i = 0; i < parameter_count; ++i)
    if (std::strcmp(symbol, port_symbols[i]) == 0)
      float_value(*x->first, value, size, type, &x->second->controls[i]);
}

struct blob_capture {
  std::vector<uint8_t> blob;
};

LV2_State_Status capture_store(LV2_State_Handle handle, uint32_t, const void *value, size_t size, uint32_t,
                               uint32_t) {
  auto *c = static_cast<blob_capture *>(handle);
  c->blob.assign(static_cast<const uint8_t *>(value), static_cast<const uint8_t *>(value) + size);
  return LV2_STATE_SUCCESS;
}

// The values the engine holds, read through the plug-in's own state save.
bool engine_values(lilv_host &host, lilv_host_instance &x, float values[parameter_count]) {
  auto *state = static_cast<const LV2_State_Interface *>(
      lilv_instance_get_extension_data(x.instance, LV2_STATE__interface));
  if (!state) return false;
  blob_capture capture;
  std::vector<const LV2_Feature *> features = host.features(true);
  if (state->save(lilv_instance_get_handle(x.instance), capture_store, &capture, 0, features.data()) != 0)
    return false;
  return state_blob_load(capture.blob.data(), capture.blob.size(), values) == 0;
}

// A running instance and lilv's way of loading a preset into it: the port
// values through the host's callback, then the plug-in's own restore.
struct running_instance {
  lilv_host host{SKARROW_LV2_URI};
  std::unique_ptr<lilv_host_instance> instance;  // null when the plug-in was not found
  std::vector<const LV2_Feature *> features = host.features(true);

  running_instance() {
    if (host.plugin) instance = std::make_unique<lilv_host_instance>(host, 48000, 64);
    if (ready()) lilv_instance_activate(instance->instance);
  }
  bool ready() const { return instance && instance->instance; }
  bool load(const bundle_preset &b) {
    lilv_host_instance &x = *instance;
    LilvNode *uri = lilv_new_uri(host.world, b.uri.c_str());
    LilvState *state = lilv_state_new_from_world(host.world, &host.map, uri);
    lilv_node_free(uri);
    if (!state || b.label != lilv_state_get_label(state)) return false;
    std::pair<lilv_host *, lilv_host_instance *> target{&host, &x};
    lilv_state_restore(state, x.instance, set_port, &target, 0, features.data());
    lilv_state_free(state);
    lilv_instance_run(x.instance, 64);
    return true;
  }
};

// Each preset loaded into a running instance that holds other values and is
// bypassed, by a host that takes atom:Float only: after the next block the
// engine holds exactly the preset's six values, the effect running again.
TEST(lv2_presets, loading_each_preset_gives_its_values_at_the_engine) {
  running_instance r;
  ASSERT_TRUE(r.ready());
  for (const bundle_preset &b : presets_in_bundle(r.host)) {
    SCOPED_TRACE(b.label);
    const float elsewhere[parameter_count] = {11, 22, 33, 44, 55, 0};  // port sense: bypassed
    std::copy(elsewhere, elsewhere + parameter_count, r.instance->controls);
    lilv_instance_run(r.instance->instance, 64);
    ASSERT_TRUE(r.load(b));
    const factory_preset *p = preset_named(b.label);
    ASSERT_NE(p, nullptr);
    float values[parameter_count];
    ASSERT_TRUE(engine_values(r.host, *r.instance, values));
    for (int i = 0; i < parameter_count; ++i) EXPECT_EQ(values[i], p->values[i]) << parameter_table[i].key;
  }
}

// A preset is a state of port values only, without the plug-in's own
// property: loading one must be a silent success.
TEST(lv2_presets, loading_a_preset_logs_nothing) {
  running_instance r;
  ASSERT_TRUE(r.ready());
  for (const bundle_preset &b : presets_in_bundle(r.host)) {
    ASSERT_TRUE(r.load(b)) << b.label;
    EXPECT_EQ(r.host.logged.text, "") << b.label;
    r.host.logged.text.clear();
  }
}

}  // namespace

// The factory presets through the preset-discovery factory and the
// preset-load extension, as a host's preset browser lists and loads them.
#include <gtest/gtest.h>

#include "clap_test_host.h"
#include "engine/factory_presets.h"

namespace {

// discovery() casts whatever get_factory returns for the given id. It defaults to the current
// preset-discovery id, and the first test also passes the compat id.
struct clap_presets_test : testing::Test {
  clap_module module{native_path(SKARROW_CLAP_MODULE)};
  clap_test_host host;
  void SetUp() override { ASSERT_TRUE(module.factory) << module.file.error; }
  const clap_preset_discovery_factory *discovery(const char *id = clap_preset_discovery_factory_id) {
    return static_cast<const clap_preset_discovery_factory *>(module.entry->get_factory(id));
  }
};

TEST_F(clap_presets_test, one_provider_lists_the_ten_presets_of_one_location_inside_the_module) {
  const clap_preset_discovery_factory *f = discovery();
  ASSERT_NE(f, nullptr);
  // The current id and the compat id must yield the very same factory object.
  EXPECT_EQ(discovery(clap_preset_discovery_factory_id_compat), f);
  ASSERT_EQ(f->count(f), 1u);
  EXPECT_EQ(f->get_descriptor(f, 1), nullptr);
  const clap_preset_discovery_provider_descriptor *d = f->get_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  // test_indexer records every declared location and every preset the receiver is given.
  test_indexer indexer;
  // A provider id other than the descriptor's own gives null.
  EXPECT_EQ(f->create(f, &indexer.indexer, "com.quenvar.other"), nullptr);
  const clap_preset_discovery_provider *p = f->create(f, &indexer.indexer, d->id);
  ASSERT_NE(p, nullptr);
  // init is where the provider declares its locations into the indexer.
  ASSERT_TRUE(p->init(p));
  ASSERT_EQ(indexer.locations.size(), 1u);
  const clap_preset_discovery_location &where = indexer.locations[0];
  EXPECT_EQ(where.kind, clap_preset_discovery_location_plugin);
  // The location is of plugin kind, meaning the presets live inside the module, so it carries no
  // path.
  EXPECT_EQ(where.location, nullptr);
  EXPECT_EQ(where.flags, clap_preset_discovery_is_factory_content);

  // A file location is refused, because the only location declared is the plugin kind.
  EXPECT_FALSE(p->get_metadata(p, clap_preset_discovery_location_file, "/tmp", &indexer.receiver));
  ASSERT_TRUE(p->get_metadata(p, where.kind, where.location, &indexer.receiver));
  ASSERT_EQ(indexer.presets.size(), size_t(factory_preset_count));
  for (int i = 0; i < factory_preset_count; ++i) {
    EXPECT_EQ(indexer.presets[i].name, factory_presets[i].name);
    // The key equals the preset name. That is exactly what from_location is handed in the next
    // test.
    EXPECT_EQ(indexer.presets[i].key, factory_presets[i].name);
    EXPECT_EQ(indexer.presets[i].plugin_ids, std::vector<std::string>{"clap:com.quenvar.skarrow"});
    EXPECT_EQ(indexer.presets[i].flags, clap_preset_discovery_is_factory_content);
  }
  // A receiver that says stop is not called again.
  test_indexer early;
  // The receiver's begin_preset refuses the fourth preset. get_metadata still reports success,
  // having listed three.
  early.stop_after = 3;
  EXPECT_TRUE(p->get_metadata(p, where.kind, where.location, &early.receiver));
  EXPECT_EQ(early.presets.size(), 3u);
  p->destroy(p);
}

TEST_F(clap_presets_test, every_listed_preset_loads_by_its_key) {
  test_plugin plugin(module.factory, host);
  ASSERT_TRUE(plugin.active);
  const auto *load = plugin.extension<clap_plugin_preset_load>(clap_ext_preset_load);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(plugin.extension<clap_plugin_preset_load>(clap_ext_preset_load_compat), load);
  // Loading in reverse order makes preset 0 the last one loaded, which the checks after the loop
  // rely on.
  for (int i = factory_preset_count - 1; i >= 0; --i) {
    ASSERT_TRUE(load->from_location(plugin.plugin, clap_preset_discovery_location_plugin, nullptr,
                                    factory_presets[i].name));
    // Each load's values can be read at once on the main thread, before any block runs.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(plugin.value(test_param_ids[k]), factory_presets[i].values[k]);
    EXPECT_EQ(host.preset_reports.back(), std::string("loaded ") + factory_presets[i].name);
  }
  // The audio thread takes them at the next block.
  test_block block(4);
  // A block run after all the loads keeps preset 0's values. There is one rescan per load, and
  // none of the host's main-thread functions was called elsewhere.
  plugin.plugin->process(plugin.plugin, &block.process);
  EXPECT_EQ(plugin.value(test_param_ids[0]), factory_presets[0].values[0]);
  EXPECT_EQ(host.rescans, factory_preset_count);
  EXPECT_TRUE(host.thread_faults.empty());
}

TEST_F(clap_presets_test, an_unknown_key_or_location_loads_nothing_and_says_so) {
  test_plugin plugin(module.factory, host);
  const auto *load = plugin.extension<clap_plugin_preset_load>(clap_ext_preset_load);
  ASSERT_TRUE(
      load->from_location(plugin.plugin, clap_preset_discovery_location_plugin, nullptr, "Fuzz Wall"));
  EXPECT_FALSE(load->from_location(plugin.plugin, clap_preset_discovery_location_plugin, nullptr, "Fuzz"));
  EXPECT_FALSE(load->from_location(plugin.plugin, clap_preset_discovery_location_plugin, nullptr, nullptr));
  EXPECT_FALSE(load->from_location(plugin.plugin, clap_preset_discovery_location_file, "/x", "Default"));
  // Every refusal is reported to the host with its key. The test host writes a null key as
  // "(null)".
  EXPECT_EQ(host.preset_reports,
            (std::vector<std::string>{"loaded Fuzz Wall", "error Fuzz", "error (null)", "error Default"}));
  // The three refused loads left the values that "Fuzz Wall" set.
  EXPECT_EQ(plugin.value(test_param_ids[0]), 100);  // still Fuzz Wall
  // A host without preset-load still gets the preset.
  clap_test_host quiet;
  // With no preset-load extension offered, the load still applies and simply has no host to report
  // to.
  quiet.offer_preset_load = false;
  test_plugin other(module.factory, quiet);
  EXPECT_TRUE(
      other.extension<clap_plugin_preset_load>(clap_ext_preset_load)
          ->from_location(other.plugin, clap_preset_discovery_location_plugin, nullptr, "Dark Drive"));
  EXPECT_EQ(other.value(test_param_ids[1]), 18);
}

}  // namespace

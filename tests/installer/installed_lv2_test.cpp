// The LV2 bundle as the Debian package puts it on disk, found by lilv through
// LV2_PATH (the unpacked package's /usr/lib/lv2 and LV2's own schemas only)
// and run from there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lilv_host.h"

namespace {

TEST(installed_lv2, lilv_finds_and_runs_the_packaged_bundle) {
  lilv_host host("https://quenvar.com/plugins/skarrow");
  ASSERT_NE(host.plugin, nullptr) << "LV2_PATH=" << SKARROW_LV2_PATH;
  EXPECT_TRUE(lilv_plugin_verify(host.plugin));
  std::string library = lilv_node_as_uri(lilv_plugin_get_library_uri(host.plugin));
  EXPECT_NE(library.find(SKARROW_PACKAGED_LV2), std::string::npos) << library;

  lilv_host_instance run(host, 48000, 256);
  ASSERT_TRUE(run.instance);
  for (size_t i = 0; i < run.in.size(); ++i) run.in[i] = 0.5f * std::sin(0.03f * float(i));
  lilv_instance_activate(run.instance);
  lilv_instance_run(run.instance, 256);
  lilv_instance_deactivate(run.instance);
  bool changed = false;
  for (size_t i = 0; i < run.out.size(); ++i) {
    ASSERT_TRUE(std::isfinite(run.out[i]));
    changed |= run.out[i] != run.in[i];
  }
  EXPECT_TRUE(changed) << "the overdrive changes its input";
}

}  // namespace

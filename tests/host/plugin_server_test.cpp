#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/module/module_loader.h"
#include "host/module/plugin_server.h"
#include "host/module/standin_host.h"
#include "host/scene/memory_states.h"
#include "host_test_support.h"

namespace {

// The host offers a class's versions from the newest down until the server
// accepts one, and then calls create with that version's arguments.
TEST(PluginServer, OffersVersionsFromTheNewestDownAndCreatesAsThatVersion) {
  LoadedModule module;
  std::string error;
  ASSERT_TRUE(module.load(OSMIRA_PASS_THROUGH_MODULE_PATH, error)) << error;
  EXPECT_NE(module.server_data(), nullptr);
  StandinHost host;
  ASSERT_TRUE(read_scene(std::string(OSMIRA_TEST_SCENES_DIR) + "/basic.lws", host.scene, error))
      << error;
  const HostItemID object = host.item_id(host.scene.items[0]);

  const struct {
    const char *class_name, *server_name;
    int newest_offered;
    int accepted;
    const char *owner_line;  // what the pass-through displacement saves
  } cases[] = {
      {"DisplacementHandler", "KV_HalcyraOcean", 0, 3, "item ocean_grid"},
      {"DisplacementHandler", "KV_HalcyraOcean", 2, 2, "item ocean_grid"},
      {"DisplacementHandler", "KV_HalcyraOcean", 1, 1, "no item"},
      // A later host starts at 4: the filter refuses it and takes 3.
      {"PixelFilterHandler", "KV_HalcyraAir", 4, 3, nullptr},
      {"PixelFilterHandler", "KV_HalcyraAir", 0, 3, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.class_name) + " from " + std::to_string(c.newest_offered));
    PluginServer server;
    ASSERT_TRUE(server.activate(module, c.class_name, c.server_name, error, c.newest_offered))
        << error;
    EXPECT_EQ(server.version(), c.accepted);
    HostInstance instance = server.create(object, error);
    ASSERT_NE(instance, nullptr) << error;
    if (c.owner_line) {
      TextStateBuffer saved;
      EXPECT_EQ(server.save(instance, saved.save_state()), nullptr);
      EXPECT_EQ(saved.lines(), (std::vector<std::string>{c.owner_line}));
      // The panel opens at the handler's version.
      EXPECT_EQ(server.open_options(module, instance), 0);
    }
    server.destroy(instance);
  }
  // A server offered only versions it lacks refuses them all.
  PluginServer filter;
  EXPECT_FALSE(filter.activate(module, "PixelFilterHandler", "KV_HalcyraAir", error, 1));
  EXPECT_NE(error.find("refused activation (result 1)"), std::string::npos) << error;
}

}  // namespace

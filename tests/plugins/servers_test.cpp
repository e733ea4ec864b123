/*
 * Checks the module's server table and calls its activations directly with a minimal host. The
 * first test fixes the order of the records; later ones walk the same table to its null end record
 * and pick handlers or interfaces by class name. Handler tables are prefilled with a byte pattern,
 * so a slot that an activation writes can be told from one it leaves alone. The globals are reset
 * before most activations, so each starts without services from an earlier one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/host_globals.h"
#include "foundation/module_entry.h"
#include "foundation/server_adapters.h"
#include "module/servers.h"

namespace {

// Filled by warn() and shared by the whole file, so a test that reads it has to clear it first.
std::vector<std::string> warnings;
void warn(const char *text, const char *) { warnings.push_back(text); }
void quiet(const char *, const char *) {}

// A host that offers every service the activations acquire.
void *full_global(const char *name, int) {
  // Only the third message function records anything. The info tables below are zero-filled, so
  // their functions are null: they serve activations that fetch a service, not code that calls
  // one.
  static const HostMessageFuncs messages = {quiet, quiet, warn};
  static const HostItemInfo items = {};
  static const HostLightInfo lights = {};
  static const HostCameraInfo cameras = {};
  static const HostObjectInfo objects = {};
  // Made a string so that the comparisons below look at the characters and not at the pointers.
  std::string service(name);
  if (service == HOST_SERVICE_MESSAGES) return const_cast<HostMessageFuncs *>(&messages);
  if (service == HOST_SERVICE_ITEM_INFO) return const_cast<HostItemInfo *>(&items);
  if (service == HOST_SERVICE_LIGHT_INFO) return const_cast<HostLightInfo *>(&lights);
  if (service == HOST_SERVICE_CAMERA_INFO) return const_cast<HostCameraInfo *>(&cameras);
  if (service == HOST_SERVICE_OBJECT_INFO) return const_cast<HostObjectInfo *>(&objects);
  return nullptr;
}

// The order matters here too: the last test reaches the exporter as record 15.
TEST(ServerTable, SixteenServersInOrder) {
  const struct {
    const char *class_name, *server_name;
    HostActivateFunc activate;
  } expected[] = {
      {"PixelFilterHandler", "KV_HalcyraCloud", cloud_filter_handler_activate},
      {"PixelFilterInterface", "KV_HalcyraCloud", cloud_filter_interface_activate},
      {"PixelFilterHandler", "KV_HalcyraAir", air_filter_handler_activate},
      {"PixelFilterInterface", "KV_HalcyraAir", air_filter_interface_activate},
      {"ShaderHandler", "KV_HalcyraVolumeShader", volume_shader_handler_activate},
      {"ShaderHandler", "KV_HalcyraOceanShader", ocean_shader_handler_activate},
      {"ShaderInterface", "KV_HalcyraOceanShader", ocean_shader_interface_activate},
      {"DisplacementHandler", "KV_HalcyraOcean", ocean_displacement_handler_activate},
      {"DisplacementInterface", "KV_HalcyraOcean", ocean_displacement_interface_activate},
      {"DisplacementHandler", "KV_Levelcast", levelcast_handler_activate},
      {"DisplacementInterface", "KV_Levelcast", levelcast_interface_activate},
      {"ImageFilterHandler", "KV_HalcyraGamma", gamma_filter_handler_activate},
      {"ImageFilterInterface", "KV_HalcyraGamma", gamma_filter_interface_activate},
      {"ItemMotionHandler", "KV_HalcyraFloatwise", floatwise_handler_activate},
      {"ItemMotionInterface", "KV_HalcyraFloatwise", floatwise_interface_activate},
      // The exporter's entry, under the guard (shown below to reach it).
      {"LayoutGeneric", "KV_HalcyraExport", nullptr},
  };
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_STREQ(halcyra_servers[i].class_name, expected[i].class_name) << i;
    EXPECT_STREQ(halcyra_servers[i].server_name, expected[i].server_name) << i;
    if (expected[i].activate) {
      EXPECT_EQ(halcyra_servers[i].activate, expected[i].activate) << i;
    } else {
      // The exporter is registered through a wrapper, so there is no address to compare and only
      // its presence is checked.
      EXPECT_NE(halcyra_servers[i].activate, nullptr) << i;
    }
  }
  // The record after the last server is all null. The loops in the other tests stop at its null
  // class name.
  EXPECT_EQ(halcyra_servers[16].class_name, nullptr);
  EXPECT_EQ(halcyra_servers[16].server_name, nullptr);
  EXPECT_EQ(halcyra_servers[16].activate, nullptr);
}

// The host's table as raw slots, with guard slots after the longest table.
const int kSlots = 16;
using Slot = void (*)();
// Treating a table as an array of slots works only if it holds nothing but function pointers,
// without padding. These sizes confirm it for the two structs named.
static_assert(sizeof(HostShaderHandler) == 13 * sizeof(Slot), "slot layout");
static_assert(sizeof(HostImageFilterHandler) == 10 * sizeof(Slot), "slot layout");

// What one handler class must do to its table. The counts include cleared slots: version 3 of the
// image filter writes ten, of which 8 and 9 are null.
struct Expectation {
  const char *class_name;
  // Slots written per version 0..5 (-1: the activation refuses the version).
  int written[6];
  // Slots that are written as none from the given version on.
  std::vector<int> cleared;
  int cleared_from;
};

const Expectation kExpectations[] = {
    {"DisplacementHandler", {-1, 8, 9, 11, -1, -1}, {}, 0},
    {"ShaderHandler", {-1, 10, 11, 13, -1, -1}, {}, 0},
    // Version 4 is a later host's record of 16 or 20 bytes: untouched.
    {"PixelFilterHandler", {-1, -1, 11, 13, -1, -1}, {}, 0},
    {"ImageFilterHandler", {-1, -1, 8, 10, -1, -1}, {8, 9}, 3},
    {"ItemMotionHandler", {-1, 6, 7, 9, -1, -1}, {}, 0},
};

// Activates each handler with versions 0 to 5 on a patterned table and sorts every slot into
// untouched, cleared or filled. Writing too many slots would overrun the smaller table of an older
// host.
TEST(ServerActivation, EveryHandlerWithEveryVersionFillsExactlyItsSlots) {
  unsigned char sentinel[sizeof(Slot)];
  std::memset(sentinel, 0xA5, sizeof sentinel);
  int handlers = 0;
  for (const HostServerRecord *record = halcyra_servers; record->class_name; ++record) {
    const Expectation *expectation = nullptr;
    for (const Expectation &e : kExpectations)
      if (std::string(e.class_name) == record->class_name) expectation = &e;
    // Interfaces and the exporter have no entry in the expectations and are passed over.
    if (!expectation) continue;
    ++handlers;
    for (int version = 0; version <= 5; ++version) {
      SCOPED_TRACE(std::string(record->server_name) + " " + record->class_name + " version " +
                   std::to_string(version));
      reset_host_globals();
      Slot table[kSlots];
      // The same byte as in the sentinel, so an unwritten slot compares equal to it. With 13 slots
      // in the longest table, at least three remain as guards.
      std::memset(table, 0xA5, sizeof table);
      int result = record->activate(version, full_global, table, nullptr);
      int written = expectation->written[version];
      EXPECT_EQ(result, written < 0 ? 1 : 0);
      for (int slot = 0; slot < kSlots; ++slot) {
        bool untouched = std::memcmp(&table[slot], sentinel, sizeof(Slot)) == 0;
        bool cleared = written >= 0 && version >= expectation->cleared_from &&
                       std::find(expectation->cleared.begin(), expectation->cleared.end(), slot) !=
                           expectation->cleared.end();
        // A refused version has -1 here, which max turns into 0, so the whole table must then be
        // untouched.
        if (slot >= std::max(written, 0)) {
          EXPECT_TRUE(untouched) << "slot " << slot;
        } else if (cleared) {
          EXPECT_EQ(table[slot], nullptr) << "slot " << slot;
        } else {
          EXPECT_FALSE(untouched) << "slot " << slot;
          EXPECT_NE(table[slot], nullptr) << "slot " << slot;
        }
      }
    }
  }
  // Without this count, a renamed class would drop out of the loop unnoticed and the test would
  // still pass.
  EXPECT_EQ(handlers, 8);
}

// The host passes the handler class's version.
TEST(ServerActivation, InterfacesOpenTheHandlerVersions) {
  // Interfaces accept versions 1 to 3 for every class, even the filters, whose handlers refuse
  // version 1.
  int interfaces = 0;
  for (const HostServerRecord *record = halcyra_servers; record->class_name; ++record) {
    if (!std::strstr(record->class_name, "Interface")) continue;
    ++interfaces;
    for (int version = 0; version <= 5; ++version) {
      reset_host_globals();
      // No instance: nothing to open, but the version is still checked.
      EXPECT_EQ(record->activate(version, full_global, nullptr, nullptr),
                version >= 1 && version <= 3 ? 0 : 1)
          << record->server_name << " version " << version;
    }
  }
  // One fewer than the handlers, because the volume shader has no interface record.
  EXPECT_EQ(interfaces, 7);
}

// Every handler's create makes an instance of its class.
TEST(ServerActivation, CreateMakesAnInstanceOfEveryHandler) {
  // Startup comes before the first create, and shutdown only after every instance has been
  // destroyed.
  module_startup();
  for (const HostServerRecord *record = halcyra_servers; record->class_name; ++record) {
    if (!std::strstr(record->class_name, "Handler")) continue;
    // Every table starts with create; at these versions it takes no item.
    HostShaderHandler table = {};
    // The filter handlers refuse version 1, so they are activated with 3 and the others with 1.
    // The shader table has 13 slots, enough for the largest of them.
    ASSERT_EQ(record->activate(std::strstr(record->class_name, "Filter") ? 3 : 1, full_global,
                               &table, nullptr),
              0);
    const char *error = nullptr;
    // The call goes through the shader's table type whatever the handler's class, which relies on
    // create being the first slot in each.
    HostInstance instance = table.create(&error);
    EXPECT_NE(instance, nullptr) << record->server_name;
    EXPECT_EQ(error, nullptr);
    if (instance) table.destroy(instance);
  }
  module_shutdown();
}

TEST(ServerActivation, ExportBeforeAnyPluginWasUsedHasNothingToExport) {
  // Earlier tests have activated plug-ins in the same process, so both the globals and the
  // recorded warnings are cleared to get back to an unused module.
  reset_host_globals();
  warnings.clear();
  // Having nothing to export is not an activation error: the result is 0, and the user gets
  // exactly one warning.
  EXPECT_EQ(halcyra_servers[15].activate(1, full_global, nullptr, nullptr), 0);
  EXPECT_EQ(warnings, (std::vector<std::string>{"No Halcyra data to export"}));
}

}  // namespace

/*
 * Checks how the host's services are fetched into process-wide pointers, how the module starts and
 * shuts down, and which help path reaches the shell. A test sets what FakeHost withholds or
 * reports, passes FakeHost::global to an acquiring or activating function, then reads the result,
 * the shared pointers and the host's logs. A withheld service gives result 2; a complete
 * acquisition stays in force even when another lookup function is offered.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "foundation/help.h"
#include "foundation/server_adapters.h"
#include "test_instances.h"

namespace {

// The lookup is a plain function pointer with no context argument, so its log has to live outside
// it.
std::vector<std::string> other_requests;
void *other_global(const char *name, int) {
  other_requests.push_back(name);
  return nullptr;
}

TEST(HostGlobals, FirstSuccessfulAcquisitionWins) {
  FakeHost host;
  host.withheld = {HOST_SERVICE_MESSAGES};
  EXPECT_EQ(acquire_host_globals(FakeHost::global), 2);
  // Messages is the first service asked for; its absence ends the attempt after a single request.
  EXPECT_EQ(host.requests, (std::vector<std::string>{HOST_SERVICE_MESSAGES}));
  EXPECT_EQ(host_messages, nullptr);
  host.withheld.clear();
  host.requests.clear();
  EXPECT_EQ(acquire_host_globals(FakeHost::global), 0);  // tried again
  EXPECT_EQ(host.requests,
            (std::vector<std::string>{HOST_SERVICE_MESSAGES, HOST_SERVICE_ITEM_INFO,
                                      HOST_SERVICE_LIGHT_INFO, HOST_SERVICE_CAMERA_INFO,
                                      HOST_SERVICE_OBJECT_INFO}));
  EXPECT_EQ(host_global_func, &FakeHost::global);
  EXPECT_EQ(global_lookup, &FakeHost::global);
  EXPECT_NE(host_item_info, nullptr);
  EXPECT_NE(host_object_info, nullptr);
  // other_global supplies nothing, so a result of 0 with no request logged shows that the earlier
  // success is reused.
  other_requests.clear();
  EXPECT_EQ(acquire_host_globals(other_global), 0);
  EXPECT_TRUE(other_requests.empty());
  EXPECT_EQ(host_global_func, &FakeHost::global);
}

TEST(HostGlobals, AMissingServiceIsAFailureNotANullCallLater) {
  for (const char *service : {HOST_SERVICE_ITEM_INFO, HOST_SERVICE_LIGHT_INFO,
                              HOST_SERVICE_CAMERA_INFO, HOST_SERVICE_OBJECT_INFO}) {
    SCOPED_TRACE(service);
    FakeHost host;
    host.withheld = {service};
    HostDisplacementHandler table = {};
    EXPECT_EQ(
        displacement_handler_activate<TestDisplacementServer>(3, FakeHost::global, &table, nullptr),
        2);
    // Messages is requested before the withheld service and was found, yet its pointer is null: a
    // partial acquisition is not left in place.
    EXPECT_EQ(host_messages, nullptr);
    EXPECT_EQ(host_item_info, nullptr);
    EXPECT_EQ(host_global_func, nullptr);
  }
}

TEST(HostGlobals, InterfaceActivationFirstAcquiresOrOpensNothing) {
  FakeHost host;
  host.items = {{HOST_ITEM_OBJECT, "Grid"}};
  InstanceLog::reset();
  TestShader instance(HOST_ITEM_NONE);
  host.withheld = {HOST_SERVICE_MESSAGES};
  EXPECT_EQ(interface_activate<ShaderInstance>(1, FakeHost::global, &instance, nullptr), 2);
  EXPECT_TRUE(InstanceLog::calls().empty());
  host.withheld.clear();
  // -1 tells an action that did not run from an empty list.
  int names = -1;
  InstanceLog::options_action() = [&] { names = scene_item_names.count(); };
  EXPECT_EQ(interface_activate<ShaderInstance>(1, FakeHost::global, &instance, nullptr), 0);
  EXPECT_EQ(names, 1);
  EXPECT_EQ(host_global_func, &FakeHost::global);
}

TEST(ModuleEntry, StartupAndShutdown) {
  // The registry is process-wide and may exist already, so shutting down first gives a known
  // start.
  module_shutdown();
  EXPECT_EQ(item_tracker_registry, nullptr);
  EXPECT_NE(module_startup(), 0u);
  EXPECT_STREQ(product_name, "Halcyra");
  EXPECT_STREQ(product_version, "1.0");
  ItemTrackerRegistry *registry = item_tracker_registry;
  ASSERT_NE(registry, nullptr);
  module_startup();  // a registry that exists is kept
  EXPECT_EQ(item_tracker_registry, registry);
  module_shutdown();
  EXPECT_EQ(item_tracker_registry, nullptr);
}

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    HostDisplacementHandler table = {};
    displacement_handler_activate<TestDisplacementServer>(3, FakeHost::global, &table, nullptr);
  }
  // Opens the default page and returns the path given to the shell, or an empty string if nothing
  // was opened. The reset drops earlier opens, so back() belongs to this call; 42 lies above the
  // failure limit of 32.
  std::string opened_path() {
    os_standin_reset();
    os_force_shell_result(42);
    open_help();
    return os_shell_opens().empty() ? "" : os_shell_opens().back().file;
  }
  FakeHost host;
};

TEST_F(Help, PathJoinsContentOnlineDocsProductAndPage) {
  // A missing separator is added and an existing one is not doubled. A null or empty directory, or
  // no directory service, selects the fixed fallback path.
  const struct {
    const char *content;
    bool service;
    const char *path;
  } cases[] = {
      {"C:\\LightWave\\Content", true, "C:\\LightWave\\Content\\OnlineDocs\\Halcyra\\help.htm"},
      {"C:\\LightWave\\Content\\", true, "C:\\LightWave\\Content\\OnlineDocs\\Halcyra\\help.htm"},
      {nullptr, true, "\\NewTek\\OnlineDocs\\Halcyra\\help.htm"},
      {"", true, "\\NewTek\\OnlineDocs\\Halcyra\\help.htm"},
      {"C:\\Content", false, "\\NewTek\\OnlineDocs\\Halcyra\\help.htm"},
  };
  for (const auto &c : cases) {
    host.content_directory = c.content;
    host.directory_service = c.service;
    EXPECT_EQ(opened_path(), c.path) << (c.content ? c.content : "(none)");
  }
  EXPECT_EQ(os_shell_opens().back().verb, "");  // the default verb
  EXPECT_EQ(os_shell_opens().back().show, SW_SHOWNORMAL);
  EXPECT_TRUE(host.errors.empty());
  os_force_shell_result(42);
  // The last case's settings still hold, so the named page is joined to the fallback path.
  open_help("waves.htm");
  EXPECT_EQ(os_shell_opens().back().file, "\\NewTek\\OnlineDocs\\Halcyra\\waves.htm");
}

TEST_F(Help, AFailedOpenIsReported) {
  host.content_directory = "D:\\Docs";
  os_standin_reset();
  os_force_shell_result(32);  // 32 or less is a failure
  open_help();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0],
            "Unable to locate help file: 'D:\\Docs\\OnlineDocs\\Halcyra\\help.htm'.");
}

TEST_F(Help, AnOverlongPathIsRefusedNeverCutOrOverrun) {
  std::string directory(600, 'd');
  host.content_directory = directory.c_str();
  os_standin_reset();
  os_force_shell_result(42);
  open_help();
  EXPECT_TRUE(os_shell_opens().empty());  // a cut path is never opened
  ASSERT_EQ(host.errors.size(), 1u);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(host.errors[0].rfind("Unable to locate help file: 'ddd", 0), 0u);
  EXPECT_LT(host.errors[0].size(), 512u);
  char path[512];
  EXPECT_FALSE(help_page_path(nullptr, path, sizeof path));
}

}  // namespace

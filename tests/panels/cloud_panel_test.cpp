// The cloud panel: its pages edit copies that only OK stores, renames
// included, names stay unique, clouds are added, cloned and removed through
// their menus, and "Generate LWC file" writes a density file a cloud reads.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "host/scene/memory_states.h"
#include "panels/cloud_panel.h"
#include "panels/option_panels_install.h"
#include "plugins/cloud/cloud_filter.h"
#include "tests/panels/panel_fixture.h"

namespace {

std::vector<std::string> block(CloudFilterInstance &instance) {
  TextStateBuffer text;
  instance.save(text.save_state());
  return text.lines();
}

Point global(Control *c, int x, int y) {
  Point p{x, y};
  c->to_global_point(&p);
  return p;
}
std::vector<StandinInput> click_at(const Point &p) { return click(p.x, p.y); }

class CloudPanelTest : public OptionPanelTest {
 protected:
  void add_layer(CloudFilterInstance &clouds, const char *name) {
    std::unique_ptr<CloudLayer> layer(new CloudLayer);
    layer->name = name;
    clouds.layers.push_back(std::move(layer));
  }
  // The panel on a copy of the instance's settings, as the opener makes it.
  static void open_on(CloudPanel &panel, CloudFilterInstance &clouds) {
    panel.edit(clouds.settings());
  }
  // Lays out a panel on the instance's clouds and runs it with no input.
  static void lay_out(CloudPanel &panel) {
    standin_set_script({host_ok()});
    panel.run();
    pump_events(0);
  }
  // The script that opens the first page and types into its "Edge taper
  // percent" (shown once the page is open).
  std::vector<StandinInput> edit_first_page(CloudFilterInstance &real, const char *typed) {
    // Laid out on clouds of the same names, so that the real ones see only
    // the scripted session.
    CloudFilterInstance clouds;
    for (auto &l : real.layers) add_layer(clouds, l->name.c_str());
    std::vector<StandinInput> s;
    CloudPanel before(test_global_lookup);
    open_on(before, clouds);
    lay_out(before);
    CloudPage *page = before.pages()[0];
    s = click_at(global(page, page->text_x_offset + page->indent / 2, page->rect().height() / 2));
    CloudPanel after(test_global_lookup);
    open_on(after, clouds);
    standin_set_script(s + std::vector<StandinInput>{host_ok()});  // opened as the session will
    after.run();
    pump_events(0);
    NumberRow *row = static_cast<NumberRow *>(after.pages()[0]->row("Edge taper percent"));
    Control *field = row->field();
    s = s + click_at(global(field, field->rect().width() / 2, field->rect().height() / 2)) +
        type(typed) + key(KEY_ENTER);
    return s;
  }
};

// The captions of an outline node's children, in outline order.
std::vector<std::string> child_captions(const OutlineNode *node) {
  std::vector<std::string> out;
  for (OutlineNode *n = node->outline_first_child(); n; n = n->outline_next_sibling()) {
    const TreeLabel *label = dynamic_cast<const TreeLabel *>(n);
    out.push_back(label && label->text() ? label->text() : "?");
  }
  return out;
}

TEST_F(CloudPanelTest, APageHoldsItsRowsInOrderWithTheChildRowsUnderTheirGroups) {
  CloudPanel panel(test_global_lookup);
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  open_on(panel, clouds);
  CloudPage *page = panel.pages()[0];
  const std::vector<std::string> top = {"Disabled",
                                        "Parent LW Object",
                                        "Array size x",
                                        "Array size y",
                                        "Array size z",
                                        "Lattice size x",
                                        "Lattice size y",
                                        "Lattice size z",
                                        "Scattering color",
                                        "Visibility in the Red",
                                        "Visibility in the Green",
                                        "Visibility in the Blue",
                                        "Self illumination color",
                                        "Scattering diffusivity",
                                        "Enable rainbow",
                                        "Enable self shadowing",
                                        "Density cutoff",
                                        "Integration scale",
                                        "Transmission cut",
                                        "Small scale integration threshold",
                                        "Load LWC Filename",
                                        "Density randomization",
                                        "Edge taper percent",
                                        "Edge taper power",
                                        "Generate LWC file",
                                        "Edit active lights"};
  EXPECT_EQ(child_captions(page), top);
  const OutlineNode *rainbow = page->outline_first_child();
  for (int i = 0; i < 14; ++i) rainbow = rainbow->outline_next_sibling();
  const OutlineNode *randomization = rainbow;
  for (int i = 14; i < 21; ++i) randomization = randomization->outline_next_sibling();
  EXPECT_EQ(child_captions(rainbow),
            (std::vector<std::string>{"Rainbow angle", "Rainbow strength", "Rainbow overlap"}));
  EXPECT_EQ(child_captions(randomization),
            (std::vector<std::string>{"Length scale", "Power law", "Average density", "Fluctuation",
                                      "Random seed"}));
  // Every row but the group header carries its control; the page's own
  // caption cell is the name.
  EXPECT_EQ(page->row("Density randomization"), nullptr);
  EXPECT_NE(dynamic_cast<ColourRow *>(page->row("Self illumination color")), nullptr);
  EXPECT_NE(dynamic_cast<BoundIntRow *>(page->row("Random seed")), nullptr);
  EXPECT_EQ(page->caption_cell(), page->name_row());
}

TEST_F(CloudPanelTest, OkStoresTheEditedPageAndCancelKeepsTheBlock) {
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  add_layer(clouds, "Cloud03");
  clouds.layers[0]->lwc_file_name = std::string("kept.lwc");
  clouds.layers[0]->particle_file_name = std::string("kept.vlm");
  clouds.layers[1]->lwc_file_name = std::string("");
  clouds.layers[1]->particle_file_name = std::string("");
  const std::vector<std::string> before = block(clouds);

  std::vector<StandinInput> s = edit_first_page(clouds, "25");
  standin_set_script(s + std::vector<StandinInput>{host_cancel()});
  clouds.options();
  EXPECT_EQ(block(clouds), before);

  standin_set_script(s + std::vector<StandinInput>{host_ok()});
  clouds.options();
  ASSERT_EQ(clouds.layers.size(), 2u);
  EXPECT_DOUBLE_EQ(clouds.layers[0]->taperpercent, 0.25);
  // The first taper is the edited cloud's; no colour was picked, so every
  // colour comes back exactly (0.1, between bytes 25 and 26, stays 0.1).
  std::vector<std::string> after = before;
  bool first_taper = true;
  for (std::string &line : after) {
    if (line == "taperpercent 0.100000" && first_taper) {
      line = "taperpercent 0.250000";
      first_taper = false;
    }
  }
  const std::vector<std::string> got = block(clouds);
  ASSERT_EQ(got.size(), after.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], after[i]) << i;
  EXPECT_EQ(compare_panel_golden(*standin_last_panel(), "cloud_panel"), "");
}

TEST_F(CloudPanelTest, AddedCloudsTakeTheFirstFreeNumberAndRenamesStayUniqueAndBounded) {
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  add_layer(clouds, "Cloud03");
  add_layer(clouds, "Alpha");
  CloudPanel panel(test_global_lookup);
  open_on(panel, clouds);
  EXPECT_EQ(panel.add_cloud(nullptr)->cloud_name(), "Cloud02");
  CloudPage *fourth = panel.add_cloud(nullptr);
  EXPECT_EQ(fourth->cloud_name(), "Cloud04");

  CloudPage *first = panel.pages()[0];
  struct Case {
    const char *wanted;
    std::string got;
  } cases[] = {{"Alpha", "Alpha1"}, {"Cloud03", "Cloud031"}, {"Cloud04", "Cloud04"}};
  for (const Case &c : cases) {
    first->set_text(c.wanted);
    panel.rename(first);
    EXPECT_EQ(first->cloud_name(), c.got) << c.wanted;
    EXPECT_STREQ(first->text(), c.got.c_str());
  }
  panel.pages()[1]->set_cloud_name("Alpha1");  // Alpha and Alpha1 both taken
  first->set_text("Alpha");
  panel.rename(first);
  EXPECT_EQ(first->cloud_name(), "Alpha2");

  const std::string very_long(300, 'x');
  first->set_text(very_long.c_str());
  panel.rename(first);
  EXPECT_EQ(first->cloud_name(), std::string(kMaxCloudNameLength, 'x'));
  panel.pages()[2]->set_cloud_name(std::string(kMaxCloudNameLength, 'x'));
  first->set_text(very_long.c_str());
  panel.rename(first);
  EXPECT_EQ(first->cloud_name(), std::string(kMaxCloudNameLength - 1, 'x') + "1");
  // The instance keeps its names until OK hands the copy over.
  EXPECT_EQ(clouds.layers[0]->name, "Cloud01");
  clouds.apply_options(panel.settings());
  EXPECT_EQ(clouds.layers[0]->name, std::string(kMaxCloudNameLength - 1, 'x') + "1");
}

// "Remove Cloud" posts its command: the page still exists when its own
// handler returns, and goes when the queue is served. A removed cloud of
// the scene survives a cancel; a clone copies the page's unapplied values.
TEST_F(CloudPanelTest, RemoveIsPostedAndACancelKeepsTheRemovedCloud) {
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  add_layer(clouds, "Cloud02");
  {
    CloudPanel panel(test_global_lookup);
    open_on(panel, clouds);
    CloudPage *page = panel.pages()[0];
    page->menu()->select(1);
    page->on_menu_chosen();
    EXPECT_EQ(panel.pages().size(), 2u);
    pump_events(0);
    ASSERT_EQ(panel.pages().size(), 1u);
    ASSERT_EQ(panel.settings().clouds.size(), 1u);
    EXPECT_EQ(panel.settings().clouds[0].layer, 1);

    CloudPage *source = panel.pages()[0];
    static_cast<BoundIntRow *>(source->row("Random seed"))->field()->set_value(77);
    static_cast<BoundIntRow *>(source->row("Random seed"))->commit();
    source->menu()->select(0);
    source->on_menu_chosen();
    pump_events(0);
    ASSERT_EQ(panel.pages().size(), 2u);
    EXPECT_EQ(panel.pages()[1]->settings().seed, 77);
    EXPECT_EQ(panel.pages()[1]->cloud_name(), "Cloud01");
    EXPECT_EQ(clouds.layers[1]->seed, 1290);
  }  // cancelled: the clone is destroyed with the panel
  EXPECT_EQ(clouds.layers.size(), 2u);

  // OK: the removed cloud leaves the filter, the added one joins it.
  CloudLayer *kept = clouds.layers[1].get();
  {
    CloudPanel panel(test_global_lookup);
    open_on(panel, clouds);
    panel.remove_cloud(panel.pages()[0]);
    panel.add_cloud(nullptr);
    clouds.apply_options(panel.settings());
  }
  ASSERT_EQ(clouds.layers.size(), 2u);
  EXPECT_EQ(clouds.layers[0].get(), kept);
  EXPECT_EQ(clouds.layers[1]->name, "Cloud01");
  EXPECT_EQ(block(clouds)[1], "numclouds 2 ;");
}

TEST_F(CloudPanelTest, PagesShowLightCountsDegreesAndTheParentByItsItemData) {
  StandinHost &host = test_host();
  for (int i = 0; i < 3; ++i) {
    SceneItem object;
    object.kind = SceneItemKind::Object;
    object.name = "Object" + std::to_string(i);
    object.id = scene_item_id(object.kind, i);
    host.scene.items.push_back(object);
  }
  const HostItemID last = host.item_id(host.scene.items.back());
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  add_layer(clouds, "Cloud02");
  add_layer(clouds, "Cloud03");
  clouds.layers[0]->light_ids = {reinterpret_cast<HostItemID>(uintptr_t(5))};
  clouds.layers[2]->light_ids.assign(3, reinterpret_cast<HostItemID>(uintptr_t(5)));
  clouds.layers[0]->optics_params.rainbow_radius = 0.7330376666666666;
  clouds.layers[1]->parent = last;
  CloudPanel panel(test_global_lookup);
  open_on(panel, clouds);
  lay_out(panel);
  EXPECT_EQ(compare_panel_golden(*standin_last_panel(), "cloud_panel_pages"), "");
  const char *texts[] = {"1 active light", "0 active lights", "3 active lights"};
  for (int i = 0; i < 3; ++i)
    EXPECT_STREQ(static_cast<ButtonRow *>(panel.pages()[i]->row("Edit active lights"))
                     ->button()
                     ->label1.text(),
                 texts[i]);
  EXPECT_STREQ(static_cast<NumberRow *>(panel.pages()[0]->row("Rainbow angle"))->field()->text(),
               "42 deg");
  // The last object's entry, whatever its id is as a number.
  EXPECT_EQ(static_cast<ChoiceRow *>(panel.pages()[1]->row("Parent LW Object"))->remembered_index(),
            3);
  clouds.apply_options(panel.settings());
  EXPECT_EQ(clouds.layers[0]->optics_params.rainbow_radius,
            0.7330376666666666 * 57.29577951471995 * 0.017453292519444445);
  EXPECT_EQ(clouds.layers[1]->parent, last);
  EXPECT_EQ(clouds.layers[0]->density_dims.nx, 128);
}

TEST_F(CloudPanelTest, ArraySizeXIsTheEnginesY) {
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  CloudPanel panel(test_global_lookup);
  open_on(panel, clouds);
  BoundIntRow *x = static_cast<BoundIntRow *>(panel.pages()[0]->row("Array size x"));
  x->field()->set_value(64);
  x->commit();
  clouds.apply_options(panel.settings());
  const CloudLayer &layer = *clouds.layers[0];
  EXPECT_EQ(layer.density_dims.ny, 64);
  EXPECT_EQ(layer.optics_params.ny, 64);
  EXPECT_EQ(layer.density_dims.nx, 128);
  EXPECT_EQ(layer.density_dims.nz, 128);
}

// The procedural density runs an odd count as the next even one: the count
// row says so beside the count, while the density is procedural; the cloud
// keeps the count as typed.
TEST_F(CloudPanelTest, AnOddGridCountSaysWhatItRunsAs) {
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  clouds.layers[0]->density_dims.nx = clouds.layers[0]->optics_params.nx = 65;
  CloudPanel panel(test_global_lookup);
  open_on(panel, clouds);
  CloudPage *page = panel.pages()[0];
  auto note = [page](const char *caption) {
    return std::string(static_cast<GridCountRow *>(page->row(caption))->note());
  };
  EXPECT_EQ(note("Array size z"), "runs as 66");  // the engine's x
  EXPECT_EQ(note("Array size x"), "");
  BoundIntRow *x = static_cast<BoundIntRow *>(page->row("Array size x"));
  x->field()->set_value(63);
  x->commit();
  EXPECT_EQ(note("Array size x"), "runs as 64");
  // Opened, and scrolled back up to the grid counts.
  panel.tree()->expand(page);
  standin_set_script(click(371, 60) + click(371, 60) + std::vector<StandinInput>{host_ok()});
  panel.run();
  pump_events(0);
  EXPECT_EQ(compare_panel_golden(*standin_last_panel(), "cloud_panel_odd_count"), "");

  // A density file fills the cloud: its counts run as they are.
  FileRow *lwc = static_cast<FileRow *>(page->row("Load LWC Filename"));
  lwc->edit()->set_text("cloud.lwc");
  lwc->mark_modified();
  lwc->commit_typed();
  EXPECT_EQ(note("Array size z"), "");
  EXPECT_EQ(note("Array size x"), "");

  clouds.apply_options(panel.settings());
  EXPECT_EQ(clouds.layers[0]->density_dims.nx, 65);
  EXPECT_EQ(clouds.layers[0]->density_dims.ny, 63);
  EXPECT_EQ(clouds.layers[0]->optics_params.ny, 63);
}

// "Edit active lights" runs the light selector on the page's copy: cancel
// keeps it, OK takes the dialog's list, and the button counts it again.
TEST_F(CloudPanelTest, ActiveLightsAreEditedInTheLightSelector) {
  StandinHost &host = test_host();
  SceneItem light;
  light.kind = SceneItemKind::Light;
  light.name = "Sun";
  light.id = scene_item_id(light.kind, 0);
  host.scene.items.push_back(light);
  const HostItemID sun = host.item_id(host.scene.items.back());
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  clouds.layers[0]->light_ids = {sun};
  CloudPanel panel(test_global_lookup);
  open_on(panel, clouds);
  CloudPage *page = panel.pages()[0];
  for (bool ok : {false, true}) {
    standin_set_script({ok ? host_ok() : host_cancel()});
    page->on_value_changed(static_cast<ButtonRow *>(page->row("Edit active lights"))->target());
    EXPECT_EQ(standin_last_panel()->title, "Light Selector");
    EXPECT_STREQ(static_cast<ButtonRow *>(page->row("Edit active lights"))->button()->label1.text(),
                 "1 active light");
  }
  clouds.apply_options(panel.settings());
  EXPECT_EQ(clouds.layers[0]->light_ids, std::vector<HostItemID>{sun});
}

// What a run drew as text, in the order drawn.
std::vector<std::string> drawn_texts(const StandinPanel &picture) {
  std::vector<std::string> out;
  for (const std::string &call : picture.draw_log)
    if (call.rfind("text ", 0) == 0) out.push_back(call);
  return out;
}
bool drew(const StandinPanel &picture, const std::string &text) {
  for (const std::string &call : drawn_texts(picture))
    if (call.find("\"" + text + "\"") != std::string::npos) return true;
  return false;
}

// Emptying the list in the light selector redraws the button with the new
// count while the panel stays open.
TEST_F(CloudPanelTest, TheLightCountIsRedrawnWhenTheSelectorChangesIt) {
  StandinHost &host = test_host();
  SceneItem light;
  light.kind = SceneItemKind::Light;
  light.name = "Sun";
  light.id = scene_item_id(light.kind, 0);
  host.scene.items.push_back(light);
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  clouds.layers[0]->light_ids = {host.item_id(host.scene.items.back())};
  CloudPanel panel(test_global_lookup);
  open_on(panel, clouds);
  CloudPage *page = panel.pages()[0];
  panel.tree()->expand(page);
  lay_out(panel);
  ButtonRow *lights = static_cast<ButtonRow *>(page->row("Edit active lights"));
  panel.tree()->scroll_to_cell(lights);
  lay_out(panel);
  ASSERT_TRUE(drew(*standin_panel(panel.host_panel()), "1 active light"));
  // The selector's active list is at (200, 30) in the dialog: its one light
  // goes back to the available list, then the dialog's OK.
  const Point p = centre(lights->button());
  standin_set_script(click(p.x, p.y) +
                     std::vector<StandinInput>{choose(220, 60, 0), host_ok(), host_ok()});
  standin_panel(panel.host_panel())->draw_log.clear();
  panel.run();
  pump_events(0);
  EXPECT_EQ(standin_last_panel()->title, "Light Selector");
  EXPECT_TRUE(page->settings().light_ids.empty());
  EXPECT_TRUE(drew(*standin_panel(panel.host_panel()), "0 active lights"))
      << "the new count was never drawn";
}

TEST_F(CloudPanelTest, GenerateLwcFileWritesADensityTheCloudReads) {
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  CloudLayer &layer = *clouds.layers[0];
  layer.density_dims = {16, 16, 16, 100.0, 100.0, 100.0};
  const std::string path =
      testing::TempDir() + "panel_generated_" + std::to_string(::getpid()) + ".lwc";
  std::remove(path.c_str());
  {
    CloudPanel panel(test_global_lookup);
    open_on(panel, clouds);
    // A name given to the "Generate LWC file" row writes the file.
    FileRow *generate = static_cast<FileRow *>(panel.pages()[0]->row("Generate LWC file"));
    generate->edit()->set_text(path.c_str());
    generate->mark_modified();
    generate->commit_typed();
  }
  std::ifstream written(path, std::ios::binary);
  ASSERT_TRUE(written.good());
  // The cloud's own layer is not changed by the generation.
  EXPECT_FALSE(layer.density_model);

  // The same file as the layer's own density would give.
  CloudLayer generated;
  generated.density_dims = layer.density_dims;
  ASSERT_EQ(generated.create_density_model(), 1);
  ASSERT_EQ(generated.fill_density(), 1);
  generated.build_object_mask();
  const std::string own = path + ".own";
  ASSERT_EQ(generated.write_density_file(own.c_str()), 1);
  auto contents = [](const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(contents(path), contents(own));
  EXPECT_GT(contents(path).size(), 16u * 16 * 16);
  CloudLayer reader;
  reader.lwc_file_name = path;
  reader.density_dims = {2, 2, 2, 1, 1, 1};
  ASSERT_EQ(reader.create_density_model(), 1);
  ASSERT_EQ(reader.fill_density(), 1);
  EXPECT_EQ(reader.density_dims.nx, 16);
  EXPECT_EQ(reader.density_dims.nz, 16);
  std::remove(own.c_str());
}

// A density file that cannot be written whole (a full disk, the file
// beside it blocked) says so and leaves an older file as it was.
TEST_F(CloudPanelTest, AFailedDensityWriteSaysSoAndKeepsTheOldFile) {
  CloudFilterInstance clouds;
  add_layer(clouds, "Cloud01");
  clouds.layers[0]->density_dims = {16, 16, 16, 100.0, 100.0, 100.0};
  const std::string path = testing::TempDir() + "panel_kept_" + std::to_string(::getpid()) + ".lwc";
  const std::string old_text = "an older density file";
  for (bool disk_full : {false, true}) {
    SCOPED_TRACE(disk_full ? "full disk" : "file beside blocked");
    {
      std::ofstream f(path, std::ios::binary);
      f << old_text;
    }
    // Every name a file beside could take is held by a folder.
    std::vector<std::string> beside;
    for (int n = 0; n < 100; ++n) beside.push_back(path + "." + std::to_string(n) + ".partial");
    if (!disk_full) {
      for (const std::string &b : beside) ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
    }
    CloudPanel panel(test_global_lookup);
    open_on(panel, clouds);
    const size_t messages = test_host().messages.size();
    struct rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (disk_full) {
      struct rlimit limit = old_limit;
      limit.rlim_cur = 100;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    const bool written = panel.pages()[0]->generate_density_file(path.c_str());
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    ASSERT_EQ(test_host().messages.size(), messages + 1);
    EXPECT_EQ(test_host().messages.back().kind, "error");
    for (const std::string &b : beside) {
      if (!disk_full) ::rmdir(b.c_str());
      EXPECT_FALSE(std::ifstream(b).good());
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              old_text);
  }
  std::remove(path.c_str());
}

}  // namespace

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "host/module/standin_host.h"
#include "host/scene/lwob.h"
#include "host/scene/memory_states.h"
#include "host/scene/scene.h"
#include "host_test_support.h"

namespace {

// A small scene with a grid, a null, a light and the camera.
const std::string kExample = std::string(OSMIRA_TEST_SCENES_DIR) + "/basic.lws";

TEST(Scene, ReadsTheExampleScene) {
  Scene scene;
  std::string error;
  ASSERT_TRUE(read_scene(kExample, scene, error)) << error;
  EXPECT_EQ(scene.version, 3);
  EXPECT_EQ(scene.first_frame, 1);
  EXPECT_EQ(scene.last_frame, 30);
  EXPECT_DOUBLE_EQ(scene.frames_per_second, 30.0);
  // Stops the test here if the count differs, because the references below index four items.
  ASSERT_EQ(scene.items.size(), 4u);
  const SceneItem &grid = scene.items[0], &buoy = scene.items[1], &sun = scene.items[2],
                  &camera = scene.items[3];
  EXPECT_EQ(grid.name, "ocean_grid");
  // A grid of 16 x 16 squares has 17 x 17 corners: shared corners are stored once, giving 289
  // points for 256 polygons.
  EXPECT_EQ(grid.mesh.points.size(), 17u * 17u);
  EXPECT_EQ(grid.mesh.polygons.size(), 16u * 16u);
  EXPECT_EQ(buoy.name, "Buoy");
  EXPECT_TRUE(buoy.file.empty());
  EXPECT_DOUBLE_EQ(buoy.channels[0].value_at(2.5, 0), 0.5);  // keyed: 0 at 0 s, 1 at 5 s
  // 9 s lies past the last key at 5 s, so the channel holds that key's value instead of
  // extrapolating to 1.8.
  EXPECT_DOUBLE_EQ(buoy.channels[0].value_at(9, 0), 1.0);
  EXPECT_EQ(sun.kind, SceneItemKind::Light);
  EXPECT_EQ(sun.name, "Sun");
  EXPECT_DOUBLE_EQ(sun.light_color[1], 0.95);
  EXPECT_EQ(camera.kind, SceneItemKind::Camera);
  EXPECT_DOUBLE_EQ(camera.zoom_factor, 3.2);
  // Ids fit 32 bits and differ by kind.
  EXPECT_EQ(grid.id, 0x10000001u);
  // The top hex digit is the kind (1 object, 2 light, 3 camera) and the low digits count from 1
  // within that kind. The null is the second object, so it ends in 2, while the sun starts again
  // at 1.
  EXPECT_EQ(buoy.id, 0x10000002u);
  EXPECT_EQ(sun.id, 0x20000001u);
  EXPECT_EQ(camera.id, 0x30000001u);
  ASSERT_EQ(scene.plugins.size(), 1u);
  EXPECT_EQ(scene.plugins[0].class_name, "DisplacementHandler");
  EXPECT_EQ(scene.plugins[0].server_name, "KV_HalcyraOcean");
  // The owner is an index into scene.items: 0 is the grid, the item the block stands under.
  EXPECT_EQ(scene.plugins[0].owner, 0);
  EXPECT_EQ(scene.plugins[0].body.size(), 4u);
}

// The text holds a line the reader has no meaning for and one after the last block, so the round
// trip shows that lines are carried through even when nothing is taken from them.
TEST(Scene, WritesBackEveryLineWithRenewedBlocks) {
  ScratchFolder folder;
  std::string text =
      "LWSC\n3\n\nAddNullObject Boat\nSomeUnknownLine 1 2 3\n"
      "Plugin ItemMotionHandler 1 KV_HalcyraFloatwise\n  old 1\n  old 2\nEndPlugin\n"
      "Plugin PixelFilterHandler 1 KV_HalcyraAir\nEndPlugin\n  trailing\n";
  write_file(folder.file("s.lws"), text);
  Scene scene;
  std::string error;
  ASSERT_TRUE(read_scene(folder.file("s.lws"), scene, error)) << error;
  EXPECT_EQ(scene.plugins[1].owner, -1);  // a filter belongs to the scene
  // An empty list of blocks means that the bodies stay as read, not that they are emptied.
  std::vector<std::string> same = scene_text_with_blocks(scene, {});
  ASSERT_TRUE(write_text_file(folder.file("same.lws"), same, error));
  EXPECT_EQ(read_file(folder.file("same.lws")), text);
  // Given blocks are matched to the plug-ins by position and replace just the lines between
  // "Plugin" and "EndPlugin". The line count may change: two old lines become one here, and an
  // empty body gains two.
  std::vector<std::string> renewed = scene_text_with_blocks(scene, {{"new"}, {"a", "b"}});
  EXPECT_EQ(renewed,
            (std::vector<std::string>{
                "LWSC", "3", "", "AddNullObject Boat", "SomeUnknownLine 1 2 3",
                "Plugin ItemMotionHandler 1 KV_HalcyraFloatwise", "new", "EndPlugin",
                "Plugin PixelFilterHandler 1 KV_HalcyraAir", "a", "b", "EndPlugin", "  trailing"}));
}

// Line ends are kept as read, line by line: LF, CRLF, mixed, and a last
// line without one; a renewed block's lines end as its "Plugin" line does.
TEST(Scene, LineEndsAreKeptAsRead) {
  ScratchFolder folder;
  const struct {
    std::string text, renewed;
  } cases[] = {
      {"LWSC\n3\nPlugin ItemMotionHandler 1 X\nold\nEndPlugin\nlast\n",
       "LWSC\n3\nPlugin ItemMotionHandler 1 X\nnew\nEndPlugin\nlast\n"},
      {"LWSC\r\n3\r\nPlugin ItemMotionHandler 1 X\r\nold\r\nEndPlugin\r\nlast\r\n",
       "LWSC\r\n3\r\nPlugin ItemMotionHandler 1 X\r\nnew\r\nEndPlugin\r\nlast\r\n"},
      {"LWSC\r\n3\nPlugin ItemMotionHandler 1 X\r\nold\nEndPlugin\nlast",
       "LWSC\r\n3\nPlugin ItemMotionHandler 1 X\r\nnew\r\nEndPlugin\nlast"},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    // An ItemMotionHandler block needs an item to belong to. The first "Plugin" found is the
    // block's opening line, since "EndPlugin" comes later. The inserted line ends in LF in all
    // cases, so the CRLF case is also a mixed one once it reaches the reader.
    text.insert(text.find("Plugin"), "AddNullObject N\n");
    std::string renewed = c.renewed;
    renewed.insert(renewed.find("Plugin"), "AddNullObject N\n");
    write_file(folder.file("s.lws"), text);
    Scene scene;
    std::string error;
    ASSERT_TRUE(read_scene(folder.file("s.lws"), scene, error)) << error;
    ASSERT_EQ(scene.plugins.size(), 1u);
    EXPECT_EQ(scene.plugins[0].body, std::vector<std::string>{"old"});  // without its end
    EXPECT_EQ(scene_bytes_with_blocks(scene, {}), text);
    // In the third case "old" ended in LF but its "Plugin" line in CRLF, so "new" must come out
    // with CRLF while "EndPlugin" keeps its LF.
    EXPECT_EQ(scene_bytes_with_blocks(scene, {{"new"}}), renewed);
    // Compares the bytes on disk too, so a write that translated line ends would show up.
    ASSERT_TRUE(
        write_file_bytes(folder.file("out.lws"), scene_bytes_with_blocks(scene, {}), error));
    EXPECT_EQ(read_file(folder.file("out.lws")), text);
  }
}

TEST(Scene, FileAndItemNamesMayHoldSpaces) {
  ScratchFolder folder;
  ObjectMesh mesh;
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh.polygons = {{0, 1, 2}};
  ASSERT_EQ(mkdir(folder.file("my objects").c_str(), 0755), 0);
  write_bytes(folder.file("my objects/little buoy.lwo"), make_lwob(mesh));
  // A name runs to the end of its line with the blanks around it dropped: the doubled space after
  // the layer number and the trailing one must not reach the file name. LoadObject is the same
  // line without a layer number.
  write_file(folder.file("s.lws"),
             "LWSC\n3\nLoadObjectLayer 1  my objects/little buoy.lwo \n"
             "LoadObject my objects/little buoy.lwo\nAddNullObject Tow Rope\n"
             "AddLight\nLightName Evening Sun\n");
  Scene scene;
  std::string error;
  ASSERT_TRUE(read_scene(folder.file("s.lws"), scene, error)) << error;
  ASSERT_EQ(scene.items.size(), 4u);
  EXPECT_EQ(scene.items[0].file, "my objects/little buoy.lwo");
  // An object's name is its file name without folder and extension.
  EXPECT_EQ(scene.items[0].name, "little buoy");
  EXPECT_EQ(scene.items[0].mesh.points.size(), 3u);
  EXPECT_EQ(scene.items[1].file, "my objects/little buoy.lwo");
  EXPECT_EQ(scene.items[2].name, "Tow Rope");
  EXPECT_EQ(scene.items[3].name, "Evening Sun");
}

TEST(Scene, MalformedScenesAreRefusedWithTheirLine) {
  ScratchFolder folder;
  const struct {
    const char *text;
    const char *reason;
  } cases[] = {
      {"LWSX\n3\n", ":1: not a LightWave scene"},
      {"LWSC\nthree\n", ":2: no scene version"},
      {"LWSC\n3\nFirstFrame x\n", ":3: 'FirstFrame' needs a whole number"},
      {"LWSC\n3\nFrameStep 0\n", ":3: 'FrameStep' must be positive"},
      {"LWSC\n3\nFrameSize 640\n", ":3: 'FrameSize' needs 2 value(s)"},
      {"LWSC\n3\nFrameSize 99999 10\n", ":3: 'FrameSize' out of range"},
      {"LWSC\n3\nAddNullObject N\nChannel 0\n{ Envelope\n  1\n  Key 0\n}\n",
       ":7: 'Key' needs a value and a time"},
      {"LWSC\n3\nAddNullObject N\nChannel 0\n{ Envelope\n  1\n", ":5: envelope without"},
      {"LWSC\n3\nAddNullObject N\nChannel 0\nNumChannels 1\n",
       ":4: 'Channel' without its envelope"},
      {"LWSC\n3\nAddNullObject N\nPlugin DisplacementHandler 1 KV_HalcyraOcean\nx\n",
       ":4: plug-in block without its 'EndPlugin'"},
      {"LWSC\n3\nPlugin DisplacementHandler 1 KV_HalcyraOcean\nEndPlugin\n",
       ":3: 'DisplacementHandler' block outside any item"},
      {"LWSC\n3\nPlugin PixelFilterHandler\nEndPlugin\n", ":3: 'Plugin' needs"},
      {"LWSC\n3\nEndPlugin\n", ":3: 'EndPlugin' without"},
      {"LWSC\n3\nLightName Sun\n", ":3: 'LightName' outside its item"},
      {"LWSC\n3\nLoadObjectLayer 1 missing.lwo\n",
       ":3: the scene names 'missing.lwo', which is not found in the scene's folder, a folder "
       "above it (--content DIR gives another)"},
  };
  for (const auto &c : cases) {
    write_file(folder.file("bad.lws"), c.text);
    Scene scene;
    std::string error;
    EXPECT_FALSE(read_scene(folder.file("bad.lws"), scene, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A scene file that cannot be opened has no line to name, so it is checked apart from the table.
  Scene scene;
  std::string error;
  EXPECT_FALSE(read_scene(folder.file("absent.lws"), scene, error));
  EXPECT_NE(error.find("cannot open scene"), std::string::npos);
}

// Files are found as the host finds them: in the scene's folder, then in
// the folders above it (a content folder with the scene in one of its
// folders), then in the content folder given; anywhere the user's files
// are, but only plain files.
TEST(Scene, FilesAreFoundBesideTheSceneAboveItOrInTheContentFolder) {
  // The scene sits two folders down in content, at Scenes/shots. Nothing in the search leads to
  // outside, which is reached by a full path or through the link; elsewhere is the folder passed
  // as the content folder.
  ScratchFolder outside, content, elsewhere;
  ObjectMesh mesh;
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh.polygons = {{0, 1, 2}};
  const std::string scenes = content.file("Scenes"), folder = scenes + "/shots";
  // The order matters: mkdir makes one level at a time, so Scenes must exist before Scenes/shots,
  // and that before its objects folder.
  for (const std::string &made : {scenes, folder, content.file("Objects"), folder + "/objects"})
    ASSERT_EQ(mkdir(made.c_str(), 0755), 0) << made;
  write_bytes(outside.file("secret.lwo"), make_lwob(mesh));
  write_bytes(folder + "/inside.lwo", make_lwob(mesh));
  write_bytes(folder + "/objects/deep.lwo", make_lwob(mesh));
  write_bytes(content.file("Objects/boat.lwo"), make_lwob(mesh));
  write_bytes(elsewhere.file("given.lwo"), make_lwob(mesh));
  ASSERT_EQ(symlink(outside.file("secret.lwo").c_str(), (folder + "/link.lwo").c_str()), 0);
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
  // that opened it before checking the file's type could hang the test.
  ASSERT_EQ(mkfifo((folder + "/pipe.lwo").c_str(), 0644), 0);
  // Backslashes count as separators. The path reported is the folder searched joined to the name,
  // with ".." left in and links not resolved. "Objects/boat.lwo" is not under shots or Scenes and
  // is found at the third try, in content itself.
  const struct {
    std::string name;
    std::string found;  // the file read, or "" for a refusal
    std::string reason;
  } cases[] = {
      {"inside.lwo", folder + "/inside.lwo", ""},
      {"objects/deep.lwo", folder + "/objects/deep.lwo", ""},
      {"objects\\deep.lwo", folder + "/objects/deep.lwo", ""},
      {"objects/../inside.lwo", folder + "/objects/../inside.lwo", ""},
      {"Objects/boat.lwo", content.path() + "/Objects/boat.lwo", ""},
      {"Objects\\boat.lwo", content.path() + "/Objects/boat.lwo", ""},
      {"../../Objects/boat.lwo", folder + "/../../Objects/boat.lwo", ""},
      {outside.file("secret.lwo"), outside.file("secret.lwo"), ""},
      {"link.lwo", folder + "/link.lwo", ""},
      {"given.lwo", elsewhere.file("given.lwo"), ""},
      {"C:\\Objects\\x.lwo", "", "which is not found"},
      {"nowhere.lwo", "",
       "which is not found in the scene's folder, a folder above it or " + elsewhere.path()},
      {"pipe.lwo", "", "pipe.lwo is not a plain file"},
      {"objects", "", "objects is not a plain file"},
  };
  for (const auto &c : cases) {
    write_file(folder + "/s.lws", "LWSC\n3\nLoadObjectLayer 1 " + c.name + "\n");
    Scene scene;
    std::string error;
    SceneReadOptions options;
    options.content_folder = elsewhere.path();
    bool read = read_scene(folder + "/s.lws", scene, error, options);
    EXPECT_EQ(read, !c.found.empty()) << c.name << ": " << error;
    // Branches on the actual result, not the expected one, so items[0] is not touched after a
    // refusal.
    if (read) {
      EXPECT_EQ(scene.items[0].file_path, c.found);
      EXPECT_EQ(scene.items[0].mesh.points.size(), 3u);
    } else {
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(Lwob, ReadsWhatItWritesAndRefusesCorruptFiles) {
  ObjectMesh mesh, back;
  // A quad and a triangle, so the reader has to follow each polygon's own point count.
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  mesh.polygons = {{0, 1, 2, 3}, {0, 2, 3}};
  std::vector<unsigned char> bytes = make_lwob(mesh);
  std::string error;
  ASSERT_TRUE(parse_lwob(bytes, back, error)) << error;
  EXPECT_EQ(back.points, mesh.points);
  EXPECT_EQ(back.polygons, mesh.polygons);

  // Returns a damaged copy; the good bytes stay as they are for the next case.
  auto changed = [&](size_t at, unsigned char value) {
    std::vector<unsigned char> copy = bytes;
    copy[at] = value;
    return copy;
  };
  std::vector<unsigned char> truncated(bytes.begin(), bytes.end() - 6);
  // The offsets follow the layout: a 12-byte form header ending in "LWOB", then the PNTS name at
  // 12 and its big-endian size at 16 to 19. 0x7F in the top byte makes that size huge; 13 in the
  // low byte replaces 48 (4 points of 12 bytes) and is no multiple of 12. The last case lands at
  // byte 95, the low byte of an index that follows a two-byte count; 9 is refused because the mesh
  // has points 0 to 3.
  const struct {
    const char *what;
    std::vector<unsigned char> bytes;
    const char *reason;
  } cases[] = {
      {"empty", {}, "not a LWOB"},
      {"other form", changed(11, 'X'), "not a LWOB"},
      {"truncated", truncated, "truncated"},
      {"chunk past the end", changed(16, 0x7F), "runs past its end"},
      {"odd points", changed(19, 13), "malformed PNTS"},
      // The first polygon's first index (after FORM, PNTS, SRFS, POLS headers).
      {"point out of range", changed(12 + 8 + 48 + 8 + 8 + 8 + 3, 9), "out of range"},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(parse_lwob(c.bytes, back, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(MemoryStates, TextIsOneLinePerWriteAndReadWithAClearEnd) {
  TextStateBuffer text;
  SaveState save = text.save_state();
  // The 3 counts the terminating zero, which does not become part of the line.
  save.write(save.data, " 5", 3);
  char padded[80] = "gammavalue 2.2";
  save.write(save.data, padded, 80);  // a zero-filled line
  EXPECT_EQ(text.lines(), (std::vector<std::string>{" 5", "gammavalue 2.2"}));
  LoadState load = text.load_state();
  char buffer[8];
  // The result is the length without the terminator, so " 5" gives 2.
  EXPECT_EQ(load.read(load.data, buffer, sizeof buffer), 2);
  EXPECT_STREQ(buffer, " 5");
  EXPECT_EQ(load.read(load.data, buffer, sizeof buffer), 7);  // cut to the buffer
  EXPECT_STREQ(buffer, "gammava");
  // The rest of the cut line is dropped, not handed out by the next read: the lines are used up,
  // which gives -1 and an empty string.
  EXPECT_EQ(load.read(load.data, buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "");

  BinaryStateBuffer binary;
  SaveState bsave = binary.save_state();
  // The literal is split because a hex escape takes in all hex digits after it, and "\x04abc"
  // would be read as one escape. The length is passed explicitly since the data starts and ends
  // with a zero byte.
  bsave.write(bsave.data,
              "\x00\x04"
              "abc\0",
              6);
  LoadState bload = binary.load_state();
  char bytes[4];
  EXPECT_EQ(bload.read(bload.data, bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), std::string("\x00\x04"
                                               "ab",
                                               4));
  // Unlike text, binary reads ignore where a write ended: 6 bytes come out as 4 and then 2, and -1
  // comes once nothing remains.
  EXPECT_EQ(bload.read(bload.data, bytes, 4), 2);  // what is left
  EXPECT_EQ(bload.read(bload.data, bytes, 4), -1);
}

TEST(StandinHost, ServicesAnswerFromTheScene) {
  // The global function is static yet answers from this object's scene and settings, so the host
  // must outlive the calls made through it.
  StandinHost host;
  std::string error;
  ASSERT_TRUE(read_scene(kExample, host.scene, error)) << error;
  HostGlobalFunc global = StandinHost::global_func();
  const HostItemInfo *items =
      static_cast<const HostItemInfo *>(global(HOST_SERVICE_ITEM_INFO, HOST_GLOBAL_ACQUIRE));
  ASSERT_NE(items, nullptr);
  // Items come out by the type asked for and in scene order within it; asking for bones adds
  // nothing, as the scene has none.
  std::vector<std::string> names;
  for (int type : {HOST_ITEM_OBJECT, HOST_ITEM_LIGHT, HOST_ITEM_CAMERA, HOST_ITEM_BONE})
    for (HostItemID id = items->first(type, HOST_ITEM_NONE); id; id = items->next(id))
      names.push_back(items->name(id));
  EXPECT_EQ(names, (std::vector<std::string>{"ocean_grid", "Buoy", "Sun", "Camera"}));

  HostItemID sun = items->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE);
  EXPECT_EQ(items->type(sun), HOST_ITEM_LIGHT);
  double v[3];
  items->param(sun, HOST_PARAM_WORLD_POSITION, 0, v);
  EXPECT_DOUBLE_EQ(v[1], 100);
  items->param(sun, HOST_PARAM_FORWARD, 0, v);  // pitched down by 0.6 rad
  // For a pitch p with no heading the forward axis is (0, -sin p, cos p), about (0, -0.565, 0.825)
  // here.
  EXPECT_NEAR(v[0], 0, 1e-12);
  EXPECT_NEAR(v[1], -std::sin(0.6), 1e-12);
  EXPECT_NEAR(v[2], std::cos(0.6), 1e-12);
  items->param(sun, HOST_PARAM_SCALE, 0, v);
  EXPECT_DOUBLE_EQ(v[0], 1);

  const HostObjectInfo *objects =
      static_cast<const HostObjectInfo *>(global(HOST_SERVICE_OBJECT_INFO, 0));
  HostItemID grid = items->first(HOST_ITEM_OBJECT, HOST_ITEM_NONE);
  EXPECT_EQ(objects->num_points(grid), 289);
  // The full name of the object file, as a host gives it.
  const std::string object_file = objects->filename(grid);
  EXPECT_EQ(object_file.front(), '/');
  // 22 is the length of "objects/ocean_grid.lwo"; the folders before it depend on where the
  // sources lie.
  EXPECT_EQ(object_file.substr(object_file.size() - 22), "objects/ocean_grid.lwo");
  // The id has the form of an object's but belongs to no item, and the name is then null.
  EXPECT_EQ(items->name(reinterpret_cast<HostItemID>(uintptr_t(0x10000099))), nullptr);

  HostDirectoryInfoFunc directory =
      global_function<HostDirectoryInfoFunc>(global, HOST_SERVICE_DIRECTORY);
  // Set after the function was fetched, so the folder must be looked up at each call. The text
  // comes back as given, with its backslashes.
  host.directories["Content"] = "C:\\Content";
  EXPECT_STREQ(directory("Content"), "C:\\Content");
  EXPECT_EQ(directory("Temp"), nullptr);

  // The fields of view span the renderer's image plane: 2 units high and
  // 2 x 640 / 480 wide at the zoom distance.
  const HostCameraInfo *cameras =
      static_cast<const HostCameraInfo *>(global(HOST_SERVICE_CAMERA_INFO, 0));
  HostItemID camera = items->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE);
  double horizontal = 0, vertical = 0;
  cameras->fov_angles(camera, 0, &horizontal, &vertical);
  // Half the image is 640 / 480 wide and 1 high at distance 3.2, so the half angles have tangents
  // 0.4167 and 0.3125: full angles of about 45.2 and 34.7 degrees.
  EXPECT_NEAR(std::tan(horizontal / 2) * 3.2, 640.0 / 480.0, 1e-12);
  EXPECT_NEAR(std::tan(vertical / 2) * 3.2, 1.0, 1e-12);

  // A withheld service answers null just as an unknown name does, which lets a test play a host
  // that lacks it.
  host.withheld = {HOST_SERVICE_CAMERA_INFO};
  EXPECT_EQ(global(HOST_SERVICE_CAMERA_INFO, 1), nullptr);
  EXPECT_EQ(global("No Such Service", 0), nullptr);
  const HostMessageFuncs *messages =
      static_cast<const HostMessageFuncs *>(global(HOST_SERVICE_MESSAGES, 1));
  messages->error("bad", nullptr);
  // Exactly one message also shows that the two null answers above recorded none.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].kind, "error");
}

}  // namespace

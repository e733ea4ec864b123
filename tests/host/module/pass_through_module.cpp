// A module for the host's tests: one displacement server whose instance
// keeps its settings lines as they were loaded and saves them back, with a
// line naming the item it sits on, and filters that probe the host's
// access records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/host_globals.h"
#include "foundation/module_entry.h"
#include "foundation/server_adapters.h"
#include "sdk/host_access.h"
#include "sdk/host_module.h"
#include "sdk/host_scene_services.h"
#include "tests/foundation/deliberate_faults.h"

namespace {

using deliberate_faults::divide_by_zero;
using deliberate_faults::write_through_null;

// The instance's options fault as its settings say ("fault null", "fault
// divide", "fault throw", "fault stack"); its load and save fail after a
// line "fail load" or "fail save".
class PassThrough : public DisplacementInstance {
 public:
  explicit PassThrough(HostItemID item) : DisplacementInstance(item) {}
  void copy(const DisplacementInstance &source) override {
    lines_ = static_cast<const PassThrough &>(source).lines_;
  }
  void save(const SaveState &state) override {
    if (state.mode == HOST_STATE_BINARY) {
      for (const std::string &line : lines_) {
        unsigned char size = static_cast<unsigned char>(line.size());
        state.write(state.data, reinterpret_cast<const char *>(&size), 1);
        state.write(state.data, line.data(), size);
      }
      return;
    }
    for (const std::string &line : lines_) {
      state.write(state.data, line.c_str(), static_cast<int>(line.size()) + 1);
      if (line == "fail save") throw std::runtime_error("save");
    }
    // A version-1 table hands create no item.
    std::string owner = item_id ? std::string("item ") + host_item_info->name(item_id) : "no item";
    state.write(state.data, owner.c_str(), static_cast<int>(owner.size()) + 1);
  }
  void load(const LoadState &state) override {
    lines_.clear();
    char buffer[256];
    if (state.mode == HOST_STATE_BINARY) {
      unsigned char size;
      while (state.read(state.data, reinterpret_cast<char *>(&size), 1) == 1) {
        if (state.read(state.data, buffer, size) != size) break;
        lines_.emplace_back(buffer, size);
      }
      return;
    }
    while (state.read(state.data, buffer, sizeof buffer) >= 0) {
      if (std::strncmp(buffer, "item ", 5) != 0 && std::strcmp(buffer, "no item") != 0)
        lines_.emplace_back(buffer);
      if (lines_.back() == "fail load") throw std::runtime_error("load");
    }
  }
  void new_time(int, double) override {}
  int flags() override { return 0; }
  void evaluate(HostDisplacementAccess *) override {}
  const char *describe() override { return "pass-through"; }
  const HostItemID *use_items() override { return nullptr; }
  void change_id(const HostItemID *) override {}
  void options() override {
    for (const std::string &line : lines_) {
      if (line == "fault null") write_through_null();
      if (line == "fault divide") divide_by_zero();
      if (line == "fault throw") throw std::runtime_error("options");
      if (line == "fault stack") deliberate_faults::overflow_stack(0);
    }
  }

 private:
  std::vector<std::string> lines_;
};

// A pixel filter that shows what the host's pixel access gives: it writes
// red = the alpha it read, green = the column, blue = 255 when the depth is
// sky and 0 else, and alpha = 255 - the alpha it read. It asks for the
// scene's frame width at every pixel, and writes green 0 where the answer
// is not the frame's. The blind probe does not ask for the depth buffer.
class PixelProbe : public PixelFilterInstance {
 public:
  explicit PixelProbe(bool asks_for_depth) : asks_for_depth_(asks_for_depth) {}
  void copy(const PixelFilterInstance &) override {}
  void save(const SaveState &) override {}
  void load(const LoadState &) override {}
  void init() override {}
  void cleanup() override {}
  void new_time(int, double) override {}
  int flags() override {
    return asks_for_depth_ ? static_cast<int>(HOST_BUFFER_BIT(HOST_BUFFER_DEPTH)) : 0;
  }
  void process(const HostPixelAccess *access) override {
    unsigned char rgba[4];
    access->get_bytes(HOST_BUFFER_RED, 4, rgba);
    float depth = 0.0f;
    access->get_floats(HOST_BUFFER_DEPTH, 1, &depth);
    const HostSceneInfo *scene = static_cast<const HostSceneInfo *>(
        host_global_func(HOST_SERVICE_SCENE_INFO, HOST_GLOBAL_TRANSIENT));
    bool width_known = scene && scene->frame_width == 300;
    unsigned char column = static_cast<unsigned char>(static_cast<int>(access->sx) & 255);
    unsigned char out[4] = {rgba[3], width_known ? column : static_cast<unsigned char>(0),
                            static_cast<unsigned char>(depth >= 1.29e12f ? 255 : 0),
                            static_cast<unsigned char>(255 - rgba[3])};
    access->set_rgba(out);
  }
  const char *describe() override { return "pixel probe"; }
  void options() override {}

 private:
  bool asks_for_depth_;
};

template <bool asks_for_depth>
struct PixelProbeServer : PixelProbe {
  PixelProbeServer() : PixelProbe(asks_for_depth) {}
};

int activate_probe(int32_t version, HostGlobalFunc global, void *local, void *data) {
  return pixel_filter_handler_activate<PixelProbeServer<true>>(version, global, local, data);
}

int activate_blind_probe(int32_t version, HostGlobalFunc global, void *local, void *data) {
  return pixel_filter_handler_activate<PixelProbeServer<false>>(version, global, local, data);
}

// A pixel filter that shows what the host's pixel rays give (it sets the
// rays flag). Each pixel sends one ray from (column / 10 - 15, 0, 10 +
// row), straight down on the frame's left half and straight up on its
// right half, through the function its row picks (row mod 4), and writes
// what it got, the distance d as red = 10 d (255 for -1):
//   0 ray trace: red the distance, green and blue the colour's green and
//     blue;
//   1 ray cast: red the distance;
//   2 ray shade: red the distance, green and blue the record's column and
//     row (7 and 7 when it stayed as it was);
//   3 illuminate at the ray's start by the scene's first light: red 255
//     when lit, green its colour's red, blue 127.5 (1 + the direction's z).
// The alpha it read is written back.
class RayProbe : public PixelFilterInstance {
 public:
  void copy(const PixelFilterInstance &) override {}
  void save(const SaveState &) override {}
  void load(const LoadState &) override {}
  void init() override {}
  void cleanup() override {}
  void new_time(int, double) override {}
  int flags() override { return static_cast<int>(HOST_PIXEL_FILTER_RAYS); }
  void process(const HostPixelAccess *access) override {
    unsigned char rgba[4];
    access->get_bytes(HOST_BUFFER_RED, 4, rgba);
    int x = static_cast<int>(access->sx), y = static_cast<int>(access->sy);
    const double from[3] = {x / 10.0 - 15, 0, 10.0 + y};
    const double direction[3] = {0, x < 150 ? -1.0 : 1.0, 0};
    auto byte = [](double v) {
      return static_cast<unsigned char>(std::lround(std::min(std::max(v, 0.0), 1.0) * 255));
    };
    auto distance = [](double d) {
      return static_cast<unsigned char>(d < 0 ? 255 : std::lround(std::min(d * 10, 254.0)));
    };
    unsigned char out[4] = {0, 0, 0, rgba[3]};
    switch (y % 4) {
      case 0: {
        double colour[3] = {-1, -1, -1};
        out[0] = distance(access->ray_trace(from, direction, colour));
        out[1] = byte(colour[1]), out[2] = byte(colour[2]);
        break;
      }
      case 1:
        out[0] = distance(access->ray_cast(from, direction));
        break;
      case 2: {
        HostShaderAccess hit = {};
        hit.screen_x = hit.screen_y = 7;
        out[0] = distance(access->ray_shade(from, direction, &hit));
        out[1] = static_cast<unsigned char>(hit.screen_x & 255);
        out[2] = static_cast<unsigned char>(hit.screen_y & 255);
        break;
      }
      default: {
        double to[3] = {0, 0, 0}, colour[3] = {0, 0, 0};
        HostItemID light = host_item_info->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE);
        out[0] = access->illuminate(light, from, to, colour) ? 255 : 0;
        out[1] = byte(colour[0]), out[2] = byte((1 + to[2]) / 2);
        break;
      }
    }
    access->set_rgba(out);
  }
  const char *describe() override { return "ray probe"; }
  void options() override {}
};

int activate_ray_probe(int32_t version, HostGlobalFunc global, void *local, void *data) {
  return pixel_filter_handler_activate<RayProbe>(version, global, local, data);
}

// An image filter that shows what the host's filter access gives: it
// writes red = 255 - red, green as it was (0 where the host gave no
// monitor), blue = the blue it read with 15 added where its depth row
// (it asks for depth) says sky, and the alpha it read. It steps the
// monitor once a row.
class ImageProbe : public ImageFilterInstance {
 public:
  void copy(const ImageFilterInstance &) override {}
  void save(const SaveState &) override {}
  void load(const LoadState &) override {}
  int flags() override { return static_cast<int>(HOST_BUFFER_BIT(HOST_BUFFER_DEPTH)); }
  void process(const HostFilterAccess *access) override {
    HostMonitor *monitor = access->monitor;
    if (monitor) monitor->init(monitor->data, static_cast<unsigned>(access->height));
    for (int y = 0; y < access->height; ++y) {
      const unsigned char *red = access->get_byte_row(HOST_BUFFER_RED, y);
      const unsigned char *green = access->get_byte_row(HOST_BUFFER_GREEN, y);
      const unsigned char *blue = access->get_byte_row(HOST_BUFFER_BLUE, y);
      const unsigned char *alpha = access->get_byte_row(HOST_BUFFER_ALPHA, y);
      const float *depth = access->get_float_row(HOST_BUFFER_DEPTH, y);
      if (!red || !green || !blue || !alpha) continue;
      for (int x = 0; x < access->width; ++x) {
        bool sky = depth && depth[x] >= 1.29e12f;
        unsigned char rgb[3] = {static_cast<unsigned char>(255 - red[x]),
                                monitor ? green[x] : static_cast<unsigned char>(0),
                                static_cast<unsigned char>(blue[x] + (sky ? 15 : 0))};
        access->set_rgb(x, y, rgb);
        access->set_alpha(x, y, alpha[x]);
      }
      if (monitor && monitor->step(monitor->data, 1)) break;
    }
    if (monitor) monitor->done(monitor->data);
  }
  const char *describe() override { return "image probe"; }
  void options() override {}
};

int activate_image_probe(int32_t version, HostGlobalFunc global, void *local, void *data) {
  return image_filter_handler_activate<ImageProbe>(version, global, local, data);
}

int activate(int32_t version, HostGlobalFunc global, void *local, void *data) {
  return displacement_handler_activate<PassThrough>(version, global, local, data);
}

int activate_interface(int32_t version, HostGlobalFunc global, void *local, void *data) {
  return interface_activate<DisplacementInstance>(version, global, local, data);
}

char started;
void *startup() { return module_startup() ? &started : nullptr; }
void shutdown(void *) { module_shutdown(); }

const HostServerRecord servers[] = {
    {HOST_CLASS_DISPLACEMENT_HANDLER, "KV_HalcyraOcean", activate},
    {HOST_CLASS_DISPLACEMENT_INTERFACE, "KV_HalcyraOcean", activate_interface},
    {HOST_CLASS_PIXEL_FILTER_HANDLER, "KV_HalcyraAir", activate_probe},
    {HOST_CLASS_PIXEL_FILTER_HANDLER, "KV_HalcyraCloud", activate_blind_probe},
    {HOST_CLASS_PIXEL_FILTER_HANDLER, "RayProbe", activate_ray_probe},
    {HOST_CLASS_IMAGE_FILTER_HANDLER, "KV_HalcyraGamma", activate_image_probe},
    {nullptr, nullptr, nullptr},
};

}  // namespace

#if defined(_WIN32)
extern "C" __declspec(dllexport) HostModuleDescriptor _mod_descrip;
#else
extern "C" __attribute__((visibility("default"))) HostModuleDescriptor _mod_descrip;
#endif
HostModuleDescriptor _mod_descrip = {
    HOST_MODULE_SYNC_WORD, HOST_MODULE_VERSION, HOST_MODULE_MACHINE, startup, shutdown, servers};

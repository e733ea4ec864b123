// Runs a scene's frames as a host does: displacement of every point of each
// displaced object, item motion, the shaders' and pixel filters' frame
// calls, rendering, pixel filters, image filters and cleanup.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/module/module_loader.h"
#include "host/module/plugin_server.h"
#include "host/module/standin_host.h"
#include "host/render/renderer.h"
#include "sdk/host_access.h"

class SurfaceShading;

// Seconds spent in each stage of the frames run so far.
struct FrameTimings {
  double displacement = 0, motion = 0, frame_calls = 0, build = 0, render = 0, filters = 0;
};

class FrameRunner {
 public:
  // The host's scene must stay as it is while the runner lives.
  FrameRunner(StandinHost &host, const LoadedModule &module);
  ~FrameRunner();
  FrameRunner(const FrameRunner &) = delete;
  FrameRunner &operator=(const FrameRunner &) = delete;

  // Activates the server of every plug-in block and creates and loads its
  // instance. On failure returns false with a one-line reason.
  bool start(std::string &error);

  // The time of a frame.
  double frame_time(int frame) const;

  // Displacement: new_time of each displacement instance of an object,
  // then evaluate for every point of the object, in point order.
  void displace(int frame);
  // Item motion: evaluate of each item-motion instance.
  void move_items(int frame);
  // Displacement and item motion, then the frame's shader and pixel-filter
  // calls, the render, the pixel filters and the image filters. The shaders
  // and pixel filters are initialised at the first frame rendered.
  void render(int frame, int width, int height, FrameBuffers &buffers);
  // Cleanup of the shaders and pixel filters after the last frame.
  void finish_render();

  // The world positions of an item's points after the last displacement
  // (its mesh as placed, before any).
  const std::vector<std::array<double, 3>> &points(size_t item) const { return points_[item]; }
  // An item's position and rotation (radians) at the last move_items.
  void pose(size_t item, double position[3], double rotation[3]) const;

  RenderSettings settings;
  FrameTimings timings;

 private:
  struct Instance {
    PluginServer server;
    HostInstance handle = nullptr;
    int owner = -1;
  };
  struct Pose {
    std::array<double, 3> position{}, rotation{};
    bool moved = false;  // set by an item-motion instance this frame
  };

  // The item-motion access functions: they act on the item whose instance
  // is being evaluated.
  static void motion_get(int code, double time, double out[3]);
  static void motion_set(int code, const double value[3]);
  void place_points(size_t item, int frame);
  // The item's world axes (carrying its scale) and the world position of
  // its pivot: the host's, or its moved pose's.
  void frame_of(size_t item, double right[3], double up[3], double forward[3],
                double origin[3]) const;
  // Where the frame's item motion left them (the host's own motion else).
  RenderCamera camera() const;
  std::vector<RenderLight> lights() const;
  void frame_calls(int frame, double time);
  // The shading and the scene serve the pixel filters' rays.
  void pixel_filters(int frame, double time, const SurfaceShading &shading,
                     const RenderScene &scene, FrameBuffers &buffers);

  StandinHost &host_;
  const LoadedModule &module_;
  std::vector<Instance> instances_;
  std::vector<std::vector<std::array<double, 3>>> points_;
  std::vector<Pose> poses_;
  bool rendering_ = false;
  double time_ = 0;  // of the last frame run
};

/*
 * Runs a scene's plug-in instances and renders its frames. start() creates the instances and fills
 * two tables indexed by scene item: world-space points and poses. For a frame, render() displaces
 * the points, applies item motion, gives shaders and filters their frame calls, builds triangle
 * meshes, traces the image and filters it. frame_of() turns the current pose into axes for point
 * placement, camera, lights and shading, so these steps must follow the motion. Most access
 * functions handed to plug-ins receive no context, so they find it in pointers set just before a
 * plug-in is called and restored afterwards.
 */
#include "host/render/frame_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include "host/platform/win32/thread_shim.h"

#include "host/render/row_bands.h"
#include "host/render/surface_shading.h"
#include "host/render/vector3.h"
#include "host/scene/memory_states.h"

namespace {

// The runner whose item-motion instances are being evaluated, and the
// scene index of the item being moved: the motion access functions find
// them here (the host calls one instance at a time).
FrameRunner *active_runner = nullptr;
size_t active_item = 0;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The axes from frame_of carry the item's scale, so a camera or light direction has to be brought
// to length 1 before it is used.
void unit(std::array<double, 3> &v) { vec3_normalise(v.data()); }

using Clock = std::chrono::steady_clock;

// An item's axes (carrying its scale) and the world position of its pivot.
struct ItemFrame {
  double right[3], up[3], forward[3], origin[3];
};

// A world point placed by one frame of an item, taken back along its axes
// and placed by another.
void carry_point(double p[3], const ItemFrame &from, const ItemFrame &to) {
  double d[3], local[3];
  vec3_sub(p, from.origin, d);
  const double *axes[3] = {from.right, from.up, from.forward};
  for (int k = 0; k < 3; ++k) {
    // The dot product contains the axis length once and placing the point multiplies by it again,
    // hence the division by the squared length. With from.right = (2,0,0) and an offset of
    // (4,0,0), the local coordinate is 8 / 4 = 2; a to.right of (0,2,0) then puts the point 4
    // along y. An axis scaled to nothing has no inverse, and its coordinate becomes 0.
    double length2 = vec3_dot(axes[k], axes[k]);
    local[k] = length2 > 0 ? vec3_dot(d, axes[k]) / length2 : 0;
  }
  for (int k = 0; k < 3; ++k)
    p[k] = to.origin[k] + local[0] * to.right[k] + local[1] * to.up[k] + local[2] * to.forward[k];
}

}  // namespace

FrameRunner::FrameRunner(StandinHost &host, const LoadedModule &module)
    : host_(host), module_(module) {
  settings.threads = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency() may return 0 when the count is unknown, and the row loops need at least
  // one thread.
  if (settings.threads < 1) settings.threads = 1;
}

FrameRunner::~FrameRunner() {
  // Runs the shaders' and pixel filters' cleanup while their handles still exist; destroying the
  // instances first would leave cleanup with dead handles.
  finish_render();
  // Destroyed in the reverse order of creation.
  for (size_t i = instances_.size(); i-- > 0;) instances_[i].server.destroy(instances_[i].handle);
  // The motion access functions reach the runner through this global, so it must not outlive the
  // object.
  if (active_runner == this) active_runner = nullptr;
}

// On failure the error is prefixed with the scene path and the block's line. Instances created
// before the failing block stay in instances_, and the destructor destroys them.
bool FrameRunner::start(std::string &error) {
  const Scene &scene = host_.scene;
  // The backdrop and the ambient light of the scene.
  std::array<float, 3> ambient = {1, 1, 1};
  // A scene without ambient lines gets white at 0.1, that is 0.1 in each channel.
  float ambient_intensity = 0.1f;
  for (const std::string &line : scene.lines) {
    float a, b, c;
    // The leading space in the format skips indentation, and the count demands that all the
    // numbers were read, so a line with too few changes nothing. If a setting occurs twice, the
    // later line wins.
    if (std::sscanf(line.c_str(), " BackdropColor %f %f %f", &a, &b, &c) == 3)
      settings.backdrop = {a, b, c};
    else if (std::sscanf(line.c_str(), " AmbientColor %f %f %f", &a, &b, &c) == 3)
      ambient = {a, b, c};
    else if (std::sscanf(line.c_str(), " AmbientIntensity %f", &a) == 1)
      ambient_intensity = a;
  }
  // Multiplied only after all lines are read, so colour and intensity may come in either order. A
  // colour of 1 0.5 0 with intensity 0.2 gives 0.2, 0.1, 0.
  for (int k = 0; k < 3; ++k) settings.ambient[k] = ambient[k] * ambient_intensity;
  settings.antialiasing = host_.antialiasing();
  for (const ScenePluginBlock &block : scene.plugins) {
    HandlerKind kind;
    // Blocks of classes that are not handlers are not run.
    if (!handler_kind_of(block.class_name, kind)) continue;
    Instance instance;
    instance.owner = block.owner;
    // The stored line counts from 0 and the message from 1: a header_line of 11 is reported as 12.
    std::string where = scene.path + ":" + std::to_string(block.header_line + 1) + ": ";
    if (!instance.server.activate(module_, block.class_name, block.server_name, error)) {
      error = where + error;
      return false;
    }
    // A negative owner means that the block belongs to no item; it must not be used as an index.
    HostItemID owner = block.owner >= 0 ? host_.item_id(scene.items[block.owner]) : HOST_ITEM_NONE;
    instance.handle = instance.server.create(owner, error);
    if (!instance.handle) {
      error = where + error;
      return false;
    }
    TextStateBuffer settings_text(block.body);
    instance.server.load(instance.handle, settings_text.load_state());
    // The order here is the order of creation, and the later loops keep it: displacements, motions
    // and filters run in this sequence, each working on what the one before it left.
    instances_.push_back(instance);
  }
  points_.assign(scene.items.size(), {});
  poses_.assign(scene.items.size(), Pose());
  // Must be set before the loop, because place_points goes through frame_of, which reads the scene
  // at time_.
  time_ = frame_time(scene.first_frame);
  for (size_t i = 0; i < scene.items.size(); ++i) {
    host_.item_param(scene.items[i], HOST_PARAM_POSITION, time_, poses_[i].position.data());
    host_.item_param(scene.items[i], HOST_PARAM_ROTATION, time_, poses_[i].rotation.data());
    place_points(i, scene.first_frame);
  }
  return true;
}

// Frame 48 at 24 frames per second is time 2; frame 0 is time 0.
double FrameRunner::frame_time(int frame) const { return frame / host_.scene.frames_per_second; }

// Gives the pose as it stands now. During move_items that includes what earlier motion plug-ins
// set on the same item, so a later one can build on it.
void FrameRunner::pose(size_t item, double position[3], double rotation[3]) const {
  for (int k = 0; k < 3; ++k) {
    position[k] = poses_[item].position[k];
    rotation[k] = poses_[item].rotation[k];
  }
}

// The axes come back multiplied by the item's scale, not at unit length. The result depends on
// time_ and on the pose's moved flag, so both must be current when this is called.
void FrameRunner::frame_of(size_t item, double right[3], double up[3], double forward[3],
                           double origin[3]) const {
  const SceneItem &it = host_.scene.items[item];
  const Pose &p = poses_[item];
  if (!p.moved) {
    host_.item_param(it, HOST_PARAM_RIGHT, time_, right);
    host_.item_param(it, HOST_PARAM_UP, time_, up);
    host_.item_param(it, HOST_PARAM_FORWARD, time_, forward);
    host_.item_param(it, HOST_PARAM_WORLD_POSITION, time_, origin);
    return;
  }
  // A moved item is placed by its new position and rotation.
  rotation_axes(p.rotation[0], p.rotation[1], p.rotation[2], right, up, forward);
  // motion_set accepts position and rotation only, so the scale of a moved item still comes from
  // the scene.
  double scale[3];
  host_.item_param(it, HOST_PARAM_SCALE, time_, scale);
  for (int k = 0; k < 3; ++k) {
    right[k] *= scale[0];
    up[k] *= scale[1];
    forward[k] *= scale[2];
    origin[k] = p.position[k];
  }
}

// World position = the pivot's world position + (point - pivot) along the
// item's axes.
void FrameRunner::place_points(size_t item, int) {
  // Example along x: pivot 1, mesh point 3, right axis of length 2 and pivot placed at world 10
  // give 10 + (3 - 1) * 2 = 14. Whatever was in points_ for this item is overwritten,
  // displacements included. The frame comes from time_, not from the unnamed parameter.
  const SceneItem &it = host_.scene.items[item];
  double right[3], up[3], forward[3], origin[3];
  frame_of(item, right, up, forward, origin);
  std::vector<std::array<double, 3>> &out = points_[item];
  out.resize(it.mesh.points.size());
  for (size_t i = 0; i < out.size(); ++i) {
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = it.mesh.points[i][k] - it.pivot[k];
    for (int k = 0; k < 3; ++k)
      out[i][k] = origin[k] + d[0] * right[k] + d[1] * up[k] + d[2] * forward[k];
  }
}

// Has to run before move_items. It first places all items by the scene's own keys, then sends each
// point through the displacement instances of its item, one after another, so the second works on
// the first one's result.
void FrameRunner::displace(int frame) {
  Clock::time_point start = Clock::now();
  // time_ is set along with the local, since frame_of and place_points read the member.
  double time = time_ = frame_time(frame);
  const Scene &scene = host_.scene;
  for (size_t item = 0; item < scene.items.size(); ++item) {
    // The host's own motion places the points that the displacements get.
    poses_[item].moved = false;
    place_points(item, frame);
  }
  for (size_t item = 0; item < scene.items.size(); ++item) {
    const SceneItem &it = scene.items[item];
    HostItemID id = host_.item_id(it);
    std::vector<Instance *> displacements;
    for (Instance &instance : instances_)
      if (instance.owner == static_cast<int>(item) &&
          instance.server.kind() == HandlerKind::Displacement)
        displacements.push_back(&instance);
    if (displacements.empty()) continue;
    // All displacements of the item learn the new time before the first point is evaluated.
    for (Instance *instance : displacements) {
      const HostDisplacementHandler &table = instance->server.tables().displacement;
      if (table.new_time) table.new_time(instance->handle, id, frame, time);
    }
    double right[3], up[3], forward[3], origin[3];
    frame_of(item, right, up, forward, origin);
    // Squared axis lengths, computed once per item, for turning world offsets back into object
    // coordinates.
    double length2[3] = {vec3_dot(right, right), vec3_dot(up, up), vec3_dot(forward, forward)};
    std::vector<std::array<double, 3>> &points = points_[item];
    for (Instance *instance : displacements) {
      const HostDisplacementHandler &table = instance->server.tables().displacement;
      if (!table.evaluate) continue;
      // Bit 0 of the flags selects world coordinates for access.source; without it, or without a
      // flags function, the plug-in gets object coordinates.
      bool world = table.flags && (table.flags(instance->handle) & 1);
      HostDisplacementAccess access;
      for (size_t i = 0; i < points.size(); ++i) {
        // object_position is the mesh's own undisplaced point each time, while source carries the
        // result of the displacements so far.
        for (int k = 0; k < 3; ++k) access.object_position[k] = it.mesh.points[i][k];
        std::array<double, 3> &p = points[i];
        if (world) {
          for (int k = 0; k < 3; ++k) access.source[k] = p[k];
          table.evaluate(instance->handle, &access);
          for (int k = 0; k < 3; ++k) p[k] = access.source[k];
          continue;
        }
        // Object coordinates: the world point taken back along the axes.
        double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        // The inverse of place_points: with world 14, origin 10, an axis of length 2 and pivot 1,
        // this is 4 * 2 / 4 + 1 = 3, the mesh coordinate again. For an axis of length 0 the value
        // does not matter on the way back, since multiplying by that axis adds nothing.
        access.source[0] = length2[0] > 0 ? vec3_dot(d, right) / length2[0] + it.pivot[0] : 0;
        access.source[1] = length2[1] > 0 ? vec3_dot(d, up) / length2[1] + it.pivot[1] : 0;
        access.source[2] = length2[2] > 0 ? vec3_dot(d, forward) / length2[2] + it.pivot[2] : 0;
        table.evaluate(instance->handle, &access);
        for (int k = 0; k < 3; ++k) d[k] = access.source[k] - it.pivot[k];
        for (int k = 0; k < 3; ++k)
          p[k] = origin[k] + d[0] * right[k] + d[1] * up[k] + d[2] * forward[k];
      }
    }
  }
  timings.displacement += seconds_since(start);
}

// The output is zeroed first, so a call with no active runner or item reads zeros instead of
// leaving the caller's array unset.
void FrameRunner::motion_get(int code, double time, double out[3]) {
  out[0] = out[1] = out[2] = 0;
  FrameRunner *self = active_runner;
  if (!self || active_item >= self->host_.scene.items.size()) return;
  size_t index = active_item;
  const SceneItem *it = &self->host_.scene.items[index];
  // This frame's motion so far, else what the scene keys.
  if (time == self->time_ && code == HOST_PARAM_POSITION) {
    // pose() fills both arrays; the one not asked for is dropped.
    double rotation[3];
    self->pose(index, out, rotation);
    return;
  }
  if (time == self->time_ && code == HOST_PARAM_ROTATION) {
    double position[3];
    self->pose(index, position, out);
    return;
  }
  self->host_.item_param(*it, code, time, out);
}

// Other parameter codes are ignored and do not mark the item as moved. Setting just the position
// keeps the rotation that move_items loaded, because frame_of then uses both from the pose.
void FrameRunner::motion_set(int code, const double value[3]) {
  FrameRunner *self = active_runner;
  if (!self || active_item >= self->poses_.size()) return;
  Pose &pose = self->poses_[active_item];
  if (code == HOST_PARAM_POSITION)
    for (int k = 0; k < 3; ++k) pose.position[k] = value[k];
  else if (code == HOST_PARAM_ROTATION)
    for (int k = 0; k < 3; ++k) pose.rotation[k] = value[k];
  else
    return;
  pose.moved = true;
}

// Needs the points that displace() left for the same frame. Poses are reloaded, motion plug-ins
// change them, and the points are then brought into line.
void FrameRunner::move_items(int frame) {
  Clock::time_point start = Clock::now();
  double time = time_ = frame_time(frame);
  const Scene &scene = host_.scene;
  // Reloading from the keys keeps one frame's plug-in motion from adding up in the next.
  for (size_t item = 0; item < scene.items.size(); ++item) {
    host_.item_param(scene.items[item], HOST_PARAM_POSITION, time, poses_[item].position.data());
    host_.item_param(scene.items[item], HOST_PARAM_ROTATION, time, poses_[item].rotation.data());
    poses_[item].moved = false;
  }
  // Saved and put back, so that a runner already active when this one starts finds its own context
  // again.
  FrameRunner *previous = active_runner;
  size_t previous_item = active_item;
  active_runner = this;
  for (Instance &instance : instances_) {
    // Motion without an owner has no item to move, and a negative owner must not reach the index
    // below.
    if (instance.server.kind() != HandlerKind::ItemMotion || instance.owner < 0) continue;
    const HostItemMotionHandler &table = instance.server.tables().item_motion;
    if (!table.evaluate) continue;
    HostItemMotionAccess access;
    access.item = host_.item_id(scene.items[instance.owner]);
    access.frame = frame;
    access.time = time;
    access.get_param = motion_get;
    access.set_param = motion_set;
    active_item = static_cast<size_t>(instance.owner);
    table.evaluate(instance.handle, &access);
  }
  active_runner = previous;
  active_item = previous_item;
  // Objects follow their motion: those that nothing displaced are placed
  // anew; displaced points, placed by the host's own motion, are carried
  // to where the item-motion plug-ins put the object.
  for (size_t item = 0; item < scene.items.size(); ++item) {
    bool displaced = false;
    // Owning a displacement instance is enough to count as displaced, even if its table has no
    // evaluate: displace() placed those points by the keyed frame as well, so carrying them is
    // still right.
    for (const Instance &instance : instances_)
      if (instance.owner == static_cast<int>(item) &&
          instance.server.kind() == HandlerKind::Displacement)
        displaced = true;
    if (!displaced) {
      place_points(item, frame);
    } else if (poses_[item].moved) {
      ItemFrame from, to;
      // With the flag off, frame_of returns the keyed frame that displace() used; with it on, the
      // frame the plug-ins chose. The flag must end up true, because the camera, lights and
      // shading read it later in the frame.
      poses_[item].moved = false;
      frame_of(item, from.right, from.up, from.forward, from.origin);
      poses_[item].moved = true;
      frame_of(item, to.right, to.up, to.forward, to.origin);
      for (std::array<double, 3> &p : points_[item]) carry_point(p.data(), from, to);
    }
  }
  timings.motion += seconds_since(start);
}

// Takes the first camera in scene order and ignores later ones; a scene without a camera gets a
// default-constructed RenderCamera.
RenderCamera FrameRunner::camera() const {
  RenderCamera camera;
  for (size_t index = 0; index < host_.scene.items.size(); ++index) {
    const SceneItem &item = host_.scene.items[index];
    if (item.kind != SceneItemKind::Camera) continue;
    frame_of(index, camera.right.data(), camera.up.data(), camera.forward.data(),
             camera.position.data());
    unit(camera.right);
    unit(camera.up);
    unit(camera.forward);
    camera.zoom = item.zoom_factor;
    break;
  }
  return camera;
}

// Keeps the lights in scene order, one entry per light item. render() relies on this when it pairs
// them with their item ids.
std::vector<RenderLight> FrameRunner::lights() const {
  std::vector<RenderLight> out;
  for (size_t index = 0; index < host_.scene.items.size(); ++index) {
    const SceneItem &item = host_.scene.items[index];
    if (item.kind != SceneItemKind::Light) continue;
    RenderLight light;
    // Type 0 is a distant light; all other light types are treated as 1.
    light.type = item.light_type == HOST_LIGHT_DISTANT ? 0 : 1;
    // Needed only because frame_of writes all its outputs; a light uses just the forward axis and
    // the origin.
    double right[3], up[3];
    frame_of(index, right, up, light.direction.data(), light.position.data());
    unit(light.direction);
    light.colour = item.light_color;
    light.intensity = item.light_intensity;
    out.push_back(light);
  }
  return out;
}

// Calls init once, on the first frame after construction or after finish_render(), and new_time on
// each frame. All inits come before the first new_time. Displacements are absent here, as
// displace() gives them their new_time.
void FrameRunner::frame_calls(int frame, double time) {
  Clock::time_point start = Clock::now();
  if (!rendering_) {
    rendering_ = true;
    for (Instance &instance : instances_) {
      if (instance.server.kind() == HandlerKind::Shader && instance.server.tables().shader.init)
        instance.server.tables().shader.init(instance.handle);
      if (instance.server.kind() == HandlerKind::PixelFilter &&
          instance.server.tables().pixel_filter.init)
        instance.server.tables().pixel_filter.init(instance.handle);
    }
  }
  for (Instance &instance : instances_) {
    if (instance.server.kind() == HandlerKind::Shader && instance.server.tables().shader.new_time)
      instance.server.tables().shader.new_time(instance.handle, frame, time);
    if (instance.server.kind() == HandlerKind::PixelFilter &&
        instance.server.tables().pixel_filter.new_time)
      instance.server.tables().pixel_filter.new_time(instance.handle, frame, time);
  }
  timings.frame_calls += seconds_since(start);
}

// The counterpart of the init calls in frame_calls. Without a frame rendered since the last call
// it does nothing, so an explicit call followed by the destructor's cleans up once.
void FrameRunner::finish_render() {
  if (!rendering_) return;
  rendering_ = false;
  for (Instance &instance : instances_) {
    if (instance.server.kind() == HandlerKind::Shader && instance.server.tables().shader.cleanup)
      instance.server.tables().shader.cleanup(instance.handle);
    if (instance.server.kind() == HandlerKind::PixelFilter &&
        instance.server.tables().pixel_filter.cleanup)
      instance.server.tables().pixel_filter.cleanup(instance.handle);
  }
}

namespace {

// The pixel a thread is processing: the pixel access functions take no
// record, so each thread keeps its own.
struct PixelContext {
  FrameBuffers *buffers;
  int x, y;
  unsigned int flags;  // the filter's: the extra buffers it asked for
};

thread_local const PixelContext *current_pixel = nullptr;

// Row by row from the first: at width 640, x 5 and y 2 give 2 * 640 + 5 = 1285. The cast comes
// before the multiplication, so that it is not done in int.
size_t pixel_index(const PixelContext *c) {
  return static_cast<size_t>(c->y) * c->buffers->width + c->x;
}

unsigned char to_byte(float c) {
  c = c > 1 ? 1 : (c > 0 ? c : 0);
  return static_cast<unsigned char>(std::lround(c * 255.0f));
}

// Whether a filter with these flags may read an extra buffer.
bool asked_for(unsigned int flags, long code) {
  // The range test comes first, so that no bit is formed for a negative code or one beyond 30.
  return code >= 0 && code < 31 && (flags & HOST_BUFFER_BIT(code)) != 0;
}

// Byte values of consecutive buffers at the pixel: the colour channels;
// the extra buffers the stand-in does not keep read as 0.
void pixel_bytes(int buffer, int count, unsigned char *out) {
  const PixelContext *c = current_pixel;
  if (!c || !out) return;
  size_t pixel = pixel_index(c);
  for (int i = 0; i < count; ++i) {
    long code = static_cast<long>(buffer) + i;
    unsigned char value = 0;
    // Relies on the codes for red, green and blue being consecutive; the difference from red is
    // then the channel's offset within the pixel.
    if (code >= HOST_BUFFER_RED && code <= HOST_BUFFER_BLUE)
      value = to_byte(c->buffers->colour[3 * pixel + (code - HOST_BUFFER_RED)]);
    else if (code == HOST_BUFFER_ALPHA)
      value = c->buffers->alpha[pixel];
    out[i] = value;
  }
}

// Float values of consecutive buffers at the pixel: the depth when the
// filter asked for it, the colour channels from 0 to 1; others read as 0.
void pixel_floats(int buffer, int count, float *out) {
  // Depth that was not requested through the flags reads as 0. Colour is passed on as stored,
  // without the clamp of pixel_bytes, and an alpha of 255 becomes 1.
  const PixelContext *c = current_pixel;
  if (!c || !out) return;
  size_t pixel = pixel_index(c);
  for (int i = 0; i < count; ++i) {
    long code = static_cast<long>(buffer) + i;
    float value = 0.0f;
    if (code == HOST_BUFFER_DEPTH && asked_for(c->flags, code))
      value = c->buffers->depth[pixel];
    else if (code >= HOST_BUFFER_RED && code <= HOST_BUFFER_BLUE)
      value = c->buffers->colour[3 * pixel + (code - HOST_BUFFER_RED)];
    else if (code == HOST_BUFFER_ALPHA)
      value = c->buffers->alpha[pixel] / 255.0f;
    out[i] = value;
  }
}

// Writes straight into the frame, so the next filter reads the new values. A byte survives the
// trip through float: 128 / 255 turns back into 128 in to_byte.
void pixel_set_rgba(unsigned char rgba[4]) {
  const PixelContext *c = current_pixel;
  if (!c || !rgba) return;
  size_t pixel = pixel_index(c);
  float *colour = &c->buffers->colour[3 * pixel];
  for (int k = 0; k < 3; ++k) colour[k] = rgba[k] / 255.0f;
  c->buffers->alpha[pixel] = rgba[3];
}

// Processes rows [begin, end) of the frame, each pixel with an access record
// of this thread's own. The record's rays go through the frame's shading,
// whatever the filter's flags say (a host hands the record as it is).
void process_rows(const HostPixelFilterHandler &table, HostInstance handle, unsigned int flags,
                  const SurfaceShading &shading, const RenderScene &scene, FrameBuffers &buffers,
                  int begin, int end) {
  // The loops below count in context.x and context.y themselves, so the access functions see the
  // current pixel through current_pixel with nothing to copy.
  PixelContext context{&buffers, 0, 0, flags};
  HostPixelAccess access = {};
  access.get_bytes = pixel_bytes;
  access.get_floats = pixel_floats;
  access.set_rgba = pixel_set_rgba;
  attach_pixel_rays(access);
  PixelRays rays(shading, scene);
  const PixelContext *previous = current_pixel;
  current_pixel = &context;
  for (context.y = begin; context.y < end; ++context.y)
    for (context.x = 0; context.x < buffers.width; ++context.x) {
      access.sx = context.x;
      access.sy = context.y;
      // The rays must be moved to this pixel before process, which may trace through the record.
      rays.at(context.x, context.y);
      table.process(handle, &access);
    }
  // context lives on this function's stack, so the thread's pointer must not keep pointing to it
  // after the return.
  current_pixel = previous;
}

// The image an image filter is processing (one at a time, on the host's
// thread): the filter access functions take no record.
struct ImageContext {
  FrameBuffers *buffers;
  unsigned int flags;  // the filter's: the extra buffers it asked for
  // The channel buffers, one byte a pixel: red, green, blue and the
  // frame's alpha.
  std::vector<unsigned char> channels[4];

  // Splits the interleaved RGB bytes into one array per channel, so that a filter can be given a
  // whole row of one channel. Pixels beyond the end of the alpha buffer count as opaque, 255.
  ImageContext(FrameBuffers *frame, unsigned int filter_flags)
      : buffers(frame), flags(filter_flags) {
    std::vector<unsigned char> bytes = frame->bytes();
    size_t pixels = static_cast<size_t>(frame->width) * frame->height;
    for (std::vector<unsigned char> &channel : channels) channel.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
      for (int k = 0; k < 3; ++k) channels[k][i] = bytes[3 * i + k];
      channels[3][i] = i < frame->alpha.size() ? frame->alpha[i] : 255;
    }
  }
  bool inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < buffers->width && y < buffers->height;
  }
};

ImageContext *current_image = nullptr;

// The row belongs to the context's copy and is valid only during the filter's process call.
// Changes reach the frame through image_set_rgb and image_set_alpha. The four codes from red to
// alpha must be consecutive, as they index the channels directly.
unsigned char *image_byte_row(int buffer, int y) {
  ImageContext *c = current_image;
  if (!c || buffer < HOST_BUFFER_RED || buffer > HOST_BUFFER_ALPHA || !c->inside(0, y))
    return nullptr;
  return &c->channels[buffer - HOST_BUFFER_RED][static_cast<size_t>(y) * c->buffers->width];
}

// Unlike the byte rows, this points into the frame's own depth buffer. It is null unless the
// filter's flags asked for depth.
float *image_float_row(int buffer, int y) {
  ImageContext *c = current_image;
  if (!c || buffer != HOST_BUFFER_DEPTH || !asked_for(c->flags, buffer) || !c->inside(0, y))
    return nullptr;
  return &c->buffers->depth[static_cast<size_t>(y) * c->buffers->width];
}

void image_set_rgb(int x, int y, unsigned char rgb[3]) {
  ImageContext *c = current_image;
  if (!c || !rgb || !c->inside(x, y)) return;
  size_t pixel = static_cast<size_t>(y) * c->buffers->width + x;
  // Both places are written: the channel copy, so that this filter's later row reads see the
  // change, and the frame, from which the next filter's context is made.
  for (int k = 0; k < 3; ++k) {
    c->channels[k][pixel] = rgb[k];
    c->buffers->colour[3 * pixel + k] = rgb[k] / 255.0f;
  }
}

void image_set_alpha(int x, int y, unsigned char alpha) {
  ImageContext *c = current_image;
  if (!c || !c->inside(x, y)) return;
  size_t pixel = static_cast<size_t>(y) * c->buffers->width + x;
  c->channels[3][pixel] = alpha;
  // The frame's alpha may be shorter than the image, as the constructor also allows for; then just
  // the copy changes.
  if (pixel < c->buffers->alpha.size()) c->buffers->alpha[pixel] = alpha;
}

// The image filter's progress monitor: its steps go to the render's
// progress report, named after the filter. The stand-in never aborts.
struct ImageMonitor {
  const RenderSettings *settings;
  const char *stage;
  unsigned int total = 0, done = 0;
};

void monitor_init(void *data, unsigned int total) {
  ImageMonitor *m = static_cast<ImageMonitor *>(data);
  m->total = total;
  m->done = 0;
}

int monitor_step(void *data, unsigned int increment) {
  ImageMonitor *m = static_cast<ImageMonitor *>(data);
  // Compares with what is left instead of adding first, so a huge increment cannot wrap around.
  // With total 10 and done 8, an increment of 5 exceeds the remaining 2 and gives 10. done never
  // passes total, which keeps the subtraction valid.
  m->done = increment > m->total - m->done ? m->total : m->done + increment;
  if (m->settings->progress)
    m->settings->progress(m->stage, static_cast<int>(m->done), static_cast<int>(m->total));
  return 0;
}

void monitor_done(void *data) {
  ImageMonitor *m = static_cast<ImageMonitor *>(data);
  m->done = m->total;
}

}  // namespace

// Pixel filters all run before the first image filter, however the two kinds are mixed in the
// scene; within a kind the order of creation holds.
void FrameRunner::pixel_filters(int frame, double time, const SurfaceShading &shading,
                                const RenderScene &scene, FrameBuffers &buffers) {
  Clock::time_point start = Clock::now();
  for (Instance &instance : instances_) {
    if (instance.server.kind() != HandlerKind::PixelFilter) continue;
    const HostPixelFilterHandler &table = instance.server.tables().pixel_filter;
    if (!table.process) continue;
    // Asked once per filter and frame, and then shared by all threads.
    unsigned int flags = table.flags ? static_cast<unsigned int>(table.flags(instance.handle)) : 0;
    // A pixel filter sees its own pixel only, so the rows are shared out
    // over the threads; one filter finishes the frame before the next
    // starts. Small bands of rows, each taken by the next free thread, keep
    // the threads evenly busy.
    std::function<void(int, int)> progress;
    // Stays empty when nobody wants progress reports.
    if (settings.progress) {
      const char *stage = instance.server.name().c_str();
      progress = [this, stage](int done, int rows) { settings.progress(stage, done, rows); };
    }
    run_row_bands(
        buffers.height, settings.threads, 2,
        [&](int begin, int end) {
          // Several threads may call process with the same instance handle at once; only the
          // context, the access record and the rays are each thread's own.
          process_rows(table, instance.handle, flags, shading, scene, buffers, begin, end);
        },
        progress);
  }
  for (Instance &instance : instances_) {
    if (instance.server.kind() != HandlerKind::ImageFilter) continue;
    const HostImageFilterHandler &table = instance.server.tables().image_filter;
    if (!table.process) continue;
    unsigned int flags = table.flags ? static_cast<unsigned int>(table.flags(instance.handle)) : 0;
    // Made anew for each filter, because its channels are a copy of the frame and have to include
    // what the previous filter wrote.
    ImageContext context(&buffers, flags);
    ImageMonitor progress{&settings, instance.server.name().c_str()};
    HostMonitor monitor{&progress, monitor_init, monitor_step, monitor_done};
    HostFilterAccess access = {};
    access.width = buffers.width;
    access.height = buffers.height;
    access.frame = frame;
    // A single moment: the interval from start to end has no length.
    access.start = access.end = time;
    access.get_byte_row = image_byte_row;
    access.get_float_row = image_float_row;
    access.set_rgb = image_set_rgb;
    access.set_alpha = image_set_alpha;
    access.monitor = &monitor;
    ImageContext *previous = current_image;
    current_image = &context;
    table.process(instance.handle, &access);
    current_image = previous;
  }
  timings.filters += seconds_since(start);
}

// The order is fixed: move_items carries the points that displace() made, and meshes, camera,
// lights and shading frames all read the poses after that.
void FrameRunner::render(int frame, int width, int height, FrameBuffers &buffers) {
  displace(frame);
  move_items(frame);
  double time = frame_time(frame);
  frame_calls(frame, time);
  Clock::time_point start = Clock::now();
  std::vector<RenderMesh> meshes;
  const Scene &scene = host_.scene;
  for (size_t item = 0; item < scene.items.size(); ++item) {
    const SceneItem &it = scene.items[item];
    // Objects skipped here are absent from render_scene, which also serves the pixel filters'
    // rays.
    if (it.kind != SceneItemKind::Object || it.mesh.polygons.empty() || it.unseen_by_camera)
      continue;
    RenderMesh mesh;
    // The scene index, not the position in meshes: the two differ once an item has been skipped,
    // and the shading tables are indexed by scene item.
    mesh.item = static_cast<int>(item);
    for (int k = 0; k < 3; ++k) mesh.colour[k] = static_cast<float>(it.surface_color[k]);
    // Points stay in double precision through displacement and motion and are narrowed to float
    // only here.
    mesh.points.resize(points_[item].size());
    for (size_t i = 0; i < mesh.points.size(); ++i)
      for (int k = 0; k < 3; ++k) mesh.points[i][k] = static_cast<float>(points_[item][i][k]);
    // Polygons as fans of triangles.
    for (size_t number = 0; number < it.mesh.polygons.size(); ++number) {
      const std::vector<int> &polygon = it.mesh.polygons[number];
      // A polygon 7, 8, 9, 10 becomes the triangles 7, 8, 9 and 7, 9, 10. Fewer than three points
      // give no triangle.
      for (size_t k = 2; k < polygon.size(); ++k) {
        mesh.triangles.insert(mesh.triangles.end(), {static_cast<uint32_t>(polygon[0]),
                                                     static_cast<uint32_t>(polygon[k - 1]),
                                                     static_cast<uint32_t>(polygon[k])});
        // One entry per triangle, in step with the index triples, leads from a triangle back to
        // its polygon.
        mesh.triangle_polygons.push_back(static_cast<int>(number));
      }
    }
    meshes.push_back(std::move(mesh));
  }
  RenderScene render_scene;
  render_scene.build(meshes);
  timings.build += seconds_since(start);
  start = Clock::now();
  buffers.resize(width, height);
  // A copy, because the shader pointer set further down refers to a local object and must not
  // remain in the runner's settings.
  RenderSettings frame_settings = settings;
  RenderCamera view = camera();
  std::vector<RenderLight> frame_lights = lights();
  // The surfaces' shaders, each under the object it shades.
  SurfaceShading shading;
  bool shaded = false;
  // One list for each scene item, left empty where the item has no shader.
  shading.shaders.resize(scene.items.size());
  // Cameras and lights get entries too, so that a scene index works in all these tables without
  // translation.
  for (size_t item = 0; item < scene.items.size(); ++item) {
    const SceneItem &it = scene.items[item];
    shading.item_ids.push_back(host_.item_id(it));
    shading.surfaces.push_back({it.surface_mirror, it.surface_transparency, it.surface_eta});
    ShadingFrame placed;
    frame_of(item, placed.right.data(), placed.up.data(), placed.forward.data(),
             placed.origin.data());
    placed.pivot = it.pivot;
    shading.frames.push_back(placed);
  }
  for (const Instance &instance : instances_)
    if (instance.server.kind() == HandlerKind::Shader && instance.owner >= 0) {
      shading.shaders[instance.owner].push_back(
          {&instance.server.tables().shader, instance.handle});
      shaded = true;
    }
  // The shading is made whether or not a surface has shaders: the pixel
  // filters' rays go through it too.
  size_t light_index = 0;
  // lights() walked the same items with the same test, so the nth light item here belongs to the
  // nth entry of frame_lights.
  for (const SceneItem &it : scene.items)
    if (it.kind == SceneItemKind::Light && light_index < frame_lights.size())
      shading.lights.push_back({host_.item_id(it), frame_lights[light_index++]});
  shading.render_lights = frame_lights;
  // Copied before the shader pointer is set below, so this copy does not point back at the shading
  // that holds it.
  shading.settings = frame_settings;
  shading.ray_recursion_limit = host_.ray_recursion_limit();
  // Shrinks with more rows, a longer zoom or more antialiasing: height 480, zoom 2 and
  // antialiasing 1 give 2 / 960, about 0.0021, and antialiasing 4 a quarter of that. The lower
  // bounds keep a zero zoom or antialiasing from making the divisor zero.
  shading.sample_angle =
      2.0 / (height * std::max(view.zoom, 1e-6) * std::max(1, frame_settings.antialiasing));
  if (shaded) frame_settings.shader = &shading;
  render_frame(render_scene, view, frame_lights, frame_settings, buffers);
  timings.render += seconds_since(start);
  // Called while shading and render_scene are still alive, since the filters' rays use both. It
  // comes after the render timing, as filters are timed on their own.
  pixel_filters(frame, time, shading, render_scene, buffers);
}

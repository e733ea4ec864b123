/*
 * Lays a grid on the ground the camera sees, in two stages. new_time reads the settings and the
 * camera, has ground_corners work out four ground points and restarts the vertex count; evaluate
 * then overwrites one vertex per call with its place between those points. As evaluate takes the
 * vertex index from the number of its calls, new_time must come before each pass and the vertices
 * must arrive row by row.
 */
#include "plugins/levelcast/levelcast.h"

#include <cmath>
#include <cstring>

#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "plugins/option_panels.h"
#include "plugins/plugin_values.h"
#include "plugins/settings_lines.h"
#include "sdk/host_access.h"
#include "sdk/host_scene_services.h"

namespace {

// t in [0, 1]; a NaN is outside.
bool in_unit_range(double t) { return t >= 0.0 && t <= 1.0; }

}  // namespace

LevelcastInstance::LevelcastInstance(HostItemID item) : DisplacementInstance(item) {}

void LevelcastInstance::save(const SaveState &state) {
  save_fixed_line(&state, "Levelcast");
  save_fixed_line(&state, "fittoview %d", settings.fittoview);
  save_fixed_line(&state, "beyondrange2 0");
  write_param_value(&state, settings.beyondrange.get());
  // The 0 is needed because load passes over a key without a number; the semicolon marks the last
  // key line, though farclip's record still follows.
  save_fixed_line(&state, "farclip2 0 ;");
  write_param_value(&state, settings.farclip.get());
}

// Keys may come in any order. farclip and beyondrange carry a constant on the line itself, while
// farclip2 and beyondrange2 are followed by a value record.
void LevelcastInstance::load(const LoadState &state) {
  SettingsLine line;
  while (read_settings_line(&state, line)) {
    if (!line.has_number) {
      // a key without its number changes nothing
    } else if (line.is("fittoview"))
      settings.fittoview = line.integer();
    else if (line.is("farclip"))
      settings.farclip->set_constant(line.real());
    else if (line.is("beyondrange"))
      settings.beyondrange->set_constant(line.real());
    else if (line.is("farclip2"))
      read_param_value(&state, settings.farclip.get());
    else if (line.is("beyondrange2"))
      read_param_value(&state, settings.beyondrange.get());
    // Tested only after the key is handled, since the line with the semicolon can be farclip2,
    // whose record must still be read.
    if (line.mark == ';') return;
  }
}

const HostItemID *LevelcastInstance::use_items() { return single_item_list(item_id); }

void LevelcastInstance::change_id(const HostItemID *pairs) { change_item_id(item_id, pairs); }

// Finds for each far corner of the view a point at height 0: on the line from the camera to it,
// else on an edge of the far rectangle. The edges serve a camera over the ground with corners
// above the horizon.
void LevelcastInstance::ground_corners(const double position[3], double bank, const double right[3],
                                       const double up[3], const double forward[3], double zoom,
                                       double aspect, double far, double beyond, double out[4][3]) {
  double d[4][3] = {{-aspect, 1, zoom}, {aspect, 1, zoom}, {aspect, -1, zoom}, {-aspect, -1, zoom}};
  double s = std::sin(-bank), c = std::cos(-bank);
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (auto &v : d) {
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double &x : v) x /= length;
    double x = v[0] * c - v[1] * s, y = v[0] * s + v[1] * c;
    v[0] = x, v[1] = y;
    min_x = x < min_x ? x : min_x;
    max_x = x > max_x ? x : max_x;
    min_y = y < min_y ? y : min_y;
    max_y = y > max_y ? y : max_y;
  }
  d[0][0] = min_x, d[0][1] = max_y;
  d[1][0] = max_x, d[1][1] = max_y;
  d[2][0] = max_x, d[2][1] = min_y;
  d[3][0] = min_x, d[3][1] = min_y;
  double far_corner[4][3];
  for (int i = 0; i < 4; ++i) {
    double x = d[i][0] * c - d[i][1] * s, y = d[i][0] * s + d[i][1] * c, z = d[i][2];
    // The bounding box lengthened the direction: the far corner lies at the
    // far clip distance from the camera.
    double to_far = far / std::sqrt(x * x + y * y + z * z);
    x *= to_far, y *= to_far, z *= to_far;
    for (int k = 0; k < 3; ++k)
      far_corner[i][k] = x * right[k] + y * up[k] + z * forward[k] + position[k];
  }
  for (int i = 0; i < 4; ++i) {
    const double *ci = far_corner[i];
    const double *cp = far_corner[(i + 3) % 4];
    const double *cq = far_corner[(i + 1) % 4];
    double gx = 0, gz = 0;
    // Fraction of the way to the previous corner where the height is 0: heights -30 here and 10
    // there give 30 / 40 = 0.75. A level edge divides by zero, and the infinity or NaN fails the
    // range test.
    double d1 = -ci[1] / (cp[1] - ci[1]);
    if (in_unit_range(d1)) {
      gx = ci[0] + d1 * (cp[0] - ci[0]);
      gz = ci[2] + d1 * (cp[2] - ci[2]);
    } else {
      double d2 = -ci[1] / (cq[1] - ci[1]);
      if (in_unit_range(d2)) {
        gx = ci[0] + d2 * (cq[0] - ci[0]);
        gz = ci[2] + d2 * (cq[2] - ci[2]);
      }
    }
    // The line from the camera overrides an edge crossing: from height 10 to a far corner at -40
    // it meets the ground at 10 / 50 = 0.2. A corner with no crossing keeps x and z at 0.
    double d3 = -position[1] / (ci[1] - position[1]);
    if (in_unit_range(d3)) {
      gx = position[0] + d3 * (ci[0] - position[0]);
      gz = position[2] + d3 * (ci[2] - position[2]);
    }
    out[i][0] = gx, out[i][1] = 0, out[i][2] = gz;
  }
  double cx = 0, cz = 0;
  for (int i = 0; i < 4; ++i) cx += out[i][0] / 4, cz += out[i][2] / 4;
  // Scales about the mean of the corners: 100 leaves them in place, and 200 moves a corner at 80
  // with the centre at 50 to 110.
  for (int i = 0; i < 4; ++i) {
    out[i][0] = cx + (out[i][0] - cx) * beyond / 100.0;
    out[i][2] = cz + (out[i][2] - cz) * beyond / 100.0;
  }
}

void LevelcastInstance::new_time(int, double time) {
  double far = settings.farclip->value_at(time);
  double beyond = settings.beyondrange->value_at(time);
  // With fittoview off, the last quadrilateral and grid size stay in use.
  if (settings.fittoview && host_item_info) {
    HostItemID camera = host_item_info->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE);
    host_item_info->param(camera, HOST_PARAM_WORLD_POSITION, time, camera_position);
    host_item_info->param(camera, HOST_PARAM_ROTATION, time, camera_rotation);
    host_item_info->param(camera, HOST_PARAM_RIGHT, time, camera_right);
    host_item_info->param(camera, HOST_PARAM_UP, time, camera_up);
    host_item_info->param(camera, HOST_PARAM_FORWARD, time, camera_forward);
    zoom = host_camera_info ? host_camera_info->zoom_factor(camera, time) : 1.0;
    double aspect = 1.0;
    const HostSceneInfo *scene = host_service<const HostSceneInfo>(HOST_SERVICE_SCENE_INFO);
    if (scene && scene->frame_height > 0)
      aspect = static_cast<double>(scene->frame_width) / static_cast<double>(scene->frame_height);
    ground_corners(camera_position, camera_rotation[2], camera_right, camera_up, camera_forward,
                   zoom, aspect, far, beyond, corners);
    int points = host_object_info ? host_object_info->num_points(item_id) : 0;
    grid_width = points > 0 ? static_cast<int>(std::sqrt(static_cast<double>(points))) : 0;
    computed_ = true;
  }
  // Outside the condition, so that a kept layout is also counted from its first vertex.
  vertex_counter = 0;
}

void LevelcastInstance::evaluate(HostDisplacementAccess *access) {
  int k = vertex_counter++;
  // Nothing to lay out before the first recomputation, nor on a grid of
  // fewer than two points per side: the vertex stays where it is.
  if (!computed_ || grid_width < 2) return;
  int n = grid_width;
  int col = k % n, row = k / n;
  double h = n - 1;
  const double(&c)[4][3] = corners;
  // a lies on the upper edge (row 0) and b on the lower edge (last row); the vertex goes on the
  // line through them.
  double ax = c[0][0] + col * (c[1][0] - c[0][0]) / h;
  double az = c[0][2] + col * (c[1][2] - c[0][2]) / h;
  double bx = c[3][0] + col * (c[2][0] - c[3][0]) / h;
  double bz = c[3][2] + col * (c[2][2] - c[3][2]) / h;
  const double *P = camera_position;
  double da = std::sqrt((az - P[2]) * (az - P[2]) + P[1] * P[1] + (ax - P[0]) * (ax - P[0]));
  double db = std::sqrt((bz - P[2]) * (bz - P[2]) + P[1] * P[1] + (bx - P[0]) * (bx - P[0]));
  double v = row;  // evenly spaced rows where perspective spacing is undefined
  if (da > 0 && db > 0 && std::fabs(db - da) > 1e-12 * (da > db ? da : db)) {
    // The reciprocal of the distance grows in even steps. With h = 4, da = 400 and db = 100, row 2
    // gets w = 160 and v = 4 * 240 / 300 = 3.2, well past the middle toward b.
    double w = 1.0 / (1.0 / da + row * (1.0 / db - 1.0 / da) / h);
    double perspective = h * (w - da) / (db - da);
    if (std::isfinite(perspective)) v = perspective;
  }
  access->source[0] = ax + v * (bx - ax) / h;
  access->source[1] = 0.0;
  access->source[2] = az + v * (bz - az) / h;
}

void LevelcastInstance::options() {
  if (option_panel_openers.levelcast) option_panel_openers.levelcast(*this);
}

#include "plugins/cloud/cloud_filter.h"
#include "plugins/option_panels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "plugins/cloud/cloud_haze.h"
#include "plugins/settings_lines.h"
#include "sdk/host_access.h"
#include "sdk/host_scene_services.h"

CloudFilterList cloud_filter_instances;

namespace {

// The item list handed back by use_items, one buffer for the module.
std::vector<HostItemID> cloud_used_items;

// Depth at and beyond which a pixel is the sky.
const double kSkyDepth = 1.29e12;

// A scene cannot sensibly hold more clouds than this; a larger count in a
// settings block is corrupt.
const int kMaxCloudsPerFilter = 4096;

}  // namespace

CloudFilterInstance::CloudFilterInstance() { cloud_filter_instances.append(this); }

CloudFilterInstance::~CloudFilterInstance() {
  if (cloud_filter_instances.index_of(this) >= 0) cloud_filter_instances.remove_current();
  layers.clear();
}

void CloudFilterInstance::save(const SaveState &state) {
  save_fixed_line(&state, "11");
  char line[kFixedLineBytes];
  std::snprintf(line, sizeof line, "numclouds %d ;", static_cast<int>(layers.size()));
  save_string(&state, line);
  for (const std::unique_ptr<CloudLayer> &layer : layers) layer->save(&state);
}

void CloudFilterInstance::load(const LoadState &state) {
  // The header line is an 80-byte record, read as it was written.
  char line[kFixedLineBytes];
  if (load_fixed_line(&state, line) < 0) return;
  int count = 0;
  if (std::strcmp(line, "10") == 0) {
    count = load_int(&state);
  } else {
    SettingsLine s;
    while (load_string(&state, line, sizeof line) >= 0) {
      scan_settings_line(line, s);
      if (s.is("numclouds")) count = s.integer();
      if (s.mark == ';') break;
    }
  }
  if (count < 0) count = 0;
  if (count > kMaxCloudsPerFilter) count = kMaxCloudsPerFilter;
  for (int n = 0; n < count; ++n) {
    std::unique_ptr<CloudLayer> layer(new CloudLayer);
    // A count beyond the data ends where the data end.
    if (!layer->load(&state)) break;
    layers.push_back(std::move(layer));
  }
}

void CloudFilterInstance::init() {
  for (const std::unique_ptr<CloudLayer> &layer : layers)
    if (!layer->init_render()) layer->release_render_data();
  camera =
      host_item_info ? host_item_info->first(HOST_ITEM_CAMERA, HOST_ITEM_NONE) : HOST_ITEM_NONE;
  const HostSceneInfo *scene =
      host_service<const HostSceneInfo>(HOST_SERVICE_SCENE_INFO, HOST_GLOBAL_ACQUIRE);
  if (scene) {
    frame_width = scene->frame_width;
    frame_height = scene->frame_height;
  }
  aspect = frame_height > 0 ? double(frame_width) / double(frame_height) : 1.0;
  ready = 1;
}

void CloudFilterInstance::cleanup() {
  for (const std::unique_ptr<CloudLayer> &layer : layers) {
    layer->release_particles();
    layer->release_render_data();
  }
}

void CloudFilterInstance::new_time(int frame, double at_time) {
  time = at_time;
  for (const std::unique_ptr<CloudLayer> &layer : layers) layer->new_time(at_time, frame);
  if (!host_item_info || camera == HOST_ITEM_NONE) return;
  host_item_info->param(camera, HOST_PARAM_WORLD_POSITION, at_time, camera_position);
  if (host_camera_info) zoom = host_camera_info->zoom_factor(camera, at_time);
  host_item_info->param(camera, HOST_PARAM_RIGHT, at_time, camera_right);
  host_item_info->param(camera, HOST_PARAM_UP, at_time, camera_up);
  host_item_info->param(camera, HOST_PARAM_FORWARD, at_time, camera_forward);
}

namespace {

// Each thread's working room for the rays it composites: the hits of up to
// kHitRoom clouds and one view ray's buffers, plain values that need no
// destructor when a host thread ends. Compositing never re-enters itself.
const size_t kHitRoom = 64;
thread_local CloudRayHit thread_hits[kHitRoom];
thread_local osmira::PGCloudOptics::CloudRayScratch thread_scratch;

}  // namespace

bool CloudFilterInstance::composite(const double origin[3], const double direction[3],
                                    double distance, double colour[3],
                                    double transmission[3]) const {
  // A ray with more clouds across it than the room holds takes its own.
  std::vector<CloudRayHit> more;
  CloudRayHit *hits = thread_hits;
  size_t count = 0;
  double far_end = 0.0;
  for (const std::unique_ptr<CloudLayer> &layer : layers) {
    CloudRayHit hit;
    if (!layer->intersect_ray(origin, direction, &hit)) continue;
    // A path that ends before the cloud's box never meets it.
    if (distance != -1.0 && !(hit.entry < distance)) continue;
    if (count == kHitRoom && more.empty()) more.assign(thread_hits, thread_hits + kHitRoom);
    if (!more.empty())
      more.push_back(hit);
    else
      thread_hits[count] = hit;
    ++count;
    far_end = std::max(far_end, hit.entry + hit.length);
  }
  if (count == 0) return false;
  if (!more.empty()) hits = more.data();
  std::stable_sort(hits, hits + count,
                   [](const CloudRayHit &a, const CloudRayHit &b) { return a.entry < b.entry; });
  double S[3], T[3];
  const double behind[3] = {origin[0] + far_end * direction[0], origin[1] + far_end * direction[1],
                            origin[2] + far_end * direction[2]};
  // The haze behind the clouds runs from their far side to the end of the
  // ray (to infinity for an unbounded one); a ray that ends inside the
  // clouds has none behind them.
  S[0] = S[1] = S[2] = 0.0;
  if (distance == -1.0 || far_end < distance) {
    const double behind_length = distance == -1.0 ? -1.0 : distance - far_end;
    if (cloud_air_haze(behind, direction, behind_length, S, T))
      for (int c = 0; c < 3; ++c) colour[c] = colour[c] * T[c] + S[c];
  }
  // Each thread integrates through its own buffers, so pixels may be
  // composited on several threads at once.
  for (size_t h = count; h-- > 0;) {
    CloudRayHit &hit = hits[h];
    double length = hit.length;
    if (distance != -1.0 && hit.entry + length > distance) length = distance - hit.entry;
    double L[3], Tc[3];
    hit.layer->optics->integrate_view_ray(
        &hit.point[0], &hit.point[1], &hit.point[2], &hit.direction[0], &hit.direction[1],
        &hit.direction[2], &length, &L[0], &L[1], &L[2], &Tc[0], &Tc[1], &Tc[2], &thread_scratch);
    for (int c = 0; c < 3; ++c) {
      colour[c] = colour[c] * Tc[c] + L[c];
      transmission[c] *= Tc[c];
    }
  }
  S[0] = S[1] = S[2] = 0.0;
  if (cloud_air_haze(origin, direction, hits[0].entry, S, T))
    for (int c = 0; c < 3; ++c) colour[c] = colour[c] * T[c] + S[c];
  return true;
}

int CloudFilterInstance::trace_ray(const double origin[3], const double direction[3], double length,
                                   double colour[3], double transmission[3]) {
  // Any negative length is to infinity, as the air reads it.
  const double distance = length < 0.0 ? -1.0 : length;
  return composite(origin, direction, distance, colour, transmission) ? 1 : 0;
}

void CloudFilterInstance::process(const HostPixelAccess *access) {
  if (!ready || !access || !access->get_bytes || !access->get_floats || !access->set_rgba ||
      frame_width <= 0 || frame_height <= 0)
    return;
  double x = (2.0 * (access->sx + 0.5) / frame_width - 1.0) * aspect;
  double y = 1.0 - 2.0 * (access->sy + 0.5) / frame_height;
  double z = zoom;
  unsigned char rgba[4] = {0, 0, 0, 0};
  access->get_bytes(HOST_BUFFER_RED, 4, rgba);
  float depth = 0.0f;
  access->get_floats(HOST_BUFFER_DEPTH, 1, &depth);
  // Every pixel read is written back, changed or not: the host takes the
  // filter's output for each pixel it samples.
  const double norm = std::sqrt(x * x + y * y + z * z);
  if (!(norm > 0.0)) {
    access->set_rgba(rgba);
    return;
  }
  x /= norm;
  y /= norm;
  z /= norm;
  double direction[3];
  for (int c = 0; c < 3; ++c)
    direction[c] = x * camera_right[c] + y * camera_up[c] + z * camera_forward[c];
  double distance = -1.0;
  if (!(depth >= kSkyDepth)) {
    const double along = camera_forward[0] * direction[0] + camera_forward[1] * direction[1] +
                         camera_forward[2] * direction[2];
    distance = along > 0.0 ? depth / along : 0.0;
    // A surface at the camera (or a depth that is no distance) is a path of
    // no length, never one to infinity.
    if (!(distance >= 0.0) || !std::isfinite(distance)) distance = 0.0;
  }
  double colour[3] = {rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0};
  double transmission[3] = {1.0, 1.0, 1.0};
  if (!composite(camera_position, direction, distance, colour, transmission)) {
    double S[3] = {0, 0, 0}, T[3];
    if (!cloud_air_haze(camera_position, direction, distance, S, T)) {
      access->set_rgba(rgba);
      return;
    }
    unsigned char out[4];
    for (int c = 0; c < 3; ++c) {
      const double v = std::min(colour[c] * T[c] + S[c], 1.0);
      out[c] = static_cast<unsigned char>(v > 0.0 ? std::trunc(v * 255.0) : 0.0);
    }
    out[3] = rgba[3];
    access->set_rgba(out);
    return;
  }
  const double cover = 1.0 - (transmission[0] + transmission[1] + transmission[2]) / 3.0;
  double alpha = std::trunc(rgba[3] + cover * 255.0);
  // A transmission that is no number (a cloud of settings that are none)
  // leaves the alpha as it was; a byte is never converted from no number.
  if (std::isnan(alpha)) alpha = rgba[3];
  alpha = std::min(std::max(alpha, 0.0), 255.0);
  unsigned char out[4];
  for (int c = 0; c < 3; ++c) {
    const double v = std::min(colour[c], 1.0);
    out[c] = static_cast<unsigned char>(v > 0.0 ? std::trunc(v * 255.0) : 0.0);
  }
  out[3] = static_cast<unsigned char>(alpha);
  access->set_rgba(out);
}

const HostItemID *CloudFilterInstance::use_items() {
  cloud_used_items.clear();
  if (host_item_info)
    for (HostItemID light = host_item_info->first(HOST_ITEM_LIGHT, HOST_ITEM_NONE);
         light != HOST_ITEM_NONE; light = host_item_info->next(light))
      for (const std::unique_ptr<CloudLayer> &layer : layers)
        if (std::find(layer->light_ids.begin(), layer->light_ids.end(), light) !=
            layer->light_ids.end())
          cloud_used_items.push_back(light);
  cloud_used_items.push_back(HOST_ITEM_NONE);
  return cloud_used_items.data();
}

void CloudFilterInstance::change_id(const HostItemID *pairs) {
  if (!pairs) return;
  for (const std::unique_ptr<CloudLayer> &layer : layers)
    for (HostItemID &id : layer->light_ids)
      for (const HostItemID *p = pairs; p[0] != HOST_ITEM_NONE; p += 2)
        if (p[0] == id) {
          id = p[1];
          break;
        }
}

CloudFilterSettings CloudFilterInstance::settings() const {
  CloudFilterSettings copy;
  for (size_t i = 0; i < layers.size(); ++i)
    copy.clouds.push_back({layers[i]->settings(), static_cast<int32_t>(i)});
  return copy;
}

void CloudFilterInstance::apply_options(const CloudFilterSettings &edited) {
  std::vector<std::unique_ptr<CloudLayer>> old = std::move(layers);
  layers.clear();
  for (const CloudFilterSettings::Cloud &cloud : edited.clouds) {
    const bool named = cloud.layer >= 0 && static_cast<size_t>(cloud.layer) < old.size() &&
                       old[static_cast<size_t>(cloud.layer)];
    if (!named) {
      layers.emplace_back(new CloudLayer(cloud.settings));
      continue;
    }
    std::unique_ptr<CloudLayer> layer = std::move(old[static_cast<size_t>(cloud.layer)]);
    layer->take_settings(cloud.settings);
    layers.push_back(std::move(layer));
  }
  // The layers no cloud named leave with the old list.
}

void CloudFilterInstance::rename_cloud(int32_t layer, const std::string &name) {
  if (layer >= 0 && static_cast<size_t>(layer) < layers.size()) layers[size_t(layer)]->name = name;
}

void CloudFilterInstance::options() {
  if (option_panel_openers.cloud) option_panel_openers.cloud(*this);
}

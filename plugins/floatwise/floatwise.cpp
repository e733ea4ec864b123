/*
 * Floats an item on the first registered ocean displacement, either live through the host's motion
 * access or as keys written to a motion file. Both paths sample the three settings at the frame's
 * time, move the ocean to that time with new_time, then ask float_pose for a position and tilt.
 * The ocean instance is shared and keeps the time it was last given, so new_time has to come
 * before float_pose on every frame. Saved settings are keyed lines, each followed by its value
 * block, which load reads back by key.
 */
#include "plugins/floatwise/floatwise.h"

#include "engine/numeric_constants.h"

#include <cstdio>
#include <string>

#include "foundation/host_globals.h"
#include "foundation/settings_io.h"
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/option_panels.h"
#include "plugins/plugin_values.h"
#include "plugins/settings_lines.h"
#include "sdk/host_access.h"
#include "sdk/host_scene_services.h"

FloatwiseInstance *current_floatwise_instance = nullptr;

namespace {

// Looked up on each use instead of being kept, so no pointer to an ocean outlives a call; callers
// must test for null.
OceanDisplacementInstance *first_ocean() {
  return static_cast<OceanDisplacementInstance *>(ocean_displacement_instances.at(0));
}

void report(const char *text, const char *second) {
  if (host_messages && host_messages->error) host_messages->error(text, second);
}

}  // namespace

FloatwiseInstance::FloatwiseInstance(HostItemID item) : ItemMotionInstance(item) {}

void FloatwiseInstance::save(const SaveState &state) {
  save_fixed_line(&state, "Floatwise");
  save_fixed_line(&state, "basesize2 0");
  write_param_value(&state, settings.basesize.get());
  save_fixed_line(&state, "changeposition2 0");
  write_param_value(&state, settings.changeposition.get());
  // The ';' closes the list of keys although one value block still follows it.
  save_fixed_line(&state, "changerotation2 0 ;");
  write_param_value(&state, settings.changerotation.get());
}

void FloatwiseInstance::load(const LoadState &state) {
  SettingsLine line;
  while (read_settings_line(&state, line)) {
    if (!line.has_number) {
      // a key without its number changes nothing
    } else if (line.is("basesize"))
      settings.basesize->set_constant(line.real());
    else if (line.is("basesize2"))
      read_param_value(&state, settings.basesize.get());
    else if (line.is("changeposition2"))
      read_param_value(&state, settings.changeposition.get());
    else if (line.is("changerotation2"))
      read_param_value(&state, settings.changerotation.get());
    // Tested after the branches, so the value block behind the line that holds the ';' is read
    // before the loop ends.
    if (line.mark == ';') return;
  }
}

const HostItemID *FloatwiseInstance::use_items() { return single_item_list(item_id); }

void FloatwiseInstance::change_id(const HostItemID *pairs) { change_item_id(item_id, pairs); }

void FloatwiseInstance::evaluate(const HostItemMotionAccess *access) {
  OceanDisplacementInstance *ocean = first_ocean();
  if (!ocean || !access || !access->get_param || !access->set_param) return;
  double time = access->time;
  double size = settings.basesize->value_at(time);
  double move = settings.changeposition->value_at(time);
  double turn = settings.changerotation->value_at(time);
  ocean->new_time(access->frame, time);
  double position[3], rotation[3] = {0, 0, 0};
  access->get_param(HOST_PARAM_POSITION, time, position);
  // The item's own height is dropped, so float_pose is given just its x and z, with a zero
  // rotation.
  position[1] = 0;
  double floating[3], tilt[3];
  ocean->float_pose(position, rotation, size, floating, tilt);
  // The settings are switches, not blend weights: 0.3 acts like 1.0, while 0 or less leaves that
  // channel unset.
  if (move > 0) access->set_param(HOST_PARAM_POSITION, floating);
  if (turn > 0) access->set_param(HOST_PARAM_ROTATION, tilt);
}

int FloatwiseInstance::record_motion_file(const char *path) {
  const HostSceneInfo *scene = host_service<const HostSceneInfo>(HOST_SERVICE_SCENE_INFO);
  if (!scene || !host_item_info) return 0;
  int first = scene->frame_start, last = scene->frame_end, step = scene->frame_step;
  double fps = scene->frames_per_second;
  if (step <= 0) {
    report("Record Floatwise: the scene's frame step must be 1 or more.", nullptr);
    return 0;
  }
  // Written as a negation so that a NaN rate is refused too; the rate divides each frame number
  // below.
  if (!(fps > 0)) {
    report("Record Floatwise: the scene's frame rate must be above 0.", nullptr);
    return 0;
  }
  OceanDisplacementInstance *ocean = first_ocean();
  if (!ocean) {
    report("Record Floatwise: there is no ocean in the scene to float on.", nullptr);
    return 0;
  }
  // Opened after the other checks because "w" empties an existing file, so a refused recording
  // leaves it as it was. A null path takes the same error exit.
  std::FILE *file = path ? std::fopen(path, "w") : nullptr;
  if (!file) {
    report("Record Floatwise: unable to open the motion file", path ? path : "");
    return 0;
  }
  // The frames the loop writes; none when the range is empty.
  int count = last >= first ? (last - first) / step + 1 : 0;
  const HostMonitorFuncs *monitor = host_service<const HostMonitorFuncs>(HOST_SERVICE_MONITOR);
  if (monitor && monitor->start)
    monitor->start(monitor->data, count, -1, -1, 1, "Record Floatwise", "Please standby...",
                   "Calculating");
  // The key count stands ahead of the keys, so it is worked out beforehand: frames 0 to 10 by 4
  // give 10 / 4 + 1 = 3, for frames 0, 4 and 8.
  std::fprintf(file, "LWMO\n1\n9\n%d\n", count);
  bool complete = true;
  for (int i = 0; i < count; ++i) {
    int frame = first + i * step;
    // Each frame's own time, not a running sum.
    double time = frame / fps;
    double size = settings.basesize->value_at(time);
    double move = settings.changeposition->value_at(time);
    double turn = settings.changerotation->value_at(time);
    // A result of -1 ends the loop before this frame's key is written; the file is still closed
    // below, and complete turns the return value into 0.
    if (monitor && monitor->step && monitor->step(monitor->data, 1) == -1) {
      complete = false;
      break;
    }
    ocean->new_time(frame, time);
    double position[3], rotation[3] = {0, 0, 0}, floating[3], tilt[3];
    host_item_info->param(item_id, HOST_PARAM_POSITION, time, position);
    position[1] = 0;
    ocean->float_pose(position, rotation, size, floating, tilt);
    double out_position[3], out_rotation[3];
    if (move > 0) {
      for (int k = 0; k < 3; ++k) out_position[k] = floating[k];
    } else {
      // Read afresh, since the copy in position has lost its height.
      host_item_info->param(item_id, HOST_PARAM_POSITION, time, out_position);
    }
    if (turn > 0) {
      for (int k = 0; k < 3; ++k) out_rotation[k] = tilt[k];
    } else {
      host_item_info->param(item_id, HOST_PARAM_ROTATION, time, out_rotation);
    }
    for (int k = 0; k < 3; ++k) std::fprintf(file, "%f ", out_position[k]);
    for (int k = 0; k < 3; ++k)
      std::fprintf(file, "%f ", out_rotation[k] * osmira::kDegreesPerRadian10);
    // The host's motion loader reads a frame number on each key's line.
    std::fprintf(file, "1 1 1\n%d 0 0 0 0\n", frame);
  }
  if (monitor && monitor->finish) monitor->finish(monitor->data);
  // The error flag has to be read before fclose ends the stream, and fclose can fail itself while
  // flushing the last buffered keys.
  bool written = !std::ferror(file);
  if (std::fclose(file) != 0) written = false;
  if (!written) report("Record Floatwise: unable to write the motion file", path);
  return complete && written ? 1 : 0;
}

void FloatwiseInstance::options() {
  current_floatwise_instance = this;
  if (option_panel_openers.floatwise) option_panel_openers.floatwise(*this);
}

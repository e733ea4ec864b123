/*
 * Defines the activation function behind each server the module offers, and the table that the
 * module descriptor hands to the host. Two macros generate plain functions with the host's
 * four-argument signature, which forward to the foundation's templates: a handler is instantiated
 * with the plug-in's own instance type, an interface with the base type of its kind. The
 * exporter's activation is wrapped by hand, so that a fault inside it comes back as a result code.
 * Each table record then joins a host class and a server name to one of these functions.
 */
#include "module/servers.h"

#include "foundation/crash_guard.h"
#include "foundation/server_adapters.h"
#include "plugins/air/air_filter.h"
#include "plugins/cloud/cloud_filter.h"
#include "plugins/export/export_entry.h"
#include "plugins/floatwise/floatwise.h"
#include "plugins/gamma/gamma_filter.h"
#include "plugins/levelcast/levelcast.h"
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/ocean_shader/ocean_shader.h"
#include "plugins/volume/volume_shader.h"
#include "sdk/host_handlers.h"

// Each named activation is its class's handler or interface activation.
#define HANDLER(name, kind, Instance)                                         \
  int name(int32_t version, HostGlobalFunc global, void *local, void *data) { \
    return kind##_handler_activate<Instance>(version, global, local, data);   \
  }
// Plug-ins of one kind share an instantiation: cloud and air both reach
// interface_activate<PixelFilterInstance>, under separate names so that each has its own entry in
// the table.
#define INTERFACE(name, Base)                                                 \
  int name(int32_t version, HostGlobalFunc global, void *local, void *data) { \
    return interface_activate<Base>(version, global, local, data);            \
  }

// The kind is pasted into the template's name: `pixel_filter` makes this body call
// pixel_filter_handler_activate<CloudFilterInstance>.
HANDLER(cloud_filter_handler_activate, pixel_filter, CloudFilterInstance)
INTERFACE(cloud_filter_interface_activate, PixelFilterInstance)
HANDLER(air_filter_handler_activate, pixel_filter, AirFilterInstance)
INTERFACE(air_filter_interface_activate, PixelFilterInstance)
HANDLER(volume_shader_handler_activate, shader, VolumeShaderInstance)
HANDLER(ocean_shader_handler_activate, shader, OceanShaderInstance)
INTERFACE(ocean_shader_interface_activate, ShaderInstance)
HANDLER(ocean_displacement_handler_activate, displacement, OceanDisplacementInstance)
INTERFACE(ocean_displacement_interface_activate, DisplacementInstance)
HANDLER(levelcast_handler_activate, displacement, LevelcastInstance)
INTERFACE(levelcast_interface_activate, DisplacementInstance)
HANDLER(gamma_filter_handler_activate, image_filter, GammaFilterInstance)
INTERFACE(gamma_filter_interface_activate, ImageFilterInstance)
HANDLER(floatwise_handler_activate, item_motion, FloatwiseInstance)
INTERFACE(floatwise_interface_activate, ItemMotionInstance)

#undef HANDLER
#undef INTERFACE

namespace {

// The exporter's "LayoutGeneric" entry under the guard: a fault is shown
// and the host told the activation could not run.
int guarded_scene_export_activate(int32_t version, HostGlobalFunc global, void *local, void *data) {
  // The lambda writes its answer here by reference. The value is returned only when the guard
  // reports 0, that is, after the call ran to its end.
  int result = HOST_AFUNC_BAD_LOCAL;
  const uint32_t code =
      run_guarded_call([&] { result = scene_export_activate(version, global, local, data); });
  if (code == 0) return result;
  // A C++ exception ends in the same result code but without the crash message.
  if (code != kCppExceptionCode) show_crash_message(code);
  return HOST_AFUNC_BAD_LOCAL;
}

}  // namespace

// The handler and interface of one plug-in carry the same name and differ in class. The array is
// const, so it has external linkage only through the extern declaration in the included header;
// the descriptor needs that to link. Any new record goes before the one of nulls, which marks the
// end.
const HostServerRecord halcyra_servers[] = {
    {HOST_CLASS_PIXEL_FILTER_HANDLER, "KV_HalcyraCloud", cloud_filter_handler_activate},
    {HOST_CLASS_PIXEL_FILTER_INTERFACE, "KV_HalcyraCloud", cloud_filter_interface_activate},
    {HOST_CLASS_PIXEL_FILTER_HANDLER, "KV_HalcyraAir", air_filter_handler_activate},
    {HOST_CLASS_PIXEL_FILTER_INTERFACE, "KV_HalcyraAir", air_filter_interface_activate},
    {HOST_CLASS_SHADER_HANDLER, "KV_HalcyraVolumeShader", volume_shader_handler_activate},
    {HOST_CLASS_SHADER_HANDLER, "KV_HalcyraOceanShader", ocean_shader_handler_activate},
    {HOST_CLASS_SHADER_INTERFACE, "KV_HalcyraOceanShader", ocean_shader_interface_activate},
    {HOST_CLASS_DISPLACEMENT_HANDLER, "KV_HalcyraOcean", ocean_displacement_handler_activate},
    {HOST_CLASS_DISPLACEMENT_INTERFACE, "KV_HalcyraOcean", ocean_displacement_interface_activate},
    {HOST_CLASS_DISPLACEMENT_HANDLER, "KV_Levelcast", levelcast_handler_activate},
    {HOST_CLASS_DISPLACEMENT_INTERFACE, "KV_Levelcast", levelcast_interface_activate},
    {HOST_CLASS_IMAGE_FILTER_HANDLER, "KV_HalcyraGamma", gamma_filter_handler_activate},
    {HOST_CLASS_IMAGE_FILTER_INTERFACE, "KV_HalcyraGamma", gamma_filter_interface_activate},
    {HOST_CLASS_ITEM_MOTION_HANDLER, "KV_HalcyraFloatwise", floatwise_handler_activate},
    {HOST_CLASS_ITEM_MOTION_INTERFACE, "KV_HalcyraFloatwise", floatwise_interface_activate},
    {HOST_CLASS_LAYOUT_GENERIC, "KV_HalcyraExport", guarded_scene_export_activate},
    {nullptr, nullptr, nullptr},
};

#include "module/servers.h"

#include "foundation/crash_guard.h"
#include "foundation/server_adapters.h"
#include "plugins/server_factories.h"
#include "sdk/host_handlers.h"

namespace {

struct CloudFilterServer {
  using Base = PixelFilterInstance;
  static Base *make(HostItemID) { return make_cloud_filter_instance(); }
};
struct AirFilterServer {
  using Base = PixelFilterInstance;
  static Base *make(HostItemID) { return make_air_filter_instance(); }
};
struct VolumeShaderServer {
  using Base = ShaderInstance;
  static Base *make(HostItemID) { return make_volume_shader_instance(); }
};
struct OceanShaderServer {
  using Base = ShaderInstance;
  static Base *make(HostItemID) { return make_ocean_shader_instance(); }
};
struct OceanDisplacementServer {
  using Base = DisplacementInstance;
  static Base *make(HostItemID item) { return make_ocean_displacement_instance(item); }
};
struct LevelcastServer {
  using Base = DisplacementInstance;
  static Base *make(HostItemID item) { return make_levelcast_instance(item); }
};
struct GammaFilterServer {
  using Base = ImageFilterInstance;
  static Base *make(HostItemID) { return make_gamma_filter_instance(); }
};
struct FloatwiseServer {
  using Base = ItemMotionInstance;
  static Base *make(HostItemID item) { return make_floatwise_instance(item); }
};

}  // namespace

#define HANDLER(name, kind, Server)                                           \
  int name(int32_t version, HostGlobalFunc global, void *local, void *data) { \
    return kind##_handler_activate<Server>(version, global, local, data);     \
  }
#define INTERFACE(name, Base)                                                 \
  int name(int32_t version, HostGlobalFunc global, void *local, void *data) { \
    return interface_activate<Base>(version, global, local, data);            \
  }

HANDLER(cloud_filter_handler_activate, pixel_filter, CloudFilterServer)
INTERFACE(cloud_filter_interface_activate, PixelFilterInstance)
HANDLER(air_filter_handler_activate, pixel_filter, AirFilterServer)
INTERFACE(air_filter_interface_activate, PixelFilterInstance)
HANDLER(volume_shader_handler_activate, shader, VolumeShaderServer)
HANDLER(ocean_shader_handler_activate, shader, OceanShaderServer)
INTERFACE(ocean_shader_interface_activate, ShaderInstance)
HANDLER(ocean_displacement_handler_activate, displacement, OceanDisplacementServer)
INTERFACE(ocean_displacement_interface_activate, DisplacementInstance)
HANDLER(levelcast_handler_activate, displacement, LevelcastServer)
INTERFACE(levelcast_interface_activate, DisplacementInstance)
HANDLER(gamma_filter_handler_activate, image_filter, GammaFilterServer)
INTERFACE(gamma_filter_interface_activate, ImageFilterInstance)
HANDLER(floatwise_handler_activate, item_motion, FloatwiseServer)
INTERFACE(floatwise_interface_activate, ItemMotionInstance)

#undef HANDLER
#undef INTERFACE

namespace {

// The exporter's "LayoutGeneric" entry under the guard: a fault is shown
// and the host told the activation could not run.
int guarded_scene_export_activate(int32_t version, HostGlobalFunc global, void *local, void *data) {
  int result = HOST_AFUNC_BAD_LOCAL;
  const uint32_t code =
      run_guarded_call([&] { result = scene_export_activate(version, global, local, data); });
  if (code == 0) return result;
  if (code != kCppExceptionCode) show_crash_message(code);
  return HOST_AFUNC_BAD_LOCAL;
}

}  // namespace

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

// What the exporter reads of the other plug-ins, from their registries.
#include "engine/numeric_constants.h"
#include "plugins/air/air_filter.h"
#include "plugins/cloud/cloud_filter.h"
#include "plugins/cloud/cloud_layer.h"
#include "plugins/export/scene_export.h"
#include "plugins/gamma/gamma_filter.h"
#include "plugins/ocean/ocean_displacement.h"
#include "plugins/ocean_shader/ocean_shader.h"

namespace {

// Flattens one layer's grid, optics and parent item into the plain record that write_cloud_object
// prints. The three-element loop matches the three bands written to the cloud's file.
CloudExport cloud_export(const CloudLayer &layer) {
  CloudExport c;
  const osmira::CloudOpticsParams &o = layer.optics_params;
  c.name = layer.name;
  c.parent = layer.parent;
  c.nx = layer.density_dims.nx;
  c.ny = layer.density_dims.ny;
  c.nz = layer.density_dims.nz;
  c.lx = layer.density_dims.lx;
  c.ly = layer.density_dims.ly;
  c.lz = layer.density_dims.lz;
  for (int i = 0; i < 3; ++i) {
    c.scattering[i] = o.scattering[i];
    c.visibility[i] = o.visibility[i];
    c.self_illumination[i] = o.self_illumination[i];
  }
  c.diffusivity = o.scattering_diffusivity;
  c.rainbow_flag = o.rainbow_flag;
  c.rainbow_radius = o.rainbow_radius;
  c.rainbow_strength = o.rainbow_strength;
  c.rainbow_overlap = o.rainbow_overlap;
  c.threshold_density = o.threshold_density;
  c.integration_scale = o.integration_scale;
  c.transmission_cut = o.transmission_cut;
  c.small_scale_threshold = o.small_scale_integration_threshold;
  // The file name is optional on a layer. Without one the field stays empty, and
  // write_cloud_object tests for that.
  if (layer.lwc_file_name) c.liquid_water_file = *layer.lwc_file_name;
  return c;
}

}  // namespace

// Only the first ocean, ocean shader and gamma instance are exported, while the clouds of every
// instance are gathered. The ocean, optics and gamma entries point into live instances, so the
// result must be used while those instances exist.
ExportSources gather_export_sources() {
  ExportSources sources;
  // Air is taken once, at time 0, which agrees with the single time row written for it.
  if (current_air_instance) sources.air = current_air_instance->params_at(0.0, true);
  if (!ocean_displacement_instances.empty())
    sources.ocean = static_cast<OceanDisplacementInstance *>(ocean_displacement_instances.at(0));
  if (!ocean_shader_instances.empty())
    sources.optics = &static_cast<const OceanShaderInstance *>(ocean_shader_instances.at(0))
                          ->settings.optics_params;
  // Layers are appended instance by instance, and the cloud objects are later written in this same
  // order.
  cloud_filter_instances.each_instance([&](const CloudFilterInstance *cloud) {
    for (const std::unique_ptr<CloudLayer> &layer : cloud->layers)
      sources.clouds.push_back(cloud_export(*layer));
  });
  if (!gamma_filter_instances.empty())
    sources.gamma = static_cast<const GammaFilterInstance *>(gamma_filter_instances.at(0));
  return sources;
}

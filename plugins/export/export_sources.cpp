// What the exporter reads of the other plug-ins, from their registries.
#include "plugins/export/scene_export.h"
#include "plugins/gamma/gamma_filter.h"
#include "plugins/ocean/ocean_displacement.h"

ExportSources gather_export_sources() {
  ExportSources sources;
  if (!ocean_displacement_instances.empty())
    sources.ocean = static_cast<OceanDisplacementInstance *>(ocean_displacement_instances.at(0));
  if (!gamma_filter_instances.empty())
    sources.gamma = static_cast<const GammaFilterInstance *>(gamma_filter_instances.at(0));
  return sources;
}

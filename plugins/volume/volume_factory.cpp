/*
 * Builds a volume shader whose evaluate returns at once until init raises its recursion limit
 * above 0.
 */
#include "plugins/server_factories.h"
#include "plugins/volume/volume_shader.h"

ShaderInstance *make_volume_shader_instance() { return new VolumeShaderInstance(); }

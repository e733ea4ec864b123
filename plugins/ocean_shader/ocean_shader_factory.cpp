/*
 * Allocates an ocean shader instance and returns it as a raw pointer.
 */
#include "plugins/ocean_shader/ocean_shader.h"
#include "plugins/server_factories.h"

ShaderInstance *make_ocean_shader_instance() { return new OceanShaderInstance(); }

#include "plugins/server_factories.h"

// The instance class joins the module here.
ShaderInstance *make_ocean_shader_instance() { return nullptr; }

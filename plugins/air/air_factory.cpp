#include "plugins/server_factories.h"

// The instance class joins the module here.
PixelFilterInstance *make_air_filter_instance() { return nullptr; }

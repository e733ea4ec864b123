#include "plugins/server_factories.h"

// The instance class joins the module here.
DisplacementInstance *make_ocean_displacement_instance(HostItemID) { return nullptr; }

#include "plugins/server_factories.h"

// The instance class joins the module here.
DisplacementInstance *make_levelcast_instance(HostItemID) { return nullptr; }

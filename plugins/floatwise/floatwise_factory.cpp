#include "plugins/server_factories.h"

// The instance class joins the module here.
ItemMotionInstance *make_floatwise_instance(HostItemID) { return nullptr; }

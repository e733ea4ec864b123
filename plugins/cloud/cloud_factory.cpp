#include <new>

#include "plugins/cloud/cloud_filter.h"
#include "plugins/server_factories.h"

// The instance class joins the module here.
PixelFilterInstance *make_cloud_filter_instance() { return new CloudFilterInstance; }

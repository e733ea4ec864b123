#include "plugins/server_factories.h"

// The instance class joins the module here.
ImageFilterInstance *make_gamma_filter_instance() { return nullptr; }

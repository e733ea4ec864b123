#include "plugins/cloud/cloud_filter.h"

CloudFilterList cloud_filter_instances;

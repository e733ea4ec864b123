/*
 * Creates a gamma filter with default settings; the caller owns it.
 */
#include "plugins/gamma/gamma_filter.h"
#include "plugins/server_factories.h"

ImageFilterInstance *make_gamma_filter_instance() { return new GammaFilterInstance(); }

/*
 * Creates a Floatwise instance for an item; the caller owns it.
 */
#include "plugins/floatwise/floatwise.h"
#include "plugins/server_factories.h"

ItemMotionInstance *make_floatwise_instance(HostItemID item) { return new FloatwiseInstance(item); }

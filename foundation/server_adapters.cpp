#include "foundation/server_adapters.h"

const char kNewFailedText[] = "Not enough memory for new().";
const char kNewImageFilterFailedText[] = "Not enough memory for newImageFilter().";
const char kUnavailableInstanceText[] =
    "This Halcyra plug-in is not available in this build of the module.";
const char kOperationFailedText[] = "A Halcyra plug-in could not complete the operation.";

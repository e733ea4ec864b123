// Makes the plug-ins' options operations open their panels.
#pragma once

void install_option_panels();

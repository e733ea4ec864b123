// The host's file requester run from a panel.
#pragma once

#include <functional>

#include "foundation/host_globals.h"
#include "toolkit/control.h"

// Runs one file request for the panel, then brings the panel to the front
// again (host attribute 23), as after every request whatever its answer.
// On a choice `on_choice` runs first, before the panel comes forward.
FileAnswer request_panel_file(LWPanelID panel, const FileRequest &request, FileChoice &choice,
                              HostGlobalFunc lookup = host_global_func,
                              const std::function<void(const FileChoice &)> &on_choice = nullptr);

// The help launcher of the option panels' Help buttons.
#pragma once

#include <cstddef>

// Builds the help page's path: the host's "Content" directory (or
// "\NewTek"), "OnlineDocs", the product name and the page ("help.htm" when
// none), joined by single backslashes. Returns false when the path does not
// fit in size bytes.
bool help_page_path(const char *page, char *path, size_t size);

// Opens the help page with the system shell; when that fails, shows
// "Unable to locate help file: '<path>'." through the host's messages.
void open_help(const char *page = nullptr);

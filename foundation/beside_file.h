// Writing a file without harming the one already there: the bytes go to a
// free name beside the target, which takes the target's place as one step
// only once the write is whole. A full disk or an unwritable folder then
// leaves the old file as it was, and no cut file behind.
#pragma once

#include <cstdio>
#include <string>

// Opens a new file beside the target ("TARGET.N.partial", the first N no
// file has) for writing as text, and names it in *beside. None when no free
// name can be made or opened.
std::FILE *open_beside(const std::string &target, std::string *beside);

// Puts the finished file in the target's place (an old target replaced);
// false when that fails, both files left as they were.
bool take_place(const std::string &finished, const std::string &target);

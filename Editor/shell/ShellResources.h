#pragma once

#include <cstdint>
#include <string>

// The program's pictures by resource id (cursors, icon, splash), image files in
// the folder "Resources" beside the program. A file belongs to an id when its
// name, without the extension, is the id or ends in "-<id>" or "_<id>".
std::string GetResourceFolder();
// For tests and tools; an empty folder brings back the one beside the program.
void SetResourceFolder(const std::string& folder);
// The image of an id; empty when there is none.
std::string FindResourceImage(std::int32_t id);

#pragma once

#include <iosfwd>
#include <string>

// Checks a script for what the editor's code relies on beyond what the framework
// reports while it builds: the values the domain binds with their types and
// ranges, no 0 among the numbers the editors divide by, the editors' margins,
// the state counts their bitmaps must have, the controls and panels the editor
// expects, and text writers naming the fonts the set-up installs. With a resource
// folder it also checks that every resource id the program registers has its
// file. One line per problem goes to `report`; the result is the problem count.
int CheckScript(const std::string& scriptPath, const std::string& resourceFolder, std::ostream& report);

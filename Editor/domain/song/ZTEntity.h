#pragma once

#include <string>
#include <string_view>

// Base of patterns, arrangements and drum kits: a name and whether the entity
// was edited since it was loaded or written.
class AZTEntity {
public:
    virtual ~AZTEntity() = default;
    // A name of blanks (or of the NULs a device file pads with) shows nothing on
    // the device: it is no name.
    virtual bool HasName() const { return name.find_first_not_of(std::string_view(" \0", 2)) != std::string::npos; }

    std::string name;
    bool modified = false;
};

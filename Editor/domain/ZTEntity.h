#pragma once

#include <string>

// Base of patterns, arrangements and drum kits: a name and whether the entity
// was edited since it was loaded or written.
class AZTEntity {
public:
    virtual ~AZTEntity() = default;
    virtual bool HasName() const { return !name.empty(); }

    std::string name;
    bool modified = false;
};

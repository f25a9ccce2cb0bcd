#pragma once

namespace GT {

// Implemented by classes that have a null object standing in for "none".
class INullable {
public:
    virtual ~INullable() = default;
    virtual bool IsNull() const = 0;
};

}  // namespace GT

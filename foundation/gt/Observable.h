#pragma once

namespace GT {

// Marks objects that others observe; it carries no operations of its own.
class IObservable {
public:
    virtual ~IObservable() = default;
};

}  // namespace GT

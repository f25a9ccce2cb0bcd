#pragma once

#include <boost/mpl/empty_base.hpp>

namespace GT {

// Iterator that delivers elements: HasNext says whether Next can give one more.
template <class T, class Base = boost::mpl::empty_base>
class IIterator : public Base {
public:
    virtual ~IIterator() = default;
    virtual bool HasNext() const = 0;
    virtual T Next() = 0;
};

// Root of the sample iterators: a position that can be moved on; what the
// current element is comes from the typed interfaces below.
class IIteratorBase {
public:
    virtual ~IIteratorBase() = default;
    virtual bool HasNext() const = 0;
    virtual void Next() = 0;
};

// Reads the element at the current position without moving.
template <class T, class Base = IIteratorBase>
class IInputIterator : public Base {
public:
    virtual T Get() const = 0;
};

// Stores an element at the current position without moving. Argument is the
// parameter type, e.g. `const short&`.
template <class Argument, class Base = IIteratorBase>
class IOutputIterator : public Base {
public:
    virtual void Put(Argument value) = 0;
};

}  // namespace GT

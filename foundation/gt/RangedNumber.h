#pragma once

#include <memory>
#include <string>

#include "foundation/gt/Iterator.h"

namespace GT {

class IValueDescription {
public:
    virtual ~IValueDescription() = default;
};

// What a ranged number's type knows about its values: the range, whether the
// values are an enumeration, a walk over them and their names.
template <class T>
class IRangedNumberDescription : public IValueDescription {
public:
    virtual T GetMinimum() const = 0;
    virtual T GetMaximum() const = 0;
    virtual bool IsEnumeration() const = 0;

    // Types whose values cannot be listed answer null.
    virtual std::unique_ptr<IIterator<T>> CreateIterator() const { return nullptr; }

    virtual std::string GetName(T value) const = 0;
};

// A number that is valid only inside the range its type describes.
template <class T>
class IRangedNumber {
public:
    // Thrown when a value outside the type's range is asked for. It carries the
    // valid range, not the offending value, so that callers can report it.
    class CError {
    public:
        CError(T minimum, T maximum) : m_minimum(minimum), m_maximum(maximum) {}
        T GetMinimum() const { return m_minimum; }
        T GetMaximum() const { return m_maximum; }

    private:
        T m_minimum;
        T m_maximum;
    };

    virtual ~IRangedNumber() = default;

    // A new object of the same type holding value; throws CError when the type
    // does not accept it.
    virtual std::unique_ptr<IRangedNumber> Clone(T value) const = 0;

    // Takes other's value when other is of the same type; otherwise nothing changes.
    virtual void Assign(const IRangedNumber& other) = 0;

    virtual T GetValue() const = 0;

    virtual std::string ToString() const { return GetDescription().GetName(GetValue()); }

    virtual const IRangedNumberDescription<T>& GetDescription() const = 0;

    virtual bool IsValid(T value) const = 0;

    // Values are compared, not types: two enumerations of different types that
    // hold the same number are equal.
    bool Equals(const IRangedNumber& other) const { return this == &other || GetValue() == other.GetValue(); }

    friend bool operator==(const IRangedNumber& a, const IRangedNumber& b) { return a.Equals(b); }

protected:
    IRangedNumber() = default;
    IRangedNumber(const IRangedNumber&) = default;
    IRangedNumber& operator=(const IRangedNumber&) = default;
};

}  // namespace GT

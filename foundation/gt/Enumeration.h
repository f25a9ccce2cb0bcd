#pragma once

#include <memory>
#include <string>

#include "foundation/gt/RangedNumber.h"
#include "foundation/gt/StringTable.h"

namespace GT {

template <class T>
class IEnumeration : public IRangedNumber<T> {
public:
    using IRangedNumber<T>::Clone;

    // A new object of the same type built from a name; throws CError for a
    // name the type does not know.
    virtual std::unique_ptr<IEnumeration> Clone(const std::string& name) const = 0;
};

// Describes an enumeration through its name table (not owned). The range runs
// from the first row's number to the last real row's number.
class CEnumerationDescription : public IRangedNumberDescription<int> {
public:
    // Walks the numbers of the table's rows in table order; never the sentinel.
    class CIterator : public IIterator<int> {
    public:
        explicit CIterator(const CStringTable* table) : m_table(table) {}
        bool HasNext() const override;
        int Next() override;

    private:
        const CStringTable* m_table;
        std::size_t m_index = 0;
    };

    explicit CEnumerationDescription(const CStringTable* table) : m_table(table) {}

    int GetMinimum() const override;
    int GetMaximum() const override;
    bool IsEnumeration() const override { return true; }
    std::unique_ptr<IIterator<int>> CreateIterator() const override;
    std::string GetName(int value) const override;

private:
    const CStringTable* m_table;
};

// The template every named enumeration is made from. T derives from
// CEnumeration<T> and provides its one name table:
//
//     class CLoopMode : public GT::CEnumeration<CLoopMode> {
//     public:
//         using CEnumeration::CEnumeration;
//         static const GT::CStringTable& GetStringTable();  // function-local static
//     };
//
// Keeping the table in a function-local static means it exists before the first
// value is built, whichever translation unit builds it.
template <class T>
class CEnumeration : public IEnumeration<int> {
public:
    using CError = IRangedNumber<int>::CError;

    CEnumeration() : m_value(Description().GetMinimum()) {}

    explicit CEnumeration(int value) : m_value(value) { Validate(); }

    explicit CEnumeration(const std::string& name) : m_value(T::GetStringTable().GetFirst(name)) { Validate(); }

    CEnumeration(const CEnumeration&) = default;
    CEnumeration& operator=(const CEnumeration&) = default;

    std::unique_ptr<IRangedNumber<int>> Clone(int value) const override {
        return std::make_unique<CEnumeration>(value);
    }

    std::unique_ptr<IEnumeration<int>> Clone(const std::string& name) const override {
        return std::make_unique<CEnumeration>(name);
    }

    void Assign(const IRangedNumber<int>& other) override {
        const auto* same = dynamic_cast<const CEnumeration*>(&other);
        if (same != nullptr && same != this) {
            m_value = same->m_value;
        }
    }

    int GetValue() const override { return m_value; }

    const IRangedNumberDescription<int>& GetDescription() const override { return Description(); }

    bool IsValid(int value) const override { return !T::GetStringTable().GetSecond(value).empty(); }

private:
    static const CEnumerationDescription& Description() {
        static const CEnumerationDescription description(&T::GetStringTable());
        return description;
    }

    void Validate() const {
        if (!IsValid(m_value)) {
            const CEnumerationDescription& description = Description();
            throw CError(description.GetMinimum(), description.GetMaximum());
        }
    }

    int m_value;
};

}  // namespace GT

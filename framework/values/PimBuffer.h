#pragma once

#include "framework/values/PimAddress.h"
#include "framework/values/PimValueDefinition.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CPimStruct;
class CPimTextOut;
class CPimValue;

using CPimNumbers = std::vector<std::int32_t>;
// Values by identity: the change list, handler lists, touched values.
using CPimValueList = std::vector<CPimValue*>;

// A node of the value tree: a struct or a value, with a name and an address range
// relative to its parent struct (absolute for a root).
class CPimBuffer {
public:
    virtual ~CPimBuffer() = default;

    virtual const std::string& GetName() const = 0;
    virtual const CPimAddressRange& GetAddressRange() const = 0;
    virtual CPimStruct* GetParentStruct() const = 0;
    // Binds the buffer into the tree below `parent`; false, with a line on the error
    // output, when it does not fit in its parent.
    virtual bool Attach(CPimStruct* parent) = 0;
    // "full.name, address=BEGIN END, " with absolute eight-digit hexadecimal numbers.
    virtual void Dump(CPimTextOut& out) const;
    // The full name on a line of its own.
    virtual void DumpTree(CPimTextOut& out) const;

    CPimBuffer* GetParent() const;
    // The dotted name from the root down, brackets of repeated structs included.
    std::string GetFullName() const;
    // The topmost ancestor, or the buffer itself when it has no parent.
    const CPimBuffer& GetRoot() const;
    CPimBuffer& GetRoot();
    // Own begin plus the begins of all ancestors; the size stays.
    CPimAddressRange GetAbsoluteRange() const;
    // True when this buffer is a strict ancestor of `other`.
    bool IsAncestorOf(const CPimBuffer& other) const;

protected:
    CPimBuffer() = default;
    CPimBuffer(const CPimBuffer&) = default;
    CPimBuffer& operator=(const CPimBuffer&) = default;
};

// A typed view on some bytes of a leaf struct. Values are small and copyable:
// copies read and write the same bytes and share the definition. A value is valid
// while its leaf exists and has not been attached again.
class CPimValue : public CPimBuffer {
public:
    CPimValue() = default;
    explicit CPimValue(const CPimValueDefinition* definition) : m_definition(definition) {}
    CPimValue(const CPimValue&) = default;
    CPimValue& operator=(const CPimValue&) = default;

    const std::string& GetName() const override;
    const CPimAddressRange& GetAddressRange() const override;
    CPimStruct* GetParentStruct() const override { return m_parent; }
    // Binds the value to its parent's bytes at its range begin.
    bool Attach(CPimStruct* parent) override;
    // Adds type, limits, default and current content.
    void Dump(CPimTextOut& out) const override;
    void DumpTree(CPimTextOut& out) const override;

    virtual const CPimValueDefinition& GetDefinition() const;
    // 0 integer, 1 string, 2 data.
    virtual int GetKind() const;
    // Packs without a range check: bits beyond the type's width are lost.
    virtual void SetInteger(std::int32_t number);
    // Clamps into the definition's limits first, whichever of the two is smaller
    // being the lower bound.
    virtual void SetIntegerClamped(std::int32_t number);
    virtual std::int32_t GetInteger() const;
    virtual void SetIndex(std::int32_t index);
    virtual void SetIndexClamped(std::int32_t index);
    virtual std::int32_t GetIndex() const;
    // Copies the text's bytes from the first byte on, never more than the value's
    // size; bytes after a shorter text keep their content.
    virtual void SetString(std::string_view text);
    // Cuts or pads the text (with the character whose code is the minimum) to the
    // value's size, clamps every character into the limits, then SetString.
    virtual void SetText(std::string_view text);
    // What SetText would store, for writers that go through the change road.
    std::string FitText(std::string_view text) const;
    // All of the value's bytes, zero bytes included.
    virtual std::string GetString() const;
    // Number sequences belong to value classes of their own; a plain value ignores them.
    virtual void SetData(const CPimNumbers& numbers);
    virtual CPimNumbers GetData() const;
    // One data message with the absolute begin and the value's bytes, through the
    // root's MIDI output; false when the root has none.
    virtual bool SendDt1() const;
    // Integer: the default number; string: the default text padded; data: one number.
    virtual void SetDefault();

    void SetDefinition(const CPimValueDefinition* definition) { m_definition = definition; }
    std::int32_t GetDefault() const { return GetDefinition().GetDefault(); }
    const std::string& GetDefaultText() const { return GetDefinition().GetDefaultText(); }
    std::int32_t GetSize() const { return GetDefinition().GetAddressRange().GetSize(); }
    // Null until attached.
    std::uint8_t* GetBytes() const { return m_bytes; }

private:
    CPimStruct* m_parent = nullptr;
    std::uint8_t* m_bytes = nullptr;
    const CPimValueDefinition* m_definition = nullptr;
};

// True when `path` is `name` (rest empty) or `name` + "." + at least one character
// (rest = what follows the "."). Byte for byte.
bool PimMatchNamePrefix(std::string_view path, std::string_view name, std::string_view& rest);

#pragma once

#include "framework/values/PimBuffer.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

class IPimMidiOut;

// Name and range shared by the copies of a struct; pooled by the buffer manager.
class CPimStructDefinition {
public:
    const std::string& GetName() const { return m_name; }
    const CPimAddressRange& GetAddressRange() const { return m_range; }
    void SetName(std::string name) { m_name = std::move(name); }
    void SetAddressRange(const CPimAddressRange& range) { m_range = range; }

    friend bool operator<(const CPimStructDefinition& a, const CPimStructDefinition& b) {
        return std::make_tuple(std::string_view(a.m_name), a.m_range.GetBegin(), a.m_range.GetEnd()) <
               std::make_tuple(std::string_view(b.m_name), b.m_range.GetBegin(), b.m_range.GetEnd());
    }

private:
    std::string m_name;
    CPimAddressRange m_range;
};

using CPimStructList = std::vector<std::unique_ptr<CPimStruct>>;
using CPimValues = std::vector<CPimValue>;
using CPimBytes = std::vector<std::uint8_t>;

// A struct of the value tree: a root, an inner node with child structs, or a leaf
// that holds the bytes of its range and the values laid over them.
class CPimStruct : public CPimBuffer {
public:
    enum EKind { kRoot = 0, kNode = 1, kLeaf = 2, kMidi = 3 };

    CPimStruct() = default;
    CPimStruct& operator=(const CPimStruct&) = delete;

    const std::string& GetName() const override;
    const CPimAddressRange& GetAddressRange() const override;
    // Adds the child structs, or the data bytes and the values.
    void Dump(CPimTextOut& out) const override;
    // The outline; repeated structs after the first show only their name.
    void DumpTree(CPimTextOut& out) const override;

    virtual int GetKind() const = 0;
    // Roots and nodes have child structs; leaves have values and data.
    virtual const CPimStructList* GetChildStructs() const { return nullptr; }
    virtual CPimStructList* GetChildStructs() { return nullptr; }
    virtual const CPimValues* GetChildValues() const { return nullptr; }
    virtual CPimValues* GetChildValues() { return nullptr; }
    virtual const CPimBytes* GetData() const { return nullptr; }
    virtual CPimBytes* GetData() { return nullptr; }
    // Stores the part of `bytes` (covering `range`, relative to this struct's parent)
    // that falls in this struct; leaves list the values it touches. False when
    // nothing falls inside.
    virtual bool StoreData(const CPimAddressRange& range, const std::uint8_t* bytes, CPimValueList& touched) = 0;
    virtual bool FindValue(std::string_view path, CPimValue*& value) = 0;
    virtual bool FindStruct(std::string_view path, CPimStruct*& found) = 0;
    virtual bool SendDt1() const = 0;
    // A deep copy: children cloned, leaves with their own data and value copies.
    virtual std::unique_ptr<CPimStruct> Clone() const = 0;

    const CPimStructDefinition& GetDefinition() const;
    void SetDefinition(const CPimStructDefinition* definition) { m_definition = definition; }

    // Every value below to its default: children first, then own values.
    void SetDefaults();
    // Own data bytes, then each child's; false when the stream fails.
    bool WriteData(std::ostream& stream) const;
    // Through the buffer manager, so that its handlers see the read.
    bool ReadData(std::istream& stream);
    // 1 for a struct without child list, else the sum over the children.
    std::int32_t CountLeaves() const;

protected:
    CPimStruct(const CPimStruct&) = default;
    // Checks that this struct's range fits in `parent` and reports it when not.
    bool FitsInParent(const CPimStruct& parent) const;
    // The part of `range` inside this struct, relative to this struct, and where its
    // bytes start in `bytes`.
    bool Clip(const CPimAddressRange& range, const std::uint8_t*& bytes, CPimAddressRange& part) const;

private:
    const CPimStructDefinition* m_definition = nullptr;
};

// Common part of roots and nodes: an ordered list of owned child structs.
class CPimBranchStruct : public CPimStruct {
public:
    const CPimStructList* GetChildStructs() const override { return &m_children; }
    CPimStructList* GetChildStructs() override { return &m_children; }
    bool StoreData(const CPimAddressRange& range, const std::uint8_t* bytes, CPimValueList& touched) override;
    bool FindValue(std::string_view path, CPimValue*& value) override;
    bool FindStruct(std::string_view path, CPimStruct*& found) override;
    bool SendDt1() const override;

protected:
    CPimBranchStruct() = default;
    CPimBranchStruct(const CPimBranchStruct& other);
    bool AttachChildren();

private:
    CPimStructList m_children;
};

// What a MIDI input and the data file need of the top of a tree.
class IPimRootStruct {
public:
    virtual void SetMidiOut(IPimMidiOut* out) { (void)out; }
    virtual IPimMidiOut* GetMidiOut() const { return nullptr; }
    // Stores a received data message (its address bytes and data) where it falls in
    // the tree and refreshes the touched values; false when nothing was stored.
    virtual bool StoreReceivedData(const CPimBytes& addressBytes, const CPimBytes& data) {
        (void)addressBytes;
        (void)data;
        return true;
    }

protected:
    ~IPimRootStruct() = default;
};

// The top of a tree; its range is absolute.
class CPimRootStruct : public CPimBranchStruct, public IPimRootStruct {
public:
    CPimRootStruct() = default;

    CPimStruct* GetParentStruct() const override { return nullptr; }
    // Attaches the children with this root as their parent; the argument is ignored.
    bool Attach(CPimStruct* parent) override;
    int GetKind() const override { return kRoot; }
    std::unique_ptr<CPimStruct> Clone() const override;

    void SetMidiOut(IPimMidiOut* out) override { m_midiOut = out; }
    IPimMidiOut* GetMidiOut() const override { return m_midiOut; }
    bool StoreReceivedData(const CPimBytes& addressBytes, const CPimBytes& data) override;

    void SetModified(bool modified) { m_modified = modified; }
    bool IsModified() const { return m_modified; }

protected:
    CPimRootStruct(const CPimRootStruct&) = default;

private:
    IPimMidiOut* m_midiOut = nullptr;
    bool m_modified = false;
};

// An inner struct with child structs.
class CPimNodeStruct : public CPimBranchStruct {
public:
    CPimNodeStruct() = default;

    CPimStruct* GetParentStruct() const override { return m_parent; }
    bool Attach(CPimStruct* parent) override;
    int GetKind() const override { return kNode; }
    std::unique_ptr<CPimStruct> Clone() const override;

private:
    CPimNodeStruct(const CPimNodeStruct&) = default;

    CPimStruct* m_parent = nullptr;
};

// A struct that holds the bytes of its range and the values laid over them.
class CPimLeafStruct : public CPimStruct {
public:
    CPimLeafStruct() = default;

    CPimStruct* GetParentStruct() const override { return m_parent; }
    // Sizes the data (zero-filled) and binds the values to it.
    bool Attach(CPimStruct* parent) override;
    int GetKind() const override { return kLeaf; }
    const CPimValues* GetChildValues() const override { return &m_values; }
    CPimValues* GetChildValues() override { return &m_values; }
    const CPimBytes* GetData() const override { return &m_data; }
    CPimBytes* GetData() override { return &m_data; }
    bool StoreData(const CPimAddressRange& range, const std::uint8_t* bytes, CPimValueList& touched) override;
    bool FindValue(std::string_view path, CPimValue*& value) override;
    bool FindStruct(std::string_view path, CPimStruct*& found) override;
    bool SendDt1() const override;
    std::unique_ptr<CPimStruct> Clone() const override;

private:
    CPimLeafStruct(const CPimLeafStruct&) = default;

    CPimValues m_values;
    CPimBytes m_data;
    CPimStruct* m_parent = nullptr;
};

// A new empty struct: 0 root, 1 node, 2 leaf, 3 MIDI struct; null for any other kind.
std::unique_ptr<CPimStruct> PimCreateStruct(int kind);

// Reads a struct's own "name", "address" and "size" tags (removing them) into a
// pooled definition. The begin defaults to `runningAddress`, the size to `extent`.
bool PimReadStructDefinition(CPimStruct& structure, CPimTags& tags, std::int32_t runningAddress,
                             std::int32_t extent);

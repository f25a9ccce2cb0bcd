/*
 * Implements the struct tree, in which branches own child structs and leaves own bytes and the
 * values over them. A struct gets its definition first and is then attached from the top down,
 * which checks ranges and sizes the leaf data; bytes can be stored only after that. Received data
 * enters at the root, is clipped and made relative at each level, and ends in the leaves, which
 * copy their part and list the values it touches. The root then hands that list to the buffer
 * manager for one refresh. Name lookups and sending walk the same tree.
 */
#include "framework/values/PimStruct.h"

#include "framework/values/PimBufferManager.h"
#include "framework/values/PimMidiOut.h"
#include "framework/values/PimMidiLayer.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>
#include <cstring>

namespace {

// Stands in for structs without a definition, so that name and range can be returned by reference
// at any time.
const CPimStructDefinition& EmptyStructDefinition() {
    static const CPimStructDefinition definition;
    return definition;
}

// `format` must hold exactly one %s. The message is dropped when no error output is set.
void WriteError(const char* format, const std::string& text) {
    if (CPimTextOut* out = CPimBufferManager::GetErrorOutput()) {
        out->WriteFormat(format, text.c_str());
    }
}

// "Part[0]" and "Part" are not repeats, while "Part[1]" and "Part[10]" are.
bool IsRepeatedAfterFirst(const std::string& name) {
    return !name.empty() && name.back() == ']' && !name.ends_with("[0]");
}

} // namespace

// ---- CPimStruct ----

const CPimStructDefinition& CPimStruct::GetDefinition() const {
    return m_definition ? *m_definition : EmptyStructDefinition();
}

const std::string& CPimStruct::GetName() const { return GetDefinition().GetName(); }

const CPimAddressRange& CPimStruct::GetAddressRange() const { return GetDefinition().GetAddressRange(); }

// A struct's range is relative to the start of its parent, so its end is compared with the
// parent's size and not with the parent's end. In a parent of 256 bytes, 240 to 256 fits and 240
// to 257 does not. An end below the begin, as an overflowing size produces, is refused too.
bool CPimStruct::FitsInParent(const CPimStruct& parent) const {
    const CPimAddressRange& range = GetAddressRange();
    // Ranges read from the script never start below 0; the check keeps every struct
    // inside its parent's bytes whatever built it.
    if (range.GetBegin() < 0 || range.GetEnd() < range.GetBegin() ||
        parent.GetAddressRange().GetSize() < range.GetEnd()) {
        WriteError("Struct %s address range exceeds parent struct's one.\n", GetFullName());
        return false;
    }
    return true;
}

// Example: for `range` 10 to 20 and an own range of 14 to 30, the overlap is 14 to 20, so `bytes`
// moves on by 4 and `part` becomes 0 to 6.
bool CPimStruct::Clip(const CPimAddressRange& range, const std::uint8_t*& bytes, CPimAddressRange& part) const {
    const CPimAddressRange& own = GetAddressRange();
    if (!part.Intersect(range, own)) {
        return false;
    }
    // This needs the part still in the parent's coordinates, so it must come before the next line
    // rebases it.
    bytes += part.GetBegin() - range.GetBegin();
    part.Set(part.GetBegin() - own.GetBegin(), part.GetEnd() - own.GetBegin());
    return true;
}

void CPimStruct::Dump(CPimTextOut& out) const {
    out.Indent(4);
    CPimBuffer::Dump(out);
    if (const CPimStructList* children = GetChildStructs()) {
        out.Write("\n");
        out.Write("<!--child structs-->\n");
        for (const auto& child : *children) {
            child->Dump(out);
        }
    }
    // Data is printed only for structs that have a value list.
    if (const CPimValues* values = GetChildValues()) {
        if (const CPimBytes* data = GetData()) {
            out.Write("data=");
            for (const std::uint8_t byte : *data) {
                out.WriteFormat("%02X ", static_cast<unsigned>(byte));
            }
            out.Write("\n");
        }
        out.Write("<!--child values-->\n");
        for (const CPimValue& value : *values) {
            value.Dump(out);
        }
    }
    out.Indent(-4);
}

void CPimStruct::DumpTree(CPimTextOut& out) const {
    out.Indent(4);
    CPimBuffer::DumpTree(out);
    if (const CPimStructList* children = GetChildStructs()) {
        for (const auto& child : *children) {
            if (!IsRepeatedAfterFirst(child->GetName())) {
                child->DumpTree(out);
                continue;
            }
            // Makes up for the indent that the child's own DumpTree would have added.
            out.Indent(4);
            // The qualified call bypasses the virtual override, so the child's contents are not
            // walked; the ":" below stands for them.
            child->CPimBuffer::DumpTree(out);
            out.Indent(4);
            out.Write(":\n");
            out.Indent(-4);
            out.Indent(-4);
        }
    }
    if (const CPimValues* values = GetChildValues()) {
        for (const CPimValue& value : *values) {
            value.DumpTree(out);
        }
    }
    out.Indent(-4);
}

void CPimStruct::SetDefaults() {
    if (CPimStructList* children = GetChildStructs()) {
        for (auto& child : *children) {
            child->SetDefaults();
        }
    }
    if (CPimValues* values = GetChildValues()) {
        for (CPimValue& value : *values) {
            value.SetDefault();
        }
    }
}

// Bytes go out depth first with no separators or lengths, so the layout depends on the order of
// the children and the sizes of the leaves.
bool CPimStruct::WriteData(std::ostream& stream) const {
    if (const CPimBytes* data = GetData()) {
        stream.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
        if (!stream) {
            return false;
        }
    }
    if (const CPimStructList* children = GetChildStructs()) {
        for (const auto& child : *children) {
            if (!child->WriteData(stream)) {
                return false;
            }
        }
    }
    return true;
}

bool CPimStruct::ReadData(std::istream& stream) {
    CPimBufferManager* manager = CPimBufferManager::GetInstance();
    // Without a buffer manager nothing is read and the result is false.
    return manager && manager->ReadStruct(*this, stream);
}

std::int32_t CPimStruct::CountLeaves() const {
    const CPimStructList* children = GetChildStructs();
    // A null list means a leaf and counts 1, whereas a branch with an empty list counts 0. A root
    // holding one leaf and a node of three leaves gives 4.
    if (!children) {
        return 1;
    }
    std::int32_t count = 0;
    for (const auto& child : *children) {
        count += child->CountLeaves();
    }
    return count;
}

// ---- CPimBranchStruct ----

CPimBranchStruct::CPimBranchStruct(const CPimBranchStruct& other) : CPimStruct(other) {
    // Cloning through the virtual call keeps each child's concrete type. Cloned nodes and leaves
    // still carry the original's parent pointer, so the copy must be attached before its links are
    // used.
    m_children.reserve(other.m_children.size());
    for (const auto& child : other.m_children) {
        m_children.push_back(child->Clone());
    }
}

// Stops at the first child that fails, leaving the later ones unattached.
bool CPimBranchStruct::AttachChildren() {
    for (auto& child : m_children) {
        if (!child->Attach(this)) {
            return false;
        }
    }
    return true;
}

bool CPimBranchStruct::StoreData(const CPimAddressRange& range, const std::uint8_t* bytes, CPimValueList& touched) {
    CPimAddressRange part;
    // From here on `part` is relative to this struct, which is the form the children expect, and
    // `bytes` points at its first byte.
    if (!Clip(range, bytes, part)) {
        return false;
    }
    bool stored = false;
    for (auto& child : m_children) {
        // The call stands left of the || so that it runs for every child. The other way round,
        // data spanning two children would stop after the first.
        stored = child->StoreData(part, bytes, touched) || stored;
    }
    return stored;
}

bool CPimBranchStruct::FindValue(std::string_view path, CPimValue*& value) {
    std::string_view rest;
    // Takes this struct's own name off the path; the children see only the rest. The first child
    // that finds the value wins, and `value` is left alone when none does.
    if (!PimMatchNamePrefix(path, GetName(), rest)) {
        return false;
    }
    for (auto& child : m_children) {
        if (child->FindValue(rest, value)) {
            return true;
        }
    }
    return false;
}

bool CPimBranchStruct::FindStruct(std::string_view path, CPimStruct*& found) {
    std::string_view rest;
    if (!PimMatchNamePrefix(path, GetName(), rest)) {
        return false;
    }
    // Nothing left after the own name means the path ends at this struct.
    if (rest.empty()) {
        found = this;
        return true;
    }
    for (auto& child : m_children) {
        if (child->FindStruct(rest, found)) {
            return true;
        }
    }
    return false;
}

// The children's results are ignored, so true does not mean that an output was present.
bool CPimBranchStruct::SendDt1() const {
    for (const auto& child : m_children) {
        child->SendDt1();
    }
    return true;
}

// ---- CPimRootStruct ----

bool CPimRootStruct::Attach(CPimStruct* parent) {
    (void)parent;
    // A root has no parent to fit into, so its own range is not checked.
    return AttachChildren();
}

// The copy constructor is protected, which std::make_unique could not reach. The copy also takes
// over the MIDI output pointer and the modified flag.
std::unique_ptr<CPimStruct> CPimRootStruct::Clone() const { return std::unique_ptr<CPimStruct>(new CPimRootStruct(*this)); }

bool CPimRootStruct::StoreReceivedData(const CPimBytes& addressBytes, const CPimBytes& data) {
    CPimAddress address;
    address.SetFromBytes(addressBytes);
    // The address is absolute, like the root's range. An end that wraps past the largest integer
    // falls below the begin and is refused before anything is stored.
    const CPimAddressRange range(address.Get(), PimWrapAdd(address.Get(), static_cast<std::int32_t>(data.size())));
    CPimValueList touched;
    if (range.GetEnd() < range.GetBegin() || !StoreData(range, data.data(), touched)) {
        return false;
    }
    CPimBufferManager* manager = CPimBufferManager::GetInstance();
    // Refreshing waits until all bytes are in place, so a value is not refreshed from a
    // half-stored message. The bytes stay stored even if the refresh returns false.
    return manager ? manager->Refresh(touched) : true;
}

// ---- CPimNodeStruct ----

bool CPimNodeStruct::Attach(CPimStruct* parent) {
    m_parent = parent;
    // The order matters: the null check guards the dereference, and the children are attached only
    // once this struct is known to fit.
    return parent && FitsInParent(*parent) && AttachChildren();
}

std::unique_ptr<CPimStruct> CPimNodeStruct::Clone() const { return std::unique_ptr<CPimStruct>(new CPimNodeStruct(*this)); }

// ---- CPimLeafStruct ----

bool CPimLeafStruct::Attach(CPimStruct* parent) {
    m_parent = parent;
    if (!parent || !FitsInParent(*parent)) {
        return false;
    }
    // FitsInParent has ruled out a negative size, so the cast is sound. The buffer gets its full
    // size before the values bind to it. Attaching again clears the bytes, including those a clone
    // brought along.
    m_data.assign(static_cast<std::size_t>(GetAddressRange().GetSize()), 0);
    for (CPimValue& value : m_values) {
        if (!value.Attach(this)) {
            return false;
        }
    }
    return true;
}

bool CPimLeafStruct::StoreData(const CPimAddressRange& range, const std::uint8_t* bytes, CPimValueList& touched) {
    CPimAddressRange part;
    if (!Clip(range, bytes, part)) {
        return false;
    }
    // Value ranges are relative to the leaf, like `part`. A partial overlap is enough: bytes 2 to
    // 4 touch a value at 0 to 3. The pointers lead into the value list, so that list must not
    // change while they are in use.
    for (CPimValue& value : m_values) {
        if (value.GetAddressRange().Overlaps(part)) {
            touched.push_back(&value);
        }
    }
    // Clip keeps the part inside the own range, whose size the data has once attached.
    const auto end = static_cast<std::size_t>(part.GetEnd());
    // Before Attach the data is empty, so the copy is skipped for a part that has bytes, though
    // the values are still listed and the result is true.
    if (end <= m_data.size()) {
        std::memcpy(m_data.data() + part.GetBegin(), bytes, static_cast<std::size_t>(part.GetSize()));
    }
    return true;
}

bool CPimLeafStruct::FindValue(std::string_view path, CPimValue*& value) {
    std::string_view rest;
    if (!PimMatchNamePrefix(path, GetName(), rest)) {
        return false;
    }
    // The rest of the path must equal a value's name exactly. The pointer returned leads into this
    // leaf's list and holds only while the list is unchanged.
    for (CPimValue& candidate : m_values) {
        if (candidate.GetName() == rest) {
            value = &candidate;
            return true;
        }
    }
    return false;
}

bool CPimLeafStruct::FindStruct(std::string_view path, CPimStruct*& found) {
    // A leaf has no structs below it, so the whole path must be its name.
    if (path != GetName()) {
        return false;
    }
    found = this;
    return true;
}

bool CPimLeafStruct::SendDt1() const {
    // The output belongs to the root, so this yields none when the top of the tree does not
    // implement IPimRootStruct.
    const auto* root = dynamic_cast<const IPimRootStruct*>(&GetRoot());
    IPimMidiOut* out = root ? root->GetMidiOut() : nullptr;
    if (!out) {
        return false;
    }
    // Sends the whole leaf, not just changed bytes, at its absolute address.
    out->SendDt1(CPimAddress(GetAbsoluteRange().GetBegin()), m_data);
    return true;
}

std::unique_ptr<CPimStruct> CPimLeafStruct::Clone() const { return std::unique_ptr<CPimStruct>(new CPimLeafStruct(*this)); }

// ---- Creation ----

std::unique_ptr<CPimStruct> PimCreateStruct(int kind) {
    switch (kind) {
    case CPimStruct::kRoot:
        return std::make_unique<CPimRootStruct>();
    case CPimStruct::kNode:
        return std::make_unique<CPimNodeStruct>();
    case CPimStruct::kLeaf:
        return std::make_unique<CPimLeafStruct>();
    case CPimStruct::kMidi: {
        IPimMidiLayer* midi = PimGetMidiLayer();
        // Callers must expect null for this kind as long as no MIDI layer is installed.
        return midi ? midi->CreateMidiStruct() : nullptr;
    }
    default:
        return nullptr;
    }
}

bool PimReadStructDefinition(CPimStruct& structure, CPimTags& tags, std::int32_t runningAddress,
                             std::int32_t extent) {
    CPimBufferManager* manager = CPimBufferManager::GetInstance();
    if (!manager) {
        return false;
    }
    auto definition = std::make_unique<CPimStructDefinition>();
    // Names are taken in a pass of their own so that the error messages below can show the name
    // wherever its tag stands among the others.
    std::erase_if(tags, [&](CPimTag& tag) {
        if (tag.name != "name") {
            return false;
        }
        definition->SetName(std::move(tag.content));
        return true;
    });
    std::int32_t begin = runningAddress;
    std::int32_t size = extent;
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "address" || tag->name == "size") {
            const bool isAddress = tag->name == "address";
            if (!PimReadAddressText(tag->content, isAddress ? begin : size)) {
                if (CPimTextOut* out = CPimBufferManager::GetErrorOutput()) {
                    out->WriteFormat(isAddress ? "Struct address is invalid. : %s : %s\n"
                                               : "Struct size is invalid. : %s : %s\n",
                                     definition->GetName().c_str(), tag->content.c_str());
                }
                // The structure keeps its previous definition, but the tags read so far are
                // already gone from the list.
                return false;
            }
        } else {
            // Other tags stay in the list for the caller.
            ++tag;
            continue;
        }
        // erase returns the next tag, so the loop must not advance again.
        tag = tags.erase(tag);
    }
    // The end is begin plus size: begin 16 and size 8 give 16 to 24.
    definition->SetAddressRange(CPimAddressRange(begin, PimWrapAdd(begin, size)));
    // The struct keeps only a plain pointer, so the pooled definition must outlive it and its
    // clones.
    structure.SetDefinition(manager->PoolStructDefinition(std::move(definition)));
    return true;
}

// Building struct trees from the script's struct types.

#include "framework/values/PimBufferManager.h"

#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimText.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>

namespace {

// The last tag of that name, or null.
CPimTag* FindLastTag(CPimTags& tags, std::string_view name) {
    // Searched from the back, so where a tag is repeated the later one counts. The pointer refers
    // into the list itself and is good until tags are added or removed.
    const auto found = std::find_if(tags.rbegin(), tags.rend(), [&](const CPimTag& tag) { return tag.name == name; });
    return found == tags.rend() ? nullptr : &*found;
}

// The largest range end among a struct's children or values; 0 when it has none.
std::int32_t Extent(const CPimStruct& structure) {
    std::int32_t extent = 0;
    if (const CPimStructList* children = structure.GetChildStructs()) {
        for (const auto& child : *children) {
            extent = std::max(extent, child->GetAddressRange().GetEnd());
        }
    }
    if (const CPimValues* values = structure.GetChildValues()) {
        for (const CPimValue& value : *values) {
            extent = std::max(extent, value.GetAddressRange().GetEnd());
        }
    }
    return extent;
}

// Buffers and leaf data bytes of a struct: its own, or with everything below it.
void Measure(const CPimStruct& structure, bool withChildren, std::int64_t& buffers, std::int64_t& bytes) {
    // One buffer for the struct and one for each value. Bytes are added for structs that hold
    // values and not for those that hold structs, since a node's range covers bytes its leaves
    // already count. A node over two leaves with 3 values and 16 bytes each gives 1 + 2 * (1 + 3)
    // = 9 buffers and 32 bytes.
    ++buffers;
    if (const CPimValues* values = structure.GetChildValues()) {
        buffers += static_cast<std::int64_t>(values->size());
        bytes += std::max(structure.GetAddressRange().GetSize(), 0);
    }
    if (const CPimStructList* children = structure.GetChildStructs(); children && withChildren) {
        for (const auto& child : *children) {
            Measure(*child, true, buffers, bytes);
        }
    }
}

} // namespace

// Checks the new totals before storing them, so a refused struct leaves the running totals as they
// were. Reaching a limit exactly is still accepted. The struct's address range must be set by now,
// because the byte count comes from it.
bool CPimBufferManager::CountBuilt(const CPimStruct& structure, bool withChildren, const char* typeName) {
    std::int64_t buffers = 0;
    std::int64_t bytes = 0;
    Measure(structure, withChildren, buffers, bytes);
    if (m_builtBuffers + buffers > kMaxTreeBuffers || m_builtBytes + bytes > kMaxTreeBytes) {
        PimWriteErrorTo(m_errorOutput, "Struct type makes the value tree too large. : %s\n", typeName);
        return false;
    }
    m_builtBuffers += buffers;
    m_builtBytes += bytes;
    return true;
}

bool CPimBufferManager::ConvertStructDefinition(int kind, const CPimElementDefinition& element,
                                                CPimStructList& output, std::int32_t runningAddress) {
    std::vector<std::string> building;
    return ConvertStruct(kind, element, output, runningAddress, building);
}

// Works depth first on private copies of the element and its type: macros are filled in, child
// structs or values are built, then the struct's own tags are read and it joins the output,
// followed by its copies. A failure before that point adds nothing to the output; a failure in a
// copy leaves the first struct and the earlier copies there.
bool CPimBufferManager::ConvertStruct(int kind, const CPimElementDefinition& element, CPimStructList& output,
                                      std::int32_t runningAddress, std::vector<std::string>& building) {
    CPimElementDefinition instance = element;
    const CPimTypeDefinition* found = m_structTypes.Find(instance.type);
    if (!found) {
        PimWriteErrorTo(m_errorOutput, "Unable to find struct type definition. : %s\n", instance.type.c_str());
        return false;
    }
    std::unique_ptr<CPimStruct> structure = PimCreateStruct(kind);
    if (!structure) {
        return false;
    }
    // A copy, because macros, the name and the address are written into its tags below, while the
    // registered type must stay unchanged for its next instance.
    CPimTypeDefinition type = *found;
    const char* typeName = type.type.c_str();
    // The types being built around this one: a type met again would never end.
    building.push_back(type.type);
    // Pops on every return path, failures included. The stack therefore holds just the types
    // enclosing the current struct, and siblings may share a type.
    struct CPop {
        std::vector<std::string>& stack;
        ~CPop() { stack.pop_back(); }
    } pop{building};

    // Repeated structs: the type's address is a macro whose parameter the instance
    // gives several times; the second and later ones become copies.
    std::string repetitionName;
    for (const CPimTag& tag : type.tags) {
        if (tag.name == "address" && !tag.content.empty() && tag.content.front() == '$') {
            repetitionName = tag.content.substr(1);
        }
    }
    CPimTags repetitions;
    if (!repetitionName.empty()) {
        bool first = true;
        // The first tag stays behind for the macro to resolve with, and the others move out in
        // order. With the address "$pos" and three "pos" tags, one stays and two become
        // repetitions, giving three structs.
        std::erase_if(instance.tags, [&](CPimTag& tag) {
            if (tag.name != repetitionName) {
                return false;
            }
            if (first) {
                first = false;
                return false;
            }
            repetitions.push_back(std::move(tag));
            return true;
        });
    }

    if (!PimResolveMacros(instance.tags, type.tags)) {
        PimWriteErrorTo(m_errorOutput, "Unable to resolve macros. : %s\n", instance.type.c_str());
        return false;
    }
    // The copies are told apart by an index in their name, so a name tag has to exist, even an
    // empty one. It is added before any pointer into the tags is kept, as growing the list could
    // move them.
    if (!repetitions.empty() && !FindLastTag(type.tags, "name")) {
        type.tags.push_back({"name", ""});
    }
    // Read after macro resolution and kept without an index, so that each copy starts from the
    // plain name: "Osc" becomes "Osc[0]", then "Osc[1]" and "Osc[2]".
    const std::string baseName = FindLastTag(type.tags, "name") ? FindLastTag(type.tags, "name")->content : "";
    if (!repetitions.empty()) {
        FindLastTag(type.tags, "name")->content = baseName + "[0]";
    }

    for (CPimElementDefinition& child : type.nodes) {
        if (!PimResolveMacros(instance.tags, child.tags)) {
            PimWriteErrorTo(m_errorOutput, "Unable to resolve macros. : %s\n", instance.type.c_str());
            return false;
        }
        const CPimTypeDefinition* childType = m_structTypes.Find(child.type);
        if (!childType) {
            PimWriteErrorTo(m_errorOutput, "Unable to find child struct type definition : %s\n", child.type.c_str());
            return false;
        }
        CPimStructList* children = structure->GetChildStructs();
        if (!children) {
            PimWriteErrorTo(m_errorOutput, "Struct type has both structs and values. : %s\n", typeName);
            return false;
        }
        // Compares with the enclosing types, this one included. If A holds B and B holds A, the
        // inner A is refused while the stack reads A, B.
        if (std::find(building.begin(), building.end(), childType->type) != building.end()) {
            PimWriteErrorTo(m_errorOutput, "Unable to convert child struct definition : %s\n", child.type.c_str());
            return false;
        }
        // A child without an address follows the one listed last, even if an earlier one ends
        // further on. After children of 16 and 8 bytes laid end to end, the third starts at 24.
        const std::int32_t childAddress = children->empty() ? 0 : children->back()->GetAddressRange().GetEnd();
        const int childKind = childType->leaves.empty() ? CPimStruct::kNode : CPimStruct::kLeaf;
        if (!ConvertStruct(childKind, child, *children, childAddress, building)) {
            PimWriteErrorTo(m_errorOutput, "Unable to convert child struct definition : %s\n", child.type.c_str());
            return false;
        }
    }

    for (CPimElementDefinition& leaf : type.leaves) {
        if (!PimResolveMacros(instance.tags, leaf.tags)) {
            PimWriteErrorTo(m_errorOutput, "Unable to resolve macros. : %s\n", instance.type.c_str());
            return false;
        }
        CPimValues* values = structure->GetChildValues();
        if (!values) {
            PimWriteErrorTo(m_errorOutput, "Root struct or node struct can not have child values. : %s\n", typeName);
            return false;
        }
        // Must be computed before the new value is appended, since afterwards the last value would
        // be the new, still unread one.
        const std::int32_t valueAddress = values->empty() ? 0 : values->back().GetAddressRange().GetEnd();
        CPimValue& value = values->emplace_back();
        CPimTags tags = leaf.tags;
        if (!PimReadValueDefinition(value, leaf.type, tags, valueAddress)) {
            PimWriteErrorTo(m_errorOutput, "Unable to convert child values from element definitions. : %s\n", leaf.type.c_str());
            return false;
        }
        // The reader removed the tags it knows, so whatever is left is unknown and fails the whole
        // struct.
        if (!tags.empty()) {
            PimWriteErrorTo(m_errorOutput, "Value type contains unknown tags. : %s : ", leaf.type.c_str());
            for (const CPimTag& tag : tags) {
                PimWriteErrorTo(m_errorOutput, "%s, ", tag.name.c_str());
            }
            PimWriteErrorTo(m_errorOutput, "\n");
            return false;
        }
    }

    const std::int32_t extent = Extent(*structure);
    // Shared by the first struct and its copies. It takes a fresh copy of the type's tags on each
    // call, because reading uses them up and the copies change the name and address in between.
    const auto readOwnTags = [&](CPimStruct& target, std::int32_t address, const char* unknownTags) {
        CPimTags tags = type.tags;
        if (!PimReadStructDefinition(target, tags, address, extent)) {
            PimWriteErrorTo(m_errorOutput, "Unable convert struct from element definitions. : %s\n", typeName);
            return false;
        }
        if (!tags.empty()) {
            PimWriteErrorTo(m_errorOutput, unknownTags, typeName);
            for (const CPimTag& tag : tags) {
                PimWriteErrorTo(m_errorOutput, "%s, ", tag.name.c_str());
            }
            PimWriteErrorTo(m_errorOutput, "\n");
            return false;
        }
        return true;
    };
    // Counted without children, as those were counted by their own ConvertStruct calls. The tags
    // come first because they set the range that is measured.
    if (!readOwnTags(*structure, runningAddress, "Struct type contains unknown tags. : %s : ") ||
        !CountBuilt(*structure, false, typeName)) {
        return false;
    }
    // The reference stays valid while copies are appended: the list may move its pointers, but not
    // the structs they own.
    const CPimStruct& first = *output.emplace_back(std::move(structure));

    CPimTag* nameTag = FindLastTag(type.tags, "name");
    CPimTag* addressTag = FindLastTag(type.tags, "address");
    for (std::size_t k = 1; k <= repetitions.size(); ++k) {
        // A copy brings its whole subtree along without passing through ConvertStruct, so
        // everything below it is counted here, and before the clone so that an oversized one is
        // not built.
        if (!CountBuilt(first, true, typeName)) {
            return false;
        }
        std::unique_ptr<CPimStruct> copy = first.Clone();
        nameTag->content = baseName + PimFormatString("[%zu]", k);
        // The first address stayed with the original, so copy 1 takes repetitions[0], the second
        // address given.
        if (addressTag) {
            addressTag->content = repetitions[k - 1].content;
        }
        if (!readOwnTags(*copy, 0, "Struct type has unknown tags. : %s : ")) {
            return false;
        }
        output.push_back(std::move(copy));
    }
    return true;
}

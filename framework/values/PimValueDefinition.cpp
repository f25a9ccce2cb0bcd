/*
 * Turns a value element's tags into a definition that values share, and converts between a value's
 * numbers and its indices. Reading starts from defaults, lets tags override them, checks the
 * result and only then hands it to the buffer manager's pool. The manager must exist before
 * anything is read, and a number table must already be loaded when a value names it.
 */
#include "framework/values/PimValueDefinition.h"

#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/values/PimTable.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>
#include <memory>

// Two definitions are equivalent to the pool when neither sorts before the other, so a field
// missing from this key would let different definitions pass for the same one. The key holds views
// of the texts, valid just for the comparison.
bool operator<(const CPimValueDefinition& a, const CPimValueDefinition& b) {
    const auto key = [](const CPimValueDefinition& d) {
        return std::make_tuple(std::string_view(d.m_name), d.m_range.GetBegin(), d.m_range.GetEnd(),
                               static_cast<int>(d.m_type), d.m_minimum, d.m_maximum, d.m_default,
                               std::string_view(d.m_defaultText), reinterpret_cast<std::uintptr_t>(d.m_numberTable));
    };
    return key(a) < key(b);
}

// Limits of -64 and 63 give 63 + 64 + 1 = 128 indices. A number table takes precedence over the
// limits.
std::int32_t CPimValueDefinition::GetIndexCount() const {
    if (m_numberTable) {
        return static_cast<std::int32_t>(m_numberTable->GetCount());
    }
    return PimWrapAdd(PimWrapSub(m_maximum, m_minimum), 1);
}

// An index outside the number table gives 0. Without a table the index is not checked: with a
// minimum of -64, index 10 gives -54.
std::int32_t CPimValueDefinition::IndexToValue(std::int32_t index) const {
    if (m_numberTable) {
        return index >= 0 && static_cast<std::size_t>(index) < m_numberTable->GetCount()
                   ? m_numberTable->GetAt(static_cast<std::size_t>(index))
                   : 0;
    }
    return PimWrapAdd(m_minimum, index);
}

// The inverse of IndexToValue: with a minimum of -64, -54 gives 10. If a table repeats a number,
// its first index is returned, and a number absent from the table yields an index that
// IndexToValue turns into 0.
std::int32_t CPimValueDefinition::ValueToIndex(std::int32_t number) const {
    if (m_numberTable) {
        return static_cast<std::int32_t>(m_numberTable->IndexOf(number));
    }
    return PimWrapSub(number, m_minimum);
}

bool PimReadValueDefinition(CPimValue& value, std::string_view typeName, CPimTags& tags,
                            std::int32_t runningAddress) {
    CPimBufferManager* manager = CPimBufferManager::GetInstance();
    if (!manager) {
        return false;
    }
    auto definition = std::make_unique<CPimValueDefinition>();
    // The name is taken out ahead of the other tags, wherever it stands, so that every message
    // below can quote it.
    std::erase_if(tags, [&](CPimTag& tag) {
        if (tag.name != "name") {
            return false;
        }
        definition->SetName(std::move(tag.content));
        return true;
    });
    const std::string typeText(typeName);
    // Points into the definition's own name, so the name must not be set again while messages
    // still use it.
    const char* name = definition->GetName().c_str();
    const CPimValueType type = PimValueTypeFromName(typeName);
    if (type == CPimValueType::Unknown) {
        PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Value type is unknown. : %s : %s\n", name, typeText.c_str());
        return false;
    }
    definition->SetType(type);
    // What holds when no tag says otherwise. The type has to be known first, as it decides the
    // size, the lower limit and how range and default texts are parsed.
    std::int32_t begin = runningAddress;
    std::int32_t size = PimValueTypeSize(type);
    std::int32_t minimum = type == CPimValueType::String ? 32 : 0;
    std::int32_t maximum = 127;
    std::int32_t defaultNumber = 64;

    // Recognised tags are erased as they are handled and others are stepped over, so the caller
    // finds them left in the list. A repeated tag overrides the earlier one.
    for (auto tag = tags.begin(); tag != tags.end();) {
        const char* text = tag->content.c_str();
        if (tag->name == "address") {
            if (!PimReadAddressText(tag->content, begin)) {
                PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Value address is invalid. : %s : %s\n", name, text);
                return false;
            }
        } else if (tag->name == "size") {
            if (!PimReadAddressText(tag->content, size)) {
                PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Value size is invalid. : %s : %s\n", name, text);
                return false;
            }
        } else if (tag->name == "range") {
            if (!PimParseValueRange(type, tag->content, minimum, maximum)) {
                PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Value range is invalid. : %s : %s\n", name, text);
                return false;
            }
        } else if (tag->name == "default") {
            if (type == CPimValueType::String) {
                definition->SetDefaultText(tag->content);
            } else if (!PimParseValueNumber(type, tag->content, defaultNumber)) {
                PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Value default is invalid. : %s : %s\n", name, text);
                return false;
            }
        } else if (tag->name == "numberTableRef") {
            // A missing resource manager is treated like an unknown table. The definition keeps a
            // bare pointer, so the table must outlive it.
            IPimResourceTables* resources = CPimBufferManager::GetResourceManager();
            const CPimIntegerTable* table = resources ? resources->GetNumberTables().Find(tag->content) : nullptr;
            if (!table) {
                PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Unable to find number table. : %s : %s.\n", name, text);
                return false;
            }
            definition->SetNumberTable(table);
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }

    // The end is exclusive: an address of 16 and a size of 2 give 16 to 18, and the next value
    // starts at 18.
    definition->SetAddressRange(CPimAddressRange(begin, PimWrapAdd(begin, size)));
    definition->SetLimits(minimum, maximum);
    definition->SetDefault(defaultNumber);
    if (PimIsIntegerType(type)) {
        // For integers the type fixes the size, so a "size" tag can do no more than confirm it.
        if (size != PimValueTypeSize(type)) {
            PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Value size must be %02X. : %s : %02X\n", static_cast<unsigned>(PimValueTypeSize(type)), name,
                       static_cast<unsigned>(size));
            return false;
        }
        // The built-in default of 64 is checked as well, so a range of 0 to 3 without a "default"
        // tag fails. The check uses the limits and does not look into a number table.
        if (defaultNumber < minimum || defaultNumber > maximum) {
            PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Value default is out of range [%ld,%ld]. : %s : %ld\n", static_cast<long>(minimum),
                       static_cast<long>(maximum), name, static_cast<long>(defaultNumber));
            return false;
        }
    } else if (type == CPimValueType::String &&
               definition->GetDefaultText().size() > static_cast<std::size_t>(std::max(size, 0))) {
        // A text of exactly `size` bytes still fits. A negative size counts as 0, which leaves
        // room for an empty default alone.
        PimWriteErrorTo(CPimBufferManager::GetErrorOutput(), "Value default is too long. : %s : %s\n", name, definition->GetDefaultText().c_str());
        return false;
    }
    // The value is first touched here, so a failed read leaves it as it was and puts nothing in
    // the pool.
    value.SetDefinition(manager->PoolValueDefinition(std::move(definition)));
    return true;
}

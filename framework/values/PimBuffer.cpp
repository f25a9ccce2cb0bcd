/*
 * Implements the nodes of the value tree and the typed access to their bytes. Names and absolute
 * addresses are not stored but collected by walking up the parents. Attach ties a value to its
 * place in the parent's data; until that succeeds, reads give 0 or an empty text and writes do
 * nothing. Integer, index and text setters end in SetInteger or SetString, which hold the guards
 * for the raw bytes. SendDt1 finds the MIDI output through the root of the tree.
 */
#include "framework/values/PimBuffer.h"

#include "framework/values/PimBufferManager.h"
#include "framework/values/PimMidiOut.h"
#include "framework/values/PimStruct.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>
#include <cstring>
#include <utility>

// ---- CPimBuffer ----

CPimBuffer* CPimBuffer::GetParent() const { return GetParentStruct(); }

std::string CPimBuffer::GetFullName() const {
    std::string name = GetName();
    // Goes from the inside out, so each ancestor's name is put in front.
    for (const CPimBuffer* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        name = ancestor->GetName() + "." + name;
    }
    return name;
}

const CPimBuffer& CPimBuffer::GetRoot() const {
    const CPimBuffer* root = this;
    while (const CPimBuffer* parent = root->GetParent()) {
        root = parent;
    }
    return *root;
}

// as_const selects the const overload; without it this function would call itself. Casting const
// away is allowed because this object is not const.
CPimBuffer& CPimBuffer::GetRoot() { return const_cast<CPimBuffer&>(std::as_const(*this).GetRoot()); }

CPimAddressRange CPimBuffer::GetAbsoluteRange() const {
    const CPimAddressRange& own = GetAddressRange();
    std::int32_t begin = own.GetBegin();
    for (const CPimBuffer* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        // Just the begins add up: a value at 2..4 in a struct at 16 below a root at 256 lies at
        // 274..276.
        begin = PimWrapAdd(begin, ancestor->GetAddressRange().GetBegin());
    }
    return CPimAddressRange(begin, PimWrapAdd(begin, own.GetSize()));
}

bool CPimBuffer::IsAncestorOf(const CPimBuffer& other) const {
    // Starts at the parent of other, so a buffer is not its own ancestor.
    for (const CPimBuffer* ancestor = other.GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        if (ancestor == this) {
            return true;
        }
    }
    return false;
}

void CPimBuffer::Dump(CPimTextOut& out) const {
    const CPimAddressRange range = GetAbsoluteRange();
    out.Write(GetFullName());
    // The cast through 32 bits keeps a negative number at eight digits where long has 64 bits; the
    // cast to unsigned long is what %lX requires.
    out.WriteFormat(", address=%08lX %08lX, ", static_cast<unsigned long>(static_cast<std::uint32_t>(range.GetBegin())),
                    static_cast<unsigned long>(static_cast<std::uint32_t>(range.GetEnd())));
}

void CPimBuffer::DumpTree(CPimTextOut& out) const {
    out.Write(GetFullName());
    out.Write("\n");
}

bool PimMatchNamePrefix(std::string_view path, std::string_view name, std::string_view& rest) {
    // substr stops at the end of the path, so a path shorter than the name simply compares
    // unequal.
    if (path.substr(0, name.size()) != name) {
        return false;
    }
    if (path.size() == name.size()) {
        rest = {};
        return true;
    }
    // For the name "tone", the path "tone.level" gives the rest "level", while "tones" and "tone."
    // are refused. The index is valid because the path is longer than the name here.
    if (path[name.size()] != '.' || path.size() == name.size() + 1) {
        return false;
    }
    // rest points into the characters of path and must not outlive them. It is left unchanged when
    // the match fails.
    rest = path.substr(name.size() + 1);
    return true;
}

// ---- CPimValue ----

namespace {

const CPimValueDefinition& EmptyDefinition() {
    // Stands in for a missing definition, so the getters can return references without a null
    // check at the caller.
    static const CPimValueDefinition definition;
    return definition;
}

std::int32_t ClampBetween(std::int32_t number, std::int32_t a, std::int32_t b) {
    // std::clamp requires its lower bound not to exceed the upper one, so limits given in reverse
    // order are sorted first.
    return std::clamp(number, std::min(a, b), std::max(a, b));
}

} // namespace

const CPimValueDefinition& CPimValue::GetDefinition() const {
    return m_definition ? *m_definition : EmptyDefinition();
}

const std::string& CPimValue::GetName() const { return GetDefinition().GetName(); }

const CPimAddressRange& CPimValue::GetAddressRange() const { return GetDefinition().GetAddressRange(); }

bool CPimValue::Attach(CPimStruct* parent) {
    m_parent = parent;
    // Cleared before the checks, so a failed Attach leaves no pointer to earlier bytes. The parent
    // is set already and stays set, which lets the error line show the full name.
    m_bytes = nullptr;
    CPimBytes* data = parent ? parent->GetData() : nullptr;
    const CPimAddressRange& range = GetAddressRange();
    // A value's bytes always lie inside its struct's data.
    const auto available = static_cast<std::int64_t>(data ? data->size() : 0);
    // The end is exclusive and may equal the data size: with 16 bytes, 12..16 fits and 12..17 does
    // not. A missing parent or one without data fails as well.
    if (!data || range.GetBegin() < 0 || range.GetEnd() < range.GetBegin() || available < range.GetEnd()) {
        if (CPimTextOut* out = CPimBufferManager::GetErrorOutput()) {
            out->WriteFormat("Value address range exceeds parent struct's one. : %s\n", GetFullName().c_str());
        }
        return false;
    }
    // A plain pointer without ownership: it holds only while the struct's bytes stay where they
    // are.
    m_bytes = data->data() + range.GetBegin();
    return true;
}

int CPimValue::GetKind() const { return PimValueKind(GetDefinition().GetType()); }

void CPimValue::SetInteger(std::int32_t number) {
    // A range narrower than the type would let the packing write into neighbouring bytes, so such
    // a write is ignored.
    if (m_bytes && GetSize() >= PimValueTypeSize(GetDefinition().GetType())) {
        PimPackInteger(GetDefinition().GetType(), number, m_bytes);
    }
}

void CPimValue::SetIntegerClamped(std::int32_t number) {
    const CPimValueDefinition& definition = GetDefinition();
    SetInteger(ClampBetween(number, definition.GetMinimum(), definition.GetMaximum()));
}

std::int32_t CPimValue::GetInteger() const {
    // The caller cannot tell this 0 from a stored one.
    if (!m_bytes || GetSize() < PimValueTypeSize(GetDefinition().GetType())) {
        return 0;
    }
    return PimUnpackInteger(GetDefinition().GetType(), m_bytes);
}

void CPimValue::SetIndex(std::int32_t index) { SetInteger(GetDefinition().IndexToValue(index)); }

void CPimValue::SetIndexClamped(std::int32_t index) { SetIntegerClamped(GetDefinition().IndexToValue(index)); }

std::int32_t CPimValue::GetIndex() const { return GetDefinition().ValueToIndex(GetInteger()); }

void CPimValue::SetString(std::string_view text) {
    if (!m_bytes) {
        return;
    }
    // A reversed range has a negative size; it is raised to 0 first, as the conversion to size_t
    // would make it huge.
    const auto count = std::min(text.size(), static_cast<std::size_t>(std::max(GetSize(), 0)));
    std::memcpy(m_bytes, text.data(), count);
}

// FitText returns exactly the value's size, so unlike SetString alone this overwrites all of its
// bytes.
void CPimValue::SetText(std::string_view text) { SetString(FitText(text)); }

std::string CPimValue::FitText(std::string_view text) const {
    const CPimValueDefinition& definition = GetDefinition();
    const auto size = static_cast<std::size_t>(std::max(GetSize(), 0));
    std::string fitted(text.substr(0, size));
    fitted.resize(size, static_cast<char>(definition.GetMinimum()));
    for (char& c : fitted) {
        // Read as unsigned, so with limits 32 and 127 the byte 0xC8 counts as 200 and becomes 127;
        // as a negative char it would become 32. With the same limits and size 4, "Ab" is stored
        // with two blanks behind it.
        c = static_cast<char>(
            ClampBetween(static_cast<unsigned char>(c), definition.GetMinimum(), definition.GetMaximum()));
    }
    return fitted;
}

std::string CPimValue::GetString() const {
    if (!m_bytes) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(m_bytes), static_cast<std::size_t>(std::max(GetSize(), 0)));
}

void CPimValue::SetData(const CPimNumbers& numbers) { (void)numbers; }

CPimNumbers CPimValue::GetData() const { return {}; }

bool CPimValue::SendDt1() const {
    // The root may be a buffer without this interface, such as a value that has no parent; the
    // cast then gives null and nothing is sent.
    const auto* root = dynamic_cast<const IPimRootStruct*>(&GetRoot());
    IPimMidiOut* out = root ? root->GetMidiOut() : nullptr;
    if (!out || !m_bytes) {
        return false;
    }
    // The device needs the absolute begin, not the one relative to the parent struct. The bytes
    // are copied into the message as they stand.
    out->SendDt1(CPimAddress(GetAbsoluteRange().GetBegin()),
                 std::vector<std::uint8_t>(m_bytes, m_bytes + std::max(GetSize(), 0)));
    return true;
}

void CPimValue::SetDefault() {
    // Kind and setters are virtual, so a derived value class stores its default in its own way.
    switch (GetKind()) {
    case 0:
        SetInteger(GetDefault());
        break;
    case 1:
        SetText(GetDefaultText());
        break;
    case 2:
        SetData({GetDefault()});
        break;
    default:
        break;
    }
}

void CPimValue::Dump(CPimTextOut& out) const {
    const CPimValueDefinition& definition = GetDefinition();
    out.Indent(4);
    // The qualified name calls the base version; a plain Dump(out) would end up here again.
    CPimBuffer::Dump(out);
    out.WriteFormat("type=%d, ", static_cast<int>(definition.GetType()));
    out.WriteFormat("range=%ld %ld, ", static_cast<long>(definition.GetMinimum()),
                    static_cast<long>(definition.GetMaximum()));
    if (definition.IsInteger()) {
        out.WriteFormat("default=%ld, ", static_cast<long>(definition.GetDefault()));
        out.WriteFormat("value=%ld\n", static_cast<long>(GetInteger()));
    } else if (definition.GetType() == CPimValueType::String) {
        // Characters one by one; a zero byte prints nothing.
        const auto printable = [](std::string text) {
            std::erase(text, '\0');
            return text;
        };
        out.Write("default=" + printable(definition.GetDefaultText()) + ", value=" + printable(GetString()));
    }
    // Takes back the indentation from above. An early return before this line would shift all
    // later output by four blanks.
    out.Indent(-4);
}

void CPimValue::DumpTree(CPimTextOut& out) const {
    out.Indent(4);
    CPimBuffer::DumpTree(out);
    out.Indent(-4);
}

/*
 * Builds trees of structs and values from script definitions, keeps them for lookup by name, and
 * takes changes to their values through one path. A change is first offered to the handlers. If
 * none takes it over, the bytes are written, the values join a shared change list, their top
 * struct is flagged modified and the handlers hear of the result. The change list then feeds
 * sending and the views until it is cleared, so a caller runs ProcessChanges, UpdateViews and
 * ClearChanged in that order. One manager can be published for code that has no pointer to it,
 * such as the range clipper here.
 */
#include "framework/values/PimBufferManager.h"

#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>
#include <cstdarg>

namespace {

// Plain pointer without ownership: whoever publishes a manager keeps it alive, and the destructor
// resets the pointer only when it still names the manager being destroyed.
CPimBufferManager* g_published = nullptr;

} // namespace

// ---- Handlers ----

template <typename F>
bool CPimBufferHandlers::AskAll(F ask) {
    bool taken = false;
    for (auto& handler : m_handlers) {
        // The call stands before the || on purpose. With the operands swapped, a first handler
        // returning true would short-circuit the rest, and they would never see the change. If the
        // first answers true and the second false, taken stays true.
        taken = ask(*handler) || taken;
    }
    return taken;
}

bool CPimBufferHandlers::OnSetData(std::span<const CPimDataChange> changes) {
    return AskAll([&](IPimBufferHandler& h) { return h.OnSetData(changes); });
}
bool CPimBufferHandlers::OnSetString(std::span<const CPimStringChange> changes) {
    return AskAll([&](IPimBufferHandler& h) { return h.OnSetString(changes); });
}
bool CPimBufferHandlers::OnSetInteger(std::span<const CPimIntegerChange> changes) {
    return AskAll([&](IPimBufferHandler& h) { return h.OnSetInteger(changes); });
}
bool CPimBufferHandlers::OnChanged(std::span<CPimValue* const> changed) {
    return AskAll([&](IPimBufferHandler& h) { return h.OnChanged(changed); });
}
bool CPimBufferHandlers::OnReadStruct(CPimStruct& structure, std::istream& stream) {
    return AskAll([&](IPimBufferHandler& h) { return h.OnReadStruct(structure, stream); });
}
bool CPimBufferHandlers::OnValuesRead(std::span<CPimValue* const> values) {
    return AskAll([&](IPimBufferHandler& h) { return h.OnValuesRead(values); });
}
bool CPimBufferHandlers::OnRefreshed(std::span<CPimValue* const> values) {
    return AskAll([&](IPimBufferHandler& h) { return h.OnRefreshed(values); });
}

// Adding a pair clears the sorted flag, so the next OnChanged sorts once however many pairs were
// added before it.
void CPimFadeRangeClipper::AddPair(CPimValue* start, CPimValue* end) {
    m_pairs.emplace_back(start, end);
    m_sorted = false;
}

// Clips by writing the partner directly and marking it, not through SetValue, so a correction does
// not start another round through the handlers. With start 20 and end 30, setting start to 45
// pulls end up to 45; setting end to 10 instead pulls start down to 10. The result says whether a
// changed value belongs to a pair, even when nothing had to move.
bool CPimFadeRangeClipper::OnChanged(std::span<CPimValue* const> changed) {
    if (!m_sorted) {
        std::sort(m_pairs.begin(), m_pairs.end());
        m_sorted = true;
    }
    // Without a published manager the pairs are still clipped, but the adjusted partner does not
    // enter a change list.
    CPimBufferManager* manager = CPimBufferManager::GetInstance();
    bool belonged = false;
    for (CPimValue* value : changed) {
        for (auto& [start, end] : m_pairs) {
            if (start == value) {
                belonged = true;
                if (end->GetInteger() < start->GetInteger()) {
                    end->SetInteger(start->GetInteger());
                    if (manager) {
                        manager->MarkChanged(*end);
                    }
                }
            } else if (end == value) {
                belonged = true;
                if (end->GetInteger() < start->GetInteger()) {
                    start->SetInteger(end->GetInteger());
                    if (manager) {
                        manager->MarkChanged(*start);
                    }
                }
            }
        }
    }
    return belonged;
}

// Recursive, with Enter before the children and Leave after them. A visitor must not add or remove
// children of a struct being walked, since the loop holds iterators into that list.
void CPimBufferOperation::Walk(CPimStruct& structure, IVisitor& visitor) {
    visitor.Enter(structure);
    if (CPimStructList* children = structure.GetChildStructs()) {
        for (auto& child : *children) {
            Walk(*child, visitor);
        }
    }
    visitor.Leave(structure);
}

// ---- Accessor ----

void CPimBufferAccessor::Attach(CPimBufferManager* manager) {
    m_manager = manager;
    m_root = nullptr;
    // Bind comes last because Find, which it can call, chooses its source from the two pointers. A
    // root left over from earlier would win over the new manager.
    Bind();
}

void CPimBufferAccessor::AttachRoot(CPimStruct* root) {
    m_root = root;
    m_manager = nullptr;
    Bind();
}

// Yields null when the name is unknown or when neither a root nor a manager is attached, so a Bind
// that stores the result has to allow for null.
CPimValue* CPimBufferAccessor::Find(std::string_view name) const {
    CPimValue* value = nullptr;
    if (m_root) {
        return m_root->FindValue(name, value) ? value : nullptr;
    }
    return m_manager && m_manager->FindValue(name, value) ? value : nullptr;
}

// ---- Manager: life cycle ----

CPimBufferManager::CPimBufferManager() = default;

CPimBufferManager::~CPimBufferManager() {
    // Close runs while the manager is still published, so code reached during the teardown can
    // still get it from GetInstance.
    Close();
    if (g_published == this) {
        g_published = nullptr;
    }
}

CPimBufferManager* CPimBufferManager::GetInstance() { return g_published; }

void CPimBufferManager::Publish(CPimBufferManager* manager) { g_published = manager; }

CPimTextOut* CPimBufferManager::GetErrorOutput() { return g_published ? g_published->m_errorOutput : nullptr; }

IPimResourceTables* CPimBufferManager::GetResourceManager() {
    return g_published ? g_published->m_resourceManager : nullptr;
}

// Replaces what this manager held, it does not append. The explicit clears are needed because a
// moved-from container is only guaranteed to be valid, not empty.
void CPimBufferManager::TakeDefinitions(CPimScriptDefinitions& definitions) {
    m_structTypes = std::move(definitions.structTypes);
    m_rootStructElements = std::move(definitions.rootStructs);
    m_midiStructElements = std::move(definitions.midiStructs);
    definitions.structTypes.clear();
    definitions.rootStructs.clear();
    definitions.midiStructs.clear();
}

// The definitions and the error output must be in place before this call. On failure the roots
// built so far and the definitions stay until Close; only success drops the definitions.
bool CPimBufferManager::Create(IPimViewManager* viewManager, IPimResourceTables* resourceManager) {
    m_viewManager = viewManager;
    m_resourceManager = resourceManager;
    m_builtBuffers = 0;
    m_builtBytes = 0;
    for (const CPimElementDefinition& element : m_rootStructElements) {
        CPimStructList built;
        // One definition can yield several structs when it is repeated, so each goes through a
        // fresh local list and is then moved to the end of m_rootStructs.
        if (!ConvertStructDefinition(CPimStruct::kRoot, element, built, 0)) {
            PimWriteErrorTo(m_errorOutput, "Unable to convert root struct definition %s to root struct.\n", element.type.c_str());
            return false;
        }
        for (auto& root : built) {
            CPimStruct& added = *m_rootStructs.emplace_back(std::move(root));
            // Attach comes before SetDefaults, and the struct is already owned by m_rootStructs at
            // this point, so a failed attach leaves it there for Close to delete.
            if (!added.Attach(nullptr)) {
                PimWriteErrorTo(m_errorOutput, "Unable to create root struct %s.\n", added.GetName().c_str());
                return false;
            }
            added.SetDefaults();
        }
    }
    // MIDI structs keep their values' own state; they are not set to defaults.
    if (!m_midiStructElements.empty()) {
        // The layer is asked for only when the script defines MIDI structs; a script without them
        // builds even where no MIDI layer exists.
        IPimMidiLayer* midi = PimGetMidiLayer();
        if (!midi) {
            PimWriteErrorTo(m_errorOutput, "Unable to convert MIDI struct definition %s to MIDI struct.\n",
                            m_midiStructElements.front().type.c_str());
            return false;
        }
        if (!midi->CreateMidiStructs(m_midiStructElements, m_midiStructs, m_errorOutput)) {
            return false;
        }
    }
    m_structTypes.clear();
    m_rootStructElements.clear();
    m_midiStructElements.clear();
    return true;
}

void CPimBufferManager::Close() {
    m_viewManager = nullptr;
    m_resourceManager = nullptr;
    m_errorOutput = nullptr;
    m_structTypes.clear();
    m_rootStructElements.clear();
    m_midiStructElements.clear();
    m_midiMessageValueOperators.clear();
    // The change list and the handlers can hold plain pointers to values, as the range clipper
    // does, so they are emptied before the trees that own those values.
    m_changed.clear();
    m_excluded.clear();
    m_handlers.Clear();
    // Trees before the pooled definitions they point to.
    m_rootStructs.clear();
    m_midiStructs.clear();
    m_valuePool.items.clear();
    m_structPool.items.clear();
}

template <typename Definition>
const Definition* CPimBufferManager::CPool<Definition>::Intern(std::unique_ptr<Definition> definition) {
    // The set compares the definitions, not the pointers. When an equal one is already pooled,
    // insert returns that entry and the new definition is freed on return, so callers must use the
    // returned pointer and not one they kept. It stays valid until the pool is cleared.
    return items.insert(std::move(definition)).first->get();
}

const CPimValueDefinition* CPimBufferManager::PoolValueDefinition(std::unique_ptr<CPimValueDefinition> definition) {
    return m_valuePool.Intern(std::move(definition));
}

const CPimStructDefinition* CPimBufferManager::PoolStructDefinition(
    std::unique_ptr<CPimStructDefinition> definition) {
    return m_structPool.Intern(std::move(definition));
}

// ---- Lookups ----

bool CPimBufferManager::FindValue(std::string_view name, CPimValue*& value) const {
    // Root structs are searched first, so a name present in both lists resolves to the root
    // struct's value.
    for (const CPimStructList* list : {&m_rootStructs, &m_midiStructs}) {
        for (const auto& structure : *list) {
            if (structure->FindValue(name, value)) {
                return true;
            }
        }
    }
    return false;
}

bool CPimBufferManager::FindStruct(std::string_view name, CPimStruct*& found) const {
    for (const CPimStructList* list : {&m_rootStructs, &m_midiStructs}) {
        for (const auto& structure : *list) {
            if (structure->FindStruct(name, found)) {
                return true;
            }
        }
    }
    return false;
}

IPimRootStruct* CPimBufferManager::FindRootStruct(std::string_view name) {
    CPimStruct* found = nullptr;
    // The search stops at the first struct with that name; if that one is not a root struct, the
    // cast gives null and the search does not go on.
    return FindStruct(name, found) ? dynamic_cast<IPimRootStruct*>(found) : nullptr;
}

IPimMidiStruct* CPimBufferManager::FindMidiStruct(std::string_view name) {
    CPimStruct* found = nullptr;
    IPimMidiLayer* midi = PimGetMidiLayer();
    return midi && FindStruct(name, found) ? midi->AsMidiStruct(*found) : nullptr;
}

bool CPimBufferManager::AddMidiMessageValueOperator(IPimMidiOut* output, const std::string& valueName) {
    IPimMidiLayer* midi = PimGetMidiLayer();
    std::unique_ptr<IPimValueOperator> item = midi ? midi->CreateMessageValueOperator(output, valueName) : nullptr;
    if (!item) {
        return false;
    }
    m_midiMessageValueOperators.push_back(std::move(item));
    return true;
}

// ---- The change road ----

template <typename Change>
void CPimBufferManager::CommitChanges(std::span<const Change> changes) {
    // The handlers get a list of their own: values they adjust join the change list.
    if (changes.size() == 1) {
        // A single change, the case of SetValue, SetString and SetData, needs no heap list: a span
        // over one local pointer is enough, as CommitValues finishes before it goes out of scope.
        CPimValue* value = changes.front().value;
        CommitValues({&value, 1});
        return;
    }
    CPimValueList values;
    values.reserve(changes.size());
    for (const Change& change : changes) {
        values.push_back(change.value);
    }
    CommitValues(values);
}

void CPimBufferManager::CommitValues(std::span<CPimValue* const> values) {
    // Marking comes before OnChanged so that values a handler adjusts land behind the ones that
    // caused it. In the clipper's example the list reads start, then end, and they are sent in
    // that order.
    MarkChangedAll(values);
    m_handlers.OnChanged(values);
}

void CPimBufferManager::SetValue(CPimValue& value, std::int32_t number) {
    const CPimIntegerChange change{&value, number};
    SetValues({&change, 1});
}

void CPimBufferManager::SetValues(std::span<const CPimIntegerChange> changes) {
    // When any handler takes the change over, nothing is written or marked here; storing and
    // reporting it is then up to that handler. The batch is taken or written as a whole, not value
    // by value.
    if (m_handlers.OnSetInteger(changes)) {
        return;
    }
    for (const CPimIntegerChange& change : changes) {
        change.value->SetInteger(change.number);
    }
    CommitChanges(changes);
}

void CPimBufferManager::SetValueIndex(CPimValue& value, std::int32_t index) {
    // The index is turned into a number by the value's own definition first, so handlers see the
    // same kind of change as from SetValue.
    SetValue(value, value.GetDefinition().IndexToValue(index));
}

void CPimBufferManager::SetString(CPimValue& value, std::string_view text) {
    // The text is copied into the change, so the caller's view need only last for this call.
    const CPimStringChange change{&value, std::string(text)};
    SetStrings({&change, 1});
}

void CPimBufferManager::SetStrings(std::span<const CPimStringChange> changes) {
    if (m_handlers.OnSetString(changes)) {
        return;
    }
    for (const CPimStringChange& change : changes) {
        change.value->SetString(change.text);
    }
    CommitChanges(changes);
}

void CPimBufferManager::SetData(CPimValue& value, const CPimNumbers& numbers) {
    const CPimDataChange change{&value, numbers};
    SetDatas({&change, 1});
}

void CPimBufferManager::SetDatas(std::span<const CPimDataChange> changes) {
    if (m_handlers.OnSetData(changes)) {
        return;
    }
    for (const CPimDataChange& change : changes) {
        change.value->SetData(change.numbers);
    }
    CommitChanges(changes);
}

void CPimBufferManager::ApplyDefaults(const CPimValueList& values, std::span<const CPimIntegerChange> numbers,
                                      std::span<const CPimStringChange> texts) {
    if (m_handlers.OnSetInteger(numbers) || m_handlers.OnSetString(texts)) {
        return;
    }
    // The numbers and texts only serve the offer to the handlers; the write itself goes through
    // SetDefault on each value.
    for (CPimValue* value : values) {
        value->SetDefault();
    }
    CommitValues(values);
}

void CPimBufferManager::ResetToDefault(CPimValue& value) {
    // Kind 0 is the integer case; every other kind is offered as text. ResetValuesToDefaults and
    // ReplaceData split values the same way, and the three must stay in step.
    if (value.GetKind() == 0) {
        const CPimIntegerChange change{&value, value.GetDefault()};
        if (m_handlers.OnSetInteger({&change, 1})) {
            return;
        }
    } else {
        const CPimStringChange change{&value, value.GetDefaultText()};
        if (m_handlers.OnSetString({&change, 1})) {
            return;
        }
    }
    value.SetDefault();
    CPimValue* changed = &value;
    CommitValues({&changed, 1});
}

void CPimBufferManager::ResetStructToDefaults(CPimStruct& structure) {
    class CCollector : public CPimBufferOperation::IVisitor {
    public:
        void Enter(CPimStruct& entered) override {
            if (CPimValues* values = entered.GetChildValues()) {
                for (CPimValue& value : *values) {
                    // Collecting first turns the whole subtree into one batch, a struct's own
                    // values ahead of its children's, so handlers are asked about it as a unit.
                    all.push_back(&value);
                }
            }
        }
        void Leave(CPimStruct&) override {}
        CPimValueList all;
    } collector;
    CPimBufferOperation::Walk(structure, collector);
    ResetValuesToDefaults(collector.all);
}

void CPimBufferManager::ResetValuesToDefaults(const CPimValueList& values) {
    std::vector<CPimIntegerChange> numbers;
    std::vector<CPimStringChange> texts;
    for (CPimValue* value : values) {
        if (value->GetKind() == 0) {
            numbers.push_back({value, value->GetDefault()});
        } else {
            texts.push_back({value, value->GetDefaultText()});
        }
    }
    ApplyDefaults(values, numbers, texts);
}

bool CPimBufferManager::ReplaceData(CPimStruct& structure, const CPimBytes& bytes) {
    CPimBytes* data = structure.GetData();
    CPimValues* values = structure.GetChildValues();
    // Equal sizes are required because the new bytes are copied over the existing buffer, which is
    // not resized.
    if (!data || !values || bytes.size() != data->size()) {
        return false;
    }
    // What each value would hold once the new bytes are in.
    std::vector<CPimIntegerChange> numbers;
    std::vector<CPimStringChange> texts;
    CPimValueList all;
    for (CPimValue& value : *values) {
        all.push_back(&value);
        const CPimAddressRange& range = value.GetAddressRange();
        // The begin and order tests come first so that the end is not negative when cast to an
        // unsigned size. With 8 new bytes, a range from 6 to 10 is outside: an integer there is
        // offered as 0 and a text as empty.
        const bool inside = range.GetBegin() >= 0 && range.GetBegin() <= range.GetEnd() &&
                            static_cast<std::size_t>(range.GetEnd()) <= bytes.size();
        const std::uint8_t* at = inside ? bytes.data() + range.GetBegin() : nullptr;
        if (value.GetKind() == 0) {
            const CPimValueType type = value.GetDefinition().GetType();
            // The range must hold at least the type's full size before unpacking, or the read
            // would run past the value's own bytes.
            const bool fits = at && range.GetSize() >= PimValueTypeSize(type);
            numbers.push_back({&value, fits ? PimUnpackInteger(type, at) : 0});
        } else {
            texts.push_back({&value, at ? std::string(reinterpret_cast<const char*>(at),
                                                      static_cast<std::size_t>(range.GetSize()))
                                        : std::string()});
        }
    }
    if (!m_handlers.OnSetInteger(numbers) && !m_handlers.OnSetString(texts)) {
        std::copy(bytes.begin(), bytes.end(), data->begin()); // in place: values point into it
        CommitValues(all);
    }
    // Also true when a handler took the change over and the bytes here stayed as they were.
    return true;
}

bool CPimBufferManager::Refresh(const CPimValueList& values) {
    // The bytes are already stored, so no handler can take this over; OnRefreshed is told
    // afterwards and its answer is ignored.
    MarkChangedAll(values);
    m_handlers.OnRefreshed(values);
    return true;
}

bool CPimBufferManager::ReadStruct(CPimStruct& structure, std::istream& stream) {
    if (CPimBytes* data = structure.GetData()) {
        // A handler that takes the struct over must consume its bytes from the stream itself,
        // since what follows is read from the current position. Its children and values are then
        // skipped here too, including the marking.
        if (m_handlers.OnReadStruct(structure, stream)) {
            return true;
        }
        stream.read(reinterpret_cast<char*>(data->data()), static_cast<std::streamsize>(data->size()));
        // A stream that ends early stops the whole read: the false passes up through the callers,
        // and this struct's values are not marked.
        if (!stream) {
            return false;
        }
    }
    if (CPimStructList* children = structure.GetChildStructs()) {
        for (auto& child : *children) {
            if (!ReadStruct(*child, stream)) {
                return false;
            }
        }
    }
    if (CPimValues* values = structure.GetChildValues()) {
        CPimValueList read;
        for (CPimValue& value : *values) {
            read.push_back(&value);
        }
        // Own values are marked after the children, whose recursive calls have by then marked
        // theirs.
        MarkChangedAll(read);
        m_handlers.OnValuesRead(read);
    }
    return true;
}

void CPimBufferManager::MarkChanged(CPimValue& value) {
    // Repeats are kept, so a value marked twice is also sent twice.
    m_changed.push_back(&value);
    CPimStruct* top = value.GetParentStruct();
    while (top && top->GetParentStruct()) {
        top = top->GetParentStruct();
    }
    // A value without a parent, or under a top struct of another kind, is listed but flags
    // nothing. The kind test guards the static_cast, which is unchecked: structs of these two
    // kinds must derive from CPimRootStruct.
    if (top && (top->GetKind() == CPimStruct::kRoot || top->GetKind() == CPimStruct::kMidi)) {
        static_cast<CPimRootStruct*>(top)->SetModified(true);
    }
}

void CPimBufferManager::MarkChangedAll(std::span<CPimValue* const> values) {
    for (CPimValue* value : values) {
        MarkChanged(*value);
    }
}

bool CPimBufferManager::ProcessChanges() {
    // SendDt1 must not mark further values, as growing the list would invalidate this loop's
    // iterators. Excluded values are skipped only for sending; they stay listed for UpdateViews.
    for (CPimValue* value : m_changed) {
        if (!m_excluded.contains(value)) {
            value->SendDt1();
        }
    }
    // The operators mirror an output's last message, so they update after the sends above and
    // before the views are refreshed.
    for (const auto& item : m_midiMessageValueOperators) {
        item->Update();
    }
    return true;
}

bool CPimBufferManager::UpdateViews() { return m_viewManager && m_viewManager->OnBuffersChanged(m_changed); }

void CPimBufferManager::ClearChanged() {
    m_changed.clear();
    // Exclusions last for one round only; a value to be held back again must be excluded anew.
    m_excluded.clear();
}

// ---- Dumps ----

void CPimBufferManager::Dump(CPimTextOut& out) const {
    out.Indent(4);
    out.Write("<!-- root structs -->\n");
    for (const auto& root : m_rootStructs) {
        root->Dump(out);
    }
    out.Write("<!-- MIDI structs -->\n");
    for (const auto& midi : m_midiStructs) {
        midi->Dump(out);
    }
    // Undoes the indent from the start, so the caller's output continues at its former level.
    out.Indent(-4);
}

// Covers the root structs only, unlike Dump, which also writes the MIDI structs.
void CPimBufferManager::DumpTree(CPimTextOut& out) const {
    for (const auto& root : m_rootStructs) {
        root->DumpTree(out);
    }
}

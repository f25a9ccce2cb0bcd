#pragma once

#include "framework/script/PimDefinition.h"
#include "framework/values/PimMidiLayer.h"
#include "framework/values/PimStruct.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

class IPimResourceTables;
class CPimTextOut;
class IPimMidiOut;
class IPimMidiStruct;
struct CPimScriptDefinitions;

// A change offered to the handlers before it is written.
struct CPimIntegerChange {
    CPimValue* value;
    std::int32_t number;
};
struct CPimStringChange {
    CPimValue* value;
    std::string text;
};
struct CPimDataChange {
    CPimValue* value;
    CPimNumbers numbers;
};

// What the change road hands the changed values to: the view manager.
class IPimViewManager {
public:
    // Every value marked since the last clear, in marking order, repetitions kept.
    // True when any view reacted.
    virtual bool OnBuffersChanged(const CPimValueList& changed) = 0;

protected:
    ~IPimViewManager() = default;
};

// A handler that may take changes over; each operation returns true when it did.
class IPimBufferHandler {
public:
    virtual ~IPimBufferHandler() = default;
    virtual bool OnSetData(std::span<const CPimDataChange> changes) { return (void)changes, false; }
    virtual bool OnSetString(std::span<const CPimStringChange> changes) { return (void)changes, false; }
    virtual bool OnSetInteger(std::span<const CPimIntegerChange> changes) { return (void)changes, false; }
    virtual bool OnChanged(std::span<CPimValue* const> changed) { return (void)changed, false; }
    virtual bool OnReadStruct(CPimStruct& structure, std::istream& stream) {
        return (void)structure, (void)stream, false;
    }
    virtual bool OnValuesRead(std::span<CPimValue* const> values) { return (void)values, false; }
    virtual bool OnRefreshed(std::span<CPimValue* const> values) { return (void)values, false; }
};

// Owned handlers, each asked in order; all are asked even after one took a change
// over, and the result is true when any did.
class CPimBufferHandlers : public IPimBufferHandler {
public:
    void Add(std::unique_ptr<IPimBufferHandler> handler) { m_handlers.push_back(std::move(handler)); }
    void Clear() { m_handlers.clear(); }
    bool IsEmpty() const { return m_handlers.empty(); }

    bool OnSetData(std::span<const CPimDataChange> changes) override;
    bool OnSetString(std::span<const CPimStringChange> changes) override;
    bool OnSetInteger(std::span<const CPimIntegerChange> changes) override;
    bool OnChanged(std::span<CPimValue* const> changed) override;
    bool OnReadStruct(CPimStruct& structure, std::istream& stream) override;
    bool OnValuesRead(std::span<CPimValue* const> values) override;
    bool OnRefreshed(std::span<CPimValue* const> values) override;

private:
    template <typename F>
    bool AskAll(F ask);

    std::vector<std::unique_ptr<IPimBufferHandler>> m_handlers;
};

// Keeps pairs of values in order (start <= end): moving one past the other drags the
// other along.
class CPimFadeRangeClipper : public IPimBufferHandler {
public:
    void AddPair(CPimValue* start, CPimValue* end);
    bool OnChanged(std::span<CPimValue* const> changed) override;

private:
    std::vector<std::pair<CPimValue*, CPimValue*>> m_pairs;
    bool m_sorted = false;
};

// Walks a struct tree depth first.
class CPimBufferOperation {
public:
    class IVisitor {
    public:
        virtual ~IVisitor() = default;
        virtual void Enter(CPimStruct& structure) = 0;
        virtual void Leave(CPimStruct& structure) = 0;
    };
    // Enter, the children in order, Leave.
    static void Walk(CPimStruct& structure, IVisitor& visitor);
};

class CPimBufferManager;

// Base of accessors that look their values up once and then reach them directly.
class CPimBufferAccessor {
public:
    virtual ~CPimBufferAccessor() = default;
    // Keeps the manager, forgets the root struct, binds.
    void Attach(CPimBufferManager* manager);
    // Keeps the root, forgets the manager, binds.
    void AttachRoot(CPimStruct* root);

protected:
    virtual void Bind() = 0;
    // Through the root struct when one is set, else through the manager.
    CPimValue* Find(std::string_view name) const;

    CPimStruct* m_root = nullptr;
    CPimBufferManager* m_manager = nullptr;
};

// What other parts of the framework hold of the buffer manager.
class IPimBufferManager {
public:
    virtual IPimRootStruct* FindRootStruct(std::string_view name) = 0;
    // The MIDI struct of that name, or null.
    virtual IPimMidiStruct* FindMidiStruct(std::string_view name) = 0;
    // Keeps an operator mirroring `output`'s last message in the string value named;
    // false when the name finds no value.
    virtual bool AddMidiMessageValueOperator(IPimMidiOut* output, const std::string& valueName) = 0;
    virtual bool UpdateViews() = 0;
    virtual void ClearChanged() = 0;

protected:
    ~IPimBufferManager() = default;
};

// Owns the value tree and carries every change of a value: handlers, bytes, change
// list, modified flag. After changing values a caller processes the changes, updates
// the views and clears the list, in that order.
class CPimBufferManager : public IPimBufferManager {
public:
    CPimBufferManager();
    CPimBufferManager(const CPimBufferManager&) = delete;
    CPimBufferManager& operator=(const CPimBufferManager&) = delete;
    ~CPimBufferManager();

    // The published manager that framework code reaches without a root at hand; a
    // manager unpublishes itself when destroyed.
    static CPimBufferManager* GetInstance();
    static void Publish(CPimBufferManager* manager);
    // The published manager's error output and resources, or null.
    static CPimTextOut* GetErrorOutput();
    static IPimResourceTables* GetResourceManager();

    void SetErrorOutput(CPimTextOut* out) { m_errorOutput = out; }
    CPimTextOut* GetOwnErrorOutput() const { return m_errorOutput; }

    // Definitions read from the script; emptied by Create.
    CPimTypeDefinitions& GetStructTypeDefinitions() { return m_structTypes; }
    CPimElementDefinitions& GetRootStructDefinitions() { return m_rootStructElements; }
    // Moves the lists this manager builds from out of what the script reader collected.
    void TakeDefinitions(CPimScriptDefinitions& definitions);

    // A script could describe a tree far beyond any device's memory (huge sizes,
    // nested repetitions); building stops at these limits instead.
    static constexpr std::int64_t kMaxTreeBuffers = std::int64_t{1} << 20;
    static constexpr std::int64_t kMaxTreeBytes = std::int64_t{64} << 20;

    // Builds, attaches and sets to defaults every root struct, in script order.
    bool Create(IPimViewManager* viewManager, IPimResourceTables* resourceManager);
    // Forgets the managers, deletes the trees, pools, change list and handlers.
    void Close();

    // Builds one struct of `kind` from the instance `element` into `output`
    // (repeated structs as several entries); false with the reasons on the error output.
    bool ConvertStructDefinition(int kind, const CPimElementDefinition& element, CPimStructList& output,
                                 std::int32_t runningAddress);

    // The pooled equal definition, or `definition` itself once pooled.
    const CPimValueDefinition* PoolValueDefinition(std::unique_ptr<CPimValueDefinition> definition);
    const CPimStructDefinition* PoolStructDefinition(std::unique_ptr<CPimStructDefinition> definition);

    // Lookups by full name: root structs in order, then MIDI structs.
    bool FindValue(std::string_view name, CPimValue*& value) const;
    bool FindStruct(std::string_view name, CPimStruct*& found) const;
    IPimRootStruct* FindRootStruct(std::string_view name) override;
    IPimMidiStruct* FindMidiStruct(std::string_view name) override;
    bool AddMidiMessageValueOperator(IPimMidiOut* output, const std::string& valueName) override;
    const std::vector<std::unique_ptr<IPimValueOperator>>& GetMidiMessageValueOperators() const {
        return m_midiMessageValueOperators;
    }

    // The change road.
    void SetValue(CPimValue& value, std::int32_t number);
    void SetValues(std::span<const CPimIntegerChange> changes);
    void SetValueIndex(CPimValue& value, std::int32_t index);
    void SetString(CPimValue& value, std::string_view text);
    void SetStrings(std::span<const CPimStringChange> changes);
    void SetData(CPimValue& value, const CPimNumbers& numbers);
    void SetDatas(std::span<const CPimDataChange> changes);
    void ResetToDefault(CPimValue& value);
    void ResetStructToDefaults(CPimStruct& structure);
    void ResetValuesToDefaults(const CPimValueList& values);
    // New bytes for a leaf, offered to the handlers as the numbers and texts they give
    // its values. False when the struct has no data or the sizes differ.
    bool ReplaceData(CPimStruct& structure, const CPimBytes& bytes);
    // Values whose bytes were stored from received data: marked, then OnRefreshed.
    bool Refresh(const CPimValueList& values);
    // Reads a struct's data bytes (leaves) and its children from a stream.
    bool ReadStruct(CPimStruct& structure, std::istream& stream);
    // Records a change without asking the handlers.
    void MarkChanged(CPimValue& value);
    void MarkChangedAll(std::span<CPimValue* const> values);

    // Sends every changed value that is not excluded, in order (twice when listed twice).
    bool ProcessChanges();
    // Hands the change list to the view manager; its answer, false without one.
    bool UpdateViews() override;
    // Empties the change list and the excluded set.
    void ClearChanged() override;
    void ExcludeFromSending(const CPimBuffer* buffer) { m_excluded.insert(buffer); }

    const CPimValueList& GetChangedValues() const { return m_changed; }
    CPimBufferHandlers& GetHandlers() { return m_handlers; }
    const CPimStructList& GetRootStructs() const { return m_rootStructs; }
    // MIDI structs are built by the MIDI layer and kept here for lookups.
    CPimStructList& GetMidiStructs() { return m_midiStructs; }

    void Dump(CPimTextOut& out) const;
    void DumpTree(CPimTextOut& out) const;

private:
    template <typename Definition>
    struct CPool {
        struct Less {
            using is_transparent = void;
            bool operator()(const std::unique_ptr<Definition>& a, const std::unique_ptr<Definition>& b) const {
                return *a < *b;
            }
        };
        std::set<std::unique_ptr<Definition>, Less> items;
        const Definition* Intern(std::unique_ptr<Definition> definition);
    };

    bool ConvertStruct(int kind, const CPimElementDefinition& element, CPimStructList& output,
                       std::int32_t runningAddress, std::vector<std::string>& building);
    template <typename Change>
    void CommitChanges(std::span<const Change> changes);
    // Marks the values changed, then tells the handlers.
    void CommitValues(std::span<CPimValue* const> values);
    void ApplyDefaults(const CPimValueList& values, std::span<const CPimIntegerChange> numbers,
                       std::span<const CPimStringChange> texts);

    // Counts what a struct and its copies add to the trees; false, with a line on
    // the error output, when the trees would grow past their limits.
    bool CountBuilt(const CPimStruct& structure, bool withChildren, const char* typeName);

    CPimTypeDefinitions m_structTypes;
    CPimElementDefinitions m_rootStructElements;
    CPool<CPimStructDefinition> m_structPool;
    CPool<CPimValueDefinition> m_valuePool;
    CPimStructList m_rootStructs;
    CPimStructList m_midiStructs;
    CPimElementDefinitions m_midiStructElements;
    std::vector<std::unique_ptr<IPimValueOperator>> m_midiMessageValueOperators;
    CPimValueList m_changed;
    std::unordered_set<const CPimBuffer*> m_excluded;
    CPimBufferHandlers m_handlers;
    IPimViewManager* m_viewManager = nullptr;
    IPimResourceTables* m_resourceManager = nullptr;
    CPimTextOut* m_errorOutput = nullptr;
    // What the trees hold so far: buffers (structs and values) and leaf data bytes.
    std::int64_t m_builtBuffers = 0;
    std::int64_t m_builtBytes = 0;
};

#pragma once

#include "Editor/shell/controls/DragDropOperator.h"
#include "framework/views/PimControl.h"

class CPimStateBitmap;

// The small picture the user drags onto the arrange editor to add the edited
// pattern as a step. It refuses to start while the pattern has unsaved edits
// (its value is not 0) and then shows its third state.
class CDragSymbol : public CPimControl, public CDragDropOperator::IHandler {
public:
    // Told when a drag symbol's drag begins (0) and whenever its drag state ends (1).
    class IListener {
    public:
        IListener();
        IListener(const IListener&) = delete;
        IListener& operator=(const IListener&) = delete;
        virtual ~IListener();
        virtual void OnDragSymbolState(int state) { (void)state; }
    };

    CDragSymbol();
    ~CDragSymbol() override;

    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    bool Close() override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    bool OnKey(const CPimKeyInfo& key) override;
    bool OnDragDrop(const CPimDragDropInfo& drop) override;
    void SetFocus(bool on) override;
    // Keeps the model's edited flags in step with the three edit values.
    void Refresh() override;

    void DdoDragBegin(const CPimMouseInfo& mouse, bool started) override;
    void DdoDragEnd(const CPimMouseInfo* mouse, bool dropped) override;
    std::int32_t DdoGetDragData(const CPimMouseInfo& mouse) override;

    void EndDragState();
    static void NotifyListeners(int state);

    // Shared by every drag symbol: a drag is under way, a symbol is held down.
    static bool IsDragging();
    static bool IsPressed();

    const CDragDropOperator& GetOperator() const { return m_operator; }

private:
    bool ValueIsZero() const;

    CPimStateBitmap* m_bitmap = nullptr;
    bool m_acquired = false;
    CDragDropOperator m_operator;
};

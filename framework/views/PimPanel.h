#pragma once

#include "framework/views/PimView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPimControl;
class CPimNodePanel;
class CPimRootPanel;
class CPimStateBitmap;

// A group of views: a root panel (a window) or a node panel (a rectangle inside
// another panel). It draws an optional background bitmap, then its child panels,
// then its controls; it routes input to them and opens and closes with its open
// condition.
class CPimPanel : public CPimView {
public:
    // "bitmapRef", "openCondition", "reverseHandleMouse" after the view's attributes.
    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    bool OnWheel(const CPimWheelInfo& wheel) override;
    bool OnTimer(const CPimTimerInfo& timer) override;
    bool OnDragDrop(const CPimDragDropInfo& drop) override;
    bool OnBuffersChanged(const CPimChangedBuffers& changed) override;
    bool Open() override;
    bool Close() override;
    // Evaluates the open condition again.
    void Refresh() override;
    // Moves the children by the change of the left and top edges.
    void SetRect(const CPimRect& rect) override;
    void Dump(CPimTextOut& out) const override;
    void DumpNames(CPimTextOut& out) const override;

    virtual bool IsNode() const = 0;
    // The path starts with this panel's name; the rest names one of its controls or
    // goes on into the child panels.
    virtual bool FindControl(std::string_view path, CPimControl*& control) const;
    virtual bool FindPanel(std::string_view path, CPimPanel*& panel) const;

    // Opens or closes the panel; when that changed its state, every child is
    // re-associated and so follows it. True when a child reported a change.
    bool SetOpenWithChildren(bool wanted);

    // The first open control that takes the focus (TakesFocus), child panels first as
    // they are built and drawn; null when there is none.
    CPimControl* FindFirstFocusTaker() const;

    void AddChildPanel(std::unique_ptr<CPimNodePanel> panel);
    void AddControl(std::unique_ptr<CPimControl> control);
    const std::vector<std::unique_ptr<CPimNodePanel>>& GetChildPanels() const { return m_childPanels; }
    const std::vector<std::unique_ptr<CPimControl>>& GetControls() const { return m_controls; }
    CPimStateBitmap* GetBitmap() const { return m_bitmap; }
    const std::string& GetOpenCondition() const { return m_condition; }
    std::int32_t GetOpenConditionResult() const { return m_conditionResult; }
    bool IsReverseMouseOrder() const { return m_reverseMouse; }

    ~CPimPanel() override;

protected:
    CPimPanel();
    // Creates the child panels, then the controls, with this panel as parent.
    bool CreateChildren();

private:
    template <typename Event>
    bool Route(const Event& event, bool panelsFirst, bool reverse, bool (CPimView::*handler)(const Event&));

    std::vector<std::unique_ptr<CPimNodePanel>> m_childPanels;
    std::vector<std::unique_ptr<CPimControl>> m_controls;
    CPimStateBitmap* m_bitmap = nullptr;
    bool m_bitmapAcquired = false;
    std::string m_condition = "1";
    std::int32_t m_conditionResult = 1;
    bool m_reverseMouse = false;
};

// A top-level panel: its window belongs to the derived class.
class CPimRootPanel : public CPimPanel {
public:
    CPimView* GetParent() const override { return nullptr; }
    // Window attributes after the panel's: "windowPosition", "closeValueRef",
    // "closeValue", "modal".
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    // The key handlers first, then the focus view of whatever window.
    bool OnKey(const CPimKeyInfo& key) override;
    bool IsNode() const override { return false; }

    // The user closes the window: the close value goes into the close reference and
    // is committed, so the condition closes the panel; a panel without references
    // closes at once.
    void RequestClose();

    CPimPoint GetWindowPosition() const { return m_windowPosition; }
    void SetWindowPosition(CPimPoint position) { m_windowPosition = position; }
    std::int32_t GetCloseValueIndex() const { return m_closeValueIndex; }
    std::int32_t GetCloseValue() const { return m_closeValue; }
    bool IsModal() const { return m_modal; }
    // Whether the panel has its window now (only while open); hover feedback needs one.
    virtual bool HasWindow() const { return false; }

protected:
    CPimPoint m_windowPosition;
    std::int32_t m_closeValueIndex = -1;
    std::int32_t m_closeValue = 0;
    bool m_modal = false;
};

// A panel inside another panel: capture, coordinates and invalidation go through
// its parent.
class CPimNodePanel : public CPimPanel {
public:
    void SetCapture(bool on) override;
    CPimView* GetParent() const override;
    CPimPoint ClientToScreen(CPimPoint point) const override;
    CPimPoint ScreenToClient(CPimPoint point) const override;
    bool Create(CPimPanel* parent) override;
    void Invalidate(const CPimRect* rect = nullptr) override;
    void Update(const CPimRect* rect = nullptr) override;
    bool IsNode() const override { return true; }

private:
    CPimPanel* m_parent = nullptr;
};

// Makes the panels the view manager builds.
class CPimPanelFactory {
public:
    virtual ~CPimPanelFactory() = default;
    virtual std::unique_ptr<CPimRootPanel> CreateRootPanel() = 0;
    virtual std::unique_ptr<CPimNodePanel> CreateNodePanel() = 0;

    // The process-wide factory (CPanelFactory).
    static CPimPanelFactory& GetInstance();
    // Kind 0 root, 1 node; other kinds give null.
    std::unique_ptr<CPimPanel> CreatePanel(int kind);
};

#pragma once

#include "framework/script/PimDefinition.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimGeometry.h"
#include "framework/values/PimValueReference.h"
#include "framework/views/PimChangedBuffers.h"
#include "framework/views/PimEvents.h"

#include <cstdint>
#include <string>

class CDrawInfo;
class CPimPanel;
class CPimTextOut;
class CPimValue;

// Everything the script builds for the screen: root panels, node panels, controls.
// A view has a name, a rectangle, the value references it is bound to, and open,
// focus and capture state; the window layer, the change road and the view manager
// drive it through the virtual operations.
class CPimView {
public:
    CPimView() = default;
    CPimView(const CPimView&) = delete;
    CPimView& operator=(const CPimView&) = delete;
    // Forgets the view wherever the framework still points at it (focus, capture,
    // cursor owner, view mover).
    virtual ~CPimView();

    // Sets the capture flag; the view manager's capture view becomes this view (on)
    // or nobody (off), whichever view held it.
    virtual void SetCapture(bool on);
    virtual CPimView* GetParent() const = 0;
    virtual CPimPoint ClientToScreen(CPimPoint point) const = 0;
    virtual CPimPoint ScreenToClient(CPimPoint point) const = 0;
    // Reads and removes "name", "position" ("x,y") and "size" ("cx,cy").
    virtual bool Read(CPimTags& tags);
    // Makes the rectangle absolute in the root window (adds the parent's top-left)
    // and resolves the value references.
    virtual bool Create(CPimPanel* parent);
    virtual void Draw(const CDrawInfo& drawInfo) = 0;
    // The base passes mouse, key and timer to the view mover while it is on.
    virtual bool OnMouse(const CPimMouseInfo& mouse);
    virtual bool OnWheel(const CPimWheelInfo& wheel);
    virtual bool OnKey(const CPimKeyInfo& key);
    virtual bool OnTimer(const CPimTimerInfo& timer);
    virtual bool OnDragDrop(const CPimDragDropInfo& drop);
    // Null: the whole view.
    virtual void Invalidate(const CPimRect* rect = nullptr) = 0;
    // Invalidates and repaints at once.
    virtual void Update(const CPimRect* rect = nullptr) = 0;
    // Re-resolves the references whose index values changed; when any value of the
    // view changed: Refresh, then Invalidate. True when the view changed.
    virtual bool OnBuffersChanged(const CPimChangedBuffers& changed);
    virtual bool Open();
    virtual bool Close();
    // Derived views re-read their values here.
    virtual void Refresh() {}
    // One view of the process has the focus; giving it takes it from the previous one.
    virtual void SetFocus(bool on);
    virtual bool HasFocus() const;
    // Index -1 means 0; null outside the list.
    virtual const CPimValueReference* GetValueReference(std::int32_t index) const;
    virtual CPimValueReference* GetValueReference(std::int32_t index);
    // The value the reference at the index resolved to; null when there is none.
    virtual CPimValue* GetValue(std::int32_t index) const;
    virtual void SetRect(const CPimRect& rect);
    // The point is in client coordinates; unless captured, a point outside resets
    // the cursor to the arrow.
    virtual void OnSetCursor(CPimPoint point);
    virtual void Dump(CPimTextOut& out) const;
    virtual void DumpNames(CPimTextOut& out) const;

    // The dotted names of the ancestors and the view: main.tools.ok.
    std::string GetFullName() const;
    // Open or Close when the state differs; true when it called one.
    bool SetOpen(bool wanted);
    CPimRect GetRectInParent() const;
    // Resolves every reference again, refreshes, invalidates and takes an empty batch.
    bool Reassociate();
    CPimView* GetRootPanel();
    const CPimView* GetRootPanel() const;

    const std::string& GetName() const { return m_name; }
    const CPimRect& GetRect() const { return m_rect; }
    bool IsOpen() const { return m_open; }
    bool HasCapture() const { return m_capture; }
    CPimValueReferences& GetValueReferences() { return m_references; }
    const CPimValueReferences& GetValueReferences() const { return m_references; }

protected:
    CPimRect m_rect;
    bool m_capture = false;
    std::string m_name;
    CPimValueReferences m_references;
    bool m_open = false;
};

// Where the views write their failures: the view manager's error output, the
// root's when there is no view manager.
CPimTextOut* PimGetViewErrorOutput();

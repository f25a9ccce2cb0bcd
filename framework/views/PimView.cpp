/*
 * Gives the views their common behaviour. Read fills a rectangle relative to the parent, Create
 * shifts it to absolute coordinates and resolves the value references, and later changes arrive
 * through OnBuffersChanged, which refreshes and invalidates. Focus and the view mover are kept by
 * the view manager, so the methods that need them look the manager up at each call and cope with
 * there being none. Read must come before Create, and Create must run once per Read, because it
 * offsets the rectangle in place.
 */
#include "framework/views/PimView.h"

#include "framework/core/PimFramework.h"
#include "framework/script/PimScan.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/PimCursor.h"
#include "framework/views/PimHoverTip.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimViewManager.h"

#include <vector>

CPimTextOut* PimGetViewErrorOutput() {
    CPimViewManager* manager = CPimViewManager::GetInstance();
    return manager ? manager->GetErrorOutput() : PimGetFramework().GetErrorTextOut();
}

CPimView::~CPimView() {
    CPimHoverTip::GetInstance().Forget(this);
    if (CPimViewManager* manager = CPimViewManager::GetInstance()) {
        manager->Forget(this);
    }
    CPimCursor& cursor = CPimCursor::GetInstance();
    // A cursor owned by another view is left as it is.
    if (cursor.GetOwner() == this) {
        cursor.ResetCursor();
    }
}

void CPimView::SetCapture(bool on) {
    m_capture = on;
    if (CPimViewManager* manager = CPimViewManager::GetInstance()) {
        manager->SetCaptureView(on ? this : nullptr);
    }
}

// Erases the tags it understands and leaves the rest for derived classes or for the caller to
// report. A repeated tag overwrites the earlier one. On a bad position or size the rectangle keeps
// its old value, though the tags already read are gone from the list.
bool CPimView::Read(CPimTags& tags) {
    CPimPoint position;
    CPimSize size;
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name == "name") {
            m_name = tag->content;
        } else if (tag->name == "position") {
            if (!PimScanPoint(tag->content, position)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Position is invalid for view. : %s : %s\n", GetFullName().c_str(),
                                  tag->content.c_str());
                return false;
            }
        } else if (tag->name == "size") {
            if (!PimScanSize(tag->content, size)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Size is invalid for view. : %s : %s\n", GetFullName().c_str(),
                                  tag->content.c_str());
                return false;
            }
        } else {
            ++tag;
            continue;
        }
        // erase returns the following tag, so only the unknown-tag branch advances the iterator
        // itself.
        tag = tags.erase(tag);
    }
    // The edges are set after the loop, so position and size may come in either order: position
    // 10,20 with size 100,50 gives left 10, top 20, right 110, bottom 70.
    m_rect = {position.x, position.y, position.x, position.y};
    m_rect.right = CPimRect::PimWrapAdd(position.x, size.cx);
    m_rect.bottom = CPimRect::PimWrapAdd(position.y, size.cy);
    return true;
}

bool CPimView::Create(CPimPanel* parent) {
    if (parent) {
        // The parent's rectangle must be absolute already: a parent at 100,50 moves a child read
        // at 10,20 to 110,70.
        m_rect.Offset(parent->GetRect().left, parent->GetRect().top);
    }
    if (!PimResolveValueReferences(m_references)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to associate view %s.\n", m_name.c_str());
        return false;
    }
    return true;
}

bool CPimView::OnMouse(const CPimMouseInfo& mouse) {
    CPimViewManager* manager = CPimViewManager::GetInstance();
    // Without a manager, or with the mover off, the result is false and the mover never sees the
    // event.
    return manager && manager->GetViewMover().IsEnabled() && manager->GetViewMover().OnMouse(*this, mouse);
}

bool CPimView::OnWheel(const CPimWheelInfo& wheel) {
    (void)wheel;
    return false;
}

bool CPimView::OnKey(const CPimKeyInfo& key) {
    CPimViewManager* manager = CPimViewManager::GetInstance();
    return manager && manager->GetViewMover().IsEnabled() && manager->GetViewMover().OnKey(*this, key);
}

bool CPimView::OnTimer(const CPimTimerInfo& timer) {
    (void)timer;
    CPimViewManager* manager = CPimViewManager::GetInstance();
    return manager && manager->GetViewMover().IsEnabled() && manager->GetViewMover().OnTimer(*this);
}

bool CPimView::OnDragDrop(const CPimDragDropInfo& drop) {
    (void)drop;
    return false;
}

bool CPimView::OnBuffersChanged(const CPimChangedBuffers& changed) {
    // An empty batch changes nothing here, so Reassociate, which sends one, gets an effect from it
    // only through an override.
    if (changed.empty()) {
        return false;
    }
    bool any = false;
    for (CPimValueReference& reference : m_references) {
        const std::vector<CPimValue*>& dependencies = reference.GetDependencies();
        // A changed index can make the reference point to another value, so it is resolved again
        // before Refresh reads it. A reference whose indices did not change counts only when its
        // current value did.
        if (!dependencies.empty() && changed.ContainsAny(dependencies)) {
            reference.Resolve();
            any = true;
        } else if (changed.Contains(reference.GetValue())) {
            any = true;
        }
    }
    // One refresh covers the whole batch, however many references changed.
    if (any) {
        Refresh();
        Invalidate(nullptr);
    }
    return any;
}

bool CPimView::Open() {
    m_open = true;
    return true;
}

bool CPimView::Close() {
    m_open = false;
    return true;
}

void CPimView::SetFocus(bool on) {
    CPimViewManager* manager = CPimViewManager::GetInstance();
    if (!manager) {
        return;
    }
    if (on) {
        CPimView* previous = manager->GetFocusView();
        if (previous && previous != this) {
            // The previous view gives up the focus first, through its virtual SetFocus, so its
            // override runs and the mover hears of the loss before the gain.
            previous->SetFocus(false);
        }
        manager->SetFocusView(this);
        manager->GetViewMover().OnFocus(this, true);
    } else {
        // A view that no longer holds the focus must not clear the entry of the one that does.
        if (manager->GetFocusView() == this) {
            manager->SetFocusView(nullptr);
        }
        manager->GetViewMover().OnFocus(this, false);
    }
}

bool CPimView::HasFocus() const {
    const CPimViewManager* manager = CPimViewManager::GetInstance();
    return manager && manager->GetFocusView() == this;
}

const CPimValueReference* CPimView::GetValueReference(std::int32_t index) const {
    if (index == -1) {
        index = 0;
    }
    // Also catches -1 on an empty list, which has just become 0.
    if (index < 0 || static_cast<std::size_t>(index) >= m_references.size()) {
        return nullptr;
    }
    return &m_references[static_cast<std::size_t>(index)];
}

CPimValueReference* CPimView::GetValueReference(std::int32_t index) {
    // Goes through the virtual const overload, so overriding that one changes the result here too.
    return const_cast<CPimValueReference*>(static_cast<const CPimView*>(this)->GetValueReference(index));
}

CPimValue* CPimView::GetValue(std::int32_t index) const {
    const CPimValueReference* reference = GetValueReference(index);
    return reference ? reference->GetValue() : nullptr;
}

void CPimView::SetRect(const CPimRect& rect) { m_rect = rect; }

void CPimView::OnSetCursor(CPimPoint point) {
    if (!m_capture && !m_rect.Contains(point)) {
        CPimCursor::GetInstance().ResetCursor();
    }
}

void CPimView::Dump(CPimTextOut& out) const {
    out.WriteFormat("%s, ", GetFullName().c_str());
    out.WriteFormat("position=%ld %ld, ", static_cast<long>(m_rect.left), static_cast<long>(m_rect.top));
    out.WriteFormat("size=%ld %ld, ", static_cast<long>(m_rect.Width()), static_cast<long>(m_rect.Height()));
}

void CPimView::DumpNames(CPimTextOut& out) const { out.WriteFormat("%s\n", GetFullName().c_str()); }

std::string CPimView::GetFullName() const {
    std::string name = m_name;
    // Each ancestor's name goes in front, from the nearest one up to the root; a view without a
    // parent gives its bare name.
    for (const CPimView* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        name = ancestor->GetName() + "." + name;
    }
    return name;
}

// The result says that the state differed, not that Open or Close succeeded: what they return is
// dropped.
bool CPimView::SetOpen(bool wanted) {
    if (wanted == m_open) {
        return false;
    }
    if (wanted) {
        Open();
    } else {
        Close();
    }
    return true;
}

CPimRect CPimView::GetRectInParent() const {
    CPimRect rect = m_rect;
    if (const CPimView* parent = GetParent()) {
        // Takes back the shift made in Create: 110,70 inside a parent at 100,50 gives 10,20.
        rect.Offset(CPimRect::PimWrapNegate(parent->GetRect().left), CPimRect::PimWrapNegate(parent->GetRect().top));
    }
    return rect;
}

bool CPimView::Reassociate() {
    // A reference that no longer resolves keeps the value it had.
    for (CPimValueReference& reference : m_references) {
        reference.Resolve();
    }
    // Must follow the loop so that derived views read the newly resolved values.
    Refresh();
    Invalidate(nullptr);
    OnBuffersChanged(CPimChangedBuffers{});
    return true;
}

// A view without a parent is its own root.
CPimView* CPimView::GetRootPanel() {
    CPimView* view = this;
    while (CPimView* parent = view->GetParent()) {
        view = parent;
    }
    return view;
}

const CPimView* CPimView::GetRootPanel() const { return const_cast<CPimView*>(this)->GetRootPanel(); }

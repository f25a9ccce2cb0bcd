/*
 * Shows a state bitmap that works as a drag handle and reports its drag to registered listeners. A
 * left press sets the shared flags and takes the capture; from then on the embedded operator
 * judges the moves and calls back through the Ddo methods, which update the flags, repaint and
 * notify. Release, cancel and loss of focus all end in EndDragState. Read has to find the bitmap
 * before Create can acquire it and size the control, and the destructor gives it back.
 */
#include "Editor/shell/controls/DragSymbol.h"

#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/ControlAttributes.h"
#include "audio/ListenerRegistry.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/values/PimBuffer.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimCursor.h"


namespace {

struct CSharedDragState {
    bool dragging = false;
    bool pressed = false;
};

CSharedDragState& Shared() {
    static CSharedDragState state;
    return state;
}

using CListeners = CListenerRegistry<CDragSymbol::IListener>;

// The number in the symbol's payload: it names the shared drag state, which no
// receiver reads (none has the symbol's kind), but it must not be 0.
constexpr std::int32_t kSharedDragData = 1;
constexpr std::int32_t kCursorDrag = 14;
constexpr std::int32_t kCursorOpenHand = 3;

}  // namespace

// Registration is tied to the listener's lifetime, so deriving from IListener is enough to be
// notified.
CDragSymbol::IListener::IListener() { CListeners::Add(this); }

CDragSymbol::IListener::~IListener() { CListeners::Remove(this); }

// The operator may send but not receive. With a threshold of 0 the first captured move records the
// starting point, and the next one that differs by a single pixel starts the drag.
CDragSymbol::CDragSymbol() : m_operator(true, false, "dragPattern") { m_operator.SetThreshold(0); }

CDragSymbol::~CDragSymbol() {
    if (m_acquired && m_bitmap) {
        m_bitmap->Release();
    }
}

const std::string& CDragSymbol::GetTypeName() const {
    static const std::string name = "dragSymbol";
    return name;
}

bool CDragSymbol::IsDragging() { return Shared().dragging; }
bool CDragSymbol::IsPressed() { return Shared().pressed; }

void CDragSymbol::NotifyListeners(int state) {
    CListeners::Notify([state](IListener& listener) { listener.OnDragSymbolState(state); });
}

bool CDragSymbol::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    auto& bitmaps = CPimResourceManager::GetInstance()->GetBitmaps();
    // The bitmap stays owned by the resource manager. If the attribute is repeated the last one
    // counts, and an unknown name fails the read.
    const bool read = TakeAttributes(tags, "bitmapRef", *this, [this, &bitmaps](const std::string& text) {
        CPimStateBitmap* bitmap = bitmaps.Find(text);
        if (!bitmap) {
            return false;
        }
        m_bitmap = bitmap;
        return true;
    });
    if (!read) {
        return false;
    }
    if (!m_bitmap) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no bitmap reference for %s. : %s\n",
                        GetTypeName().c_str(), GetFullName().c_str());
        return false;
    }
    for (const char* name : {"wq.arrangeEdit.isEdit", "wq.drumKitEdit.isEdit"}) {
        // A name without a buffer is left out rather than failing the read.
        if (FindBuffer(name)) {
            m_references.emplace_back(name);
        }
    }
    return true;
}

bool CDragSymbol::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        return false;
    }
    if (!m_bitmap || !m_bitmap->Acquire()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for %s. : %s\n", GetTypeName().c_str(),
                        GetFullName().c_str());
        return false;
    }
    // Set only after a successful Acquire, so the destructor releases nothing it does not hold.
    m_acquired = true;
    const CPimSize size = m_bitmap->GetStateSize();
    // The bitmap decides the size and the script's right and bottom are overwritten: left 20 with
    // a state 16 wide gives right 36.
    m_rect.right = m_rect.left + size.cx;
    m_rect.bottom = m_rect.top + size.cy;
    // The operator ignores events until this call gives it a control and a handler.
    return m_operator.Register(this, this);
}

bool CDragSymbol::Close() {
    // A symbol closed in the middle of its gesture gives the capture back.
    if (HasCapture()) {
        SetCapture(false);
    }
    return CPimControl::Close();
}

// A control without a value counts as zero, so it can be dragged.
bool CDragSymbol::ValueIsZero() const {
    const CPimValue* value = GetValue(-1);
    return !value || value->GetInteger() == 0;
}

void CDragSymbol::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_bitmap || !drawInfo.IsVisible(GetRect())) {
        return;
    }
    // A value other than 0 outranks the drag flags. Those are shared, so a symbol drawn while
    // another one is held also shows state 1.
    const std::int32_t state = !ValueIsZero() ? 2 : (Shared().dragging || Shared().pressed ? 1 : 0);
    m_bitmap->Draw(drawInfo, {GetRect().left, GetRect().top}, state);
}

bool CDragSymbol::OnMouse(const CPimMouseInfo& mouse) {
    if (!HasCapture() && !GetRect().Contains(mouse.point)) {
        return CPimView::OnMouse(mouse);
    }
    // A release skips the base class, and an event the operator handled still reaches the switch
    // below, where the flags and cursor are kept up to date.
    if (!m_operator.OnMouse(mouse) && mouse.kind != CPimMouseInfo::kLeftUp && CPimView::OnMouse(mouse)) {
        return true;
    }
    switch (mouse.kind) {
    case CPimMouseInfo::kLeftDown:
        // Refusing before the capture is taken is what blocks the drag, since the operator reacts
        // to moves only under capture.
        if (!ValueIsZero()) {
            return false;
        }
        Shared().pressed = true;
        m_operator.TakeCapture();
        Invalidate();
        CPimCursor::GetInstance().SetCursor(kCursorDrag, this);
        return true;
    case CPimMouseInfo::kLeftUp:
        // A captured release has already cleared these through DdoDragEnd; this covers a release
        // over the symbol without capture.
        Shared().dragging = false;
        Shared().pressed = false;
        return false;
    case CPimMouseInfo::kMove:
        // The open hand appears only while no symbol is held and a press would be accepted.
        if (!Shared().pressed && ValueIsZero()) {
            CPimCursor::GetInstance().SetCursor(kCursorOpenHand, this);
        }
        return false;
    default:
        return false;
    }
}

bool CDragSymbol::OnKey(const CPimKeyInfo& key) {
    if (CPimView::OnKey(key)) {
        return true;
    }
    // The operator sees only keys the base class left alone, and its answer is dropped, so Escape
    // stays unhandled here and can travel on.
    m_operator.OnKey(key);
    return false;
}

bool CDragSymbol::OnDragDrop(const CPimDragDropInfo& drop) { return m_operator.OnDragDrop(drop); }

void CDragSymbol::SetFocus(bool on) {
    CPimView::SetFocus(on);
    if (!on) {
        EndDragState();
    }
}

void CDragSymbol::Refresh() {
    const CBufferAccessor& values = CBufferAccessor::GetInstance();
    const CPimValue* arrangeEdited = values.GetArrangeIsEdit();
    const CPimValue* kitEdited = values.GetDrumKitIsEdit();
    if (!CDomain::GetInstance().IsStarted() || !arrangeEdited || !kitEdited) {
        return;
    }
    CModel& model = CModel::GetInstance();
    // The control's own value stands for the pattern. Value 0 with a modified working pattern is a
    // mismatch; flags are synchronized only on a mismatch, so a refresh with equal states changes
    // nothing.
    const bool patternDiffers = !ValueIsZero() != model.GetWorkingPattern().modified;
    const bool arrangeDiffers = (arrangeEdited->GetInteger() != 0) != model.GetWorkingArrange().modified;
    const bool kitDiffers = (kitEdited->GetInteger() != 0) != model.GetWorkingDrumKit().modified;
    if (patternDiffers || arrangeDiffers || kitDiffers) {
        model.SyncEditFlags();
    }
}

void CDragSymbol::DdoDragBegin(const CPimMouseInfo&, bool) {
    // The flag is set before listeners are told, so one that asks IsDragging gets the new state.
    Shared().dragging = true;
    Invalidate();
    NotifyListeners(0);
}

void CDragSymbol::DdoDragEnd(const CPimMouseInfo*, bool) { EndDragState(); }

std::int32_t CDragSymbol::DdoGetDragData(const CPimMouseInfo&) { return kSharedDragData; }

// Runs for a press released without movement and for a plain loss of focus too, so listeners must
// accept a 1 with no 0 before it, or several in a row.
void CDragSymbol::EndDragState() {
    Shared().dragging = false;
    Shared().pressed = false;
    Invalidate();
    NotifyListeners(1);
}

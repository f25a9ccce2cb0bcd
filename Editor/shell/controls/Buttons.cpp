/*
 * Implements the push buttons: how they react to press and release, choose a picture state and
 * label, and start their action. AButton holds the shared path: OnPressed and OnReleased write the
 * results of optional expressions, and DrawButton picks the state and calls DrawBitmap and
 * DrawLabel, which the rectangular and circular variants override. The command, connect, write and
 * play buttons act after the common release handling, and only if the mouse is still inside.
 * Connection and preview changes merely cause a redraw, as state and label are looked up while
 * drawing.
 */
#include "Editor/shell/controls/Buttons.h"

#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/FlagScope.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/ControlAttributes.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/core/PimTextWriter.h"
#include "framework/values/PimExpression.h"
#include "framework/views/DrawInfo.h"

#include <algorithm>

// ---- AButton

const std::string& AButton::GetTypeName() const {
    static const std::string name = "button";
    return name;
}

bool AButton::Read(CPimTags& tags) {
    if (!CPimUnlatchButton::Read(tags)) {
        return false;
    }
    std::int32_t front = 1;
    if (!TakeNumberAttribute(tags, "isFrontLabel", *this, front)) {
        return false;
    }
    m_isFrontLabel = front != 0;
    // Checked now: the names in the expressions become references of the button.
    const auto expression = [this](std::string& target) {
        // The inner function keeps a reference to the member it fills, not to a local, so it stays
        // valid after the outer one returns. The evaluated number is thrown away here.
        return [this, &target](const std::string& text) {
            target = text;
            std::int32_t ignored = 0;
            return PimEvaluateExpressionAddRefs(text, ignored, m_references);
        };
    };
    return TakeAttributes(tags, "pressValue", *this, expression(m_pressValue)) &&
           TakeAttributes(tags, "releaseValue", *this, expression(m_releaseValue));
}

// Puts the result into the button's value. An empty expression or one that cannot be evaluated
// leaves the value as it was.
void AButton::WriteResult(const std::string& expression) {
    std::int32_t result = 0;
    if (expression.empty() || !Evaluate(expression, result)) {
        return;
    }
    SetBufferValue(GetValue(-1), result);
    CommitBuffers();
}

void AButton::OnPressed(const CPimMouseInfo& mouse) {
    CPimUnlatchButton::OnPressed(mouse);
    // Runs after the base class has handled the press, so the expression sees whatever that
    // changed.
    WriteResult(m_pressValue);
}

void AButton::OnReleased(const CPimMouseInfo& mouse) {
    // Set until this method returns, covering both the base class's release handling and the write
    // of the expression's result; DrawButton reads it.
    U::CFlagScope releasing(m_releasing);
    CPimUnlatchButton::OnReleased(mouse);
    WriteResult(m_releaseValue);
}

std::int32_t AButton::ClampState(std::int32_t state) const {
    // With no states at all the upper bound is still 0, because std::clamp needs a bound that is
    // not below the lower one.
    return std::clamp(state, 0, std::max(GetStateCount() - 1, 0));
}

void AButton::Draw(const CDrawInfo& drawInfo) { DrawButton(drawInfo, GetRect()); }

void AButton::DrawButton(const CDrawInfo& drawInfo, const CPimRect& rect) {
    if (!IsOpen() || !GetBitmap() || !drawInfo.IsVisible(rect)) {
        return;
    }
    std::int32_t state = GetDrawState();
    // The pressed look stays while the release's work runs (a message box, say).
    if (m_releasing && !GetFunction().empty() && state % 2 == 0 && state + 1 < GetStateCount()) {
        ++state;
    }
    // Whatever is drawn last lies on top, so this setting decides whether the picture can cover
    // the label.
    if (m_isFrontLabel) {
        DrawBitmap(drawInfo, {rect.left, rect.top}, state);
        DrawLabel(drawInfo, rect, state);
    } else {
        DrawLabel(drawInfo, rect, state);
        DrawBitmap(drawInfo, {rect.left, rect.top}, state);
    }
}

void AButton::DrawBitmap(const CDrawInfo& drawInfo, CPimPoint topLeft, std::int32_t state) {
    if (CPimStateBitmap* bitmap = GetBitmap()) {
        bitmap->Draw(drawInfo, topLeft, state);
    }
}

void AButton::DrawLabel(const CDrawInfo& drawInfo, const CPimRect& rect, std::int32_t state) {
    const auto& writers = GetTextWriters();
    const std::int32_t n = static_cast<std::int32_t>(writers.size());
    if (n == 0) {
        return;
    }
    CPimRect textRect = rect;
    if (IsHighlighted() && !IsFlatLabel()) {
        // A highlighted label moves one pixel right and down unless it is flat.
        textRect.Offset(1, 1);
    }
    const std::int32_t s = GetStateCount();
    std::int32_t chosen = 0;
    // Picks a text style by state. With 4 states, 4 writers map one to one; 2 writers serve a pair
    // each, states 0 and 1 the first, 2 and 3 the second; a single writer serves all.
    if (n >= s) {
        chosen = state;
    } else if (n >= s / 2) {
        chosen = state / 2;
    }
    writers[static_cast<std::size_t>(std::clamp(chosen, 0, n - 1))]->Draw(drawInfo, textRect, GetLabel());
}

// ---- CRectButton

const std::string& CRectButton::GetTypeName() const {
    static const std::string name = "rectButton";
    return name;
}

bool CRectButton::Read(CPimTags& tags) {
    if (!AButton::Read(tags)) {
        return false;
    }
    return TakeAttributes(tags, "omitSize", *this, [this](const std::string& text) {
        return ParsePairAttribute(text, m_omitSize.cx, m_omitSize.cy);
    });
}

bool CRectButton::Create(CPimPanel* parent) {
    if (!AButton::Create(parent)) {
        return false;
    }
    // Tested against the size as read, before the cut below shrinks the rect. A button smaller
    // than its cut size is not created.
    if (m_rect.Width() < m_omitSize.cx || m_rect.Height() < m_omitSize.cy) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "less than 'omitSize'. : %s : %s\n", GetTypeName().c_str(),
                        GetFullName().c_str());
        return false;
    }
    m_bitmapOperator.SetBitmap(GetBitmap());
    if (IsCut()) {
        // Set once and used by every later DrawCorners call, so nothing else may change this
        // operator's layout.
        m_bitmapOperator.SetCornerLayout(m_omitSize);
        m_rect.right = m_rect.left + m_omitSize.cx;
        m_rect.bottom = m_rect.top + m_omitSize.cy;
    }
    return true;
}

void CRectButton::DrawButton(const CDrawInfo& drawInfo, const CPimRect& rect) {
    if (!IsCut()) {
        AButton::DrawButton(drawInfo, rect);
        return;
    }
    // Only the top-left corner of the passed rect counts; the size comes from m_omitSize, to match
    // the layout made in Create.
    AButton::DrawButton(drawInfo, {rect.left, rect.top, rect.left + m_omitSize.cx, rect.top + m_omitSize.cy});
}

void CRectButton::DrawBitmap(const CDrawInfo& drawInfo, CPimPoint topLeft, std::int32_t state) {
    if (IsCut()) {
        m_bitmapOperator.DrawCorners(drawInfo, topLeft, state);
    } else {
        AButton::DrawBitmap(drawInfo, topLeft, state);
    }
}

// ---- CCircleButton

const std::string& CCircleButton::GetTypeName() const {
    static const std::string name = "circleButton";
    return name;
}

bool CCircleButton::Read(CPimTags& tags) {
    return AButton::Read(tags) && TakeNumberAttribute(tags, "halfMode", *this, m_halfMode);
}

// Limits the button to a circle, and in the half modes to its upper or lower half, before the
// common handling sees the mouse.
bool CCircleButton::OnMouse(const CPimMouseInfo& mouse) {
    const CPimRect& r = GetRect();
    const std::int64_t d = std::min<std::int64_t>(r.Width(), r.Height());
    const std::int64_t cx = (std::int64_t{r.left} + r.right) / 2;
    const std::int64_t cy = (std::int64_t{r.top} + r.bottom) / 2;
    const std::int64_t dx = mouse.point.x - cx;
    const std::int64_t dy = mouse.point.y - cy;
    const std::int64_t radius = d / 2;
    // The circle has the shorter side as its diameter: a 30 by 20 button has radius 10, and a
    // point exactly 10 away is outside. Comparing squares avoids a root.
    const bool inside = r.Contains(mouse.point) && dx * dx + dy * dy < radius * radius;
    // With the mouse captured, events from outside still go on, or a release out there would be
    // missed.
    if (!HasCapture() && !inside) {
        return false;
    }
    bool insideHalf = inside;
    if (m_halfMode == 1) {
        // The centre row belongs to both halves, since both tests include equality.
        insideHalf = inside && cy >= mouse.point.y;
    } else if (m_halfMode == 2) {
        insideHalf = inside && mouse.point.y >= cy;
    }
    if (!HasCapture() || mouse.kind != CPimMouseInfo::kMove) {
        // The flag lasts only through captured moves, so any other event, a release included,
        // starts from the normal look.
        m_leftHalfWhilePressed = false;
    }
    if (m_halfMode == 1 || m_halfMode == 2) {
        const bool press = mouse.kind == CPimMouseInfo::kLeftDown || mouse.kind == CPimMouseInfo::kLeftDoubleClick;
        // A press in the inactive half is refused as if it were outside the button, the second
        // press of a double click too.
        if (press && !insideHalf) {
            return false;
        }
        if (mouse.kind == CPimMouseInfo::kMove && HasCapture()) {
            const bool left = !(inside && insideHalf);
            // Redraws only when the pointer crosses the border, not on each move.
            if (left != m_leftHalfWhilePressed) {
                m_leftHalfWhilePressed = left;
                Invalidate();
            }
        }
    }
    return AButton::OnMouse(mouse);
}

void CCircleButton::DrawBitmap(const CDrawInfo& drawInfo, CPimPoint topLeft, std::int32_t state) {
    // While the pointer is off the active half, an odd state is drawn as the even one before it, 1
    // as 0, so the button looks released although it is still held.
    AButton::DrawBitmap(drawInfo, topLeft, m_leftHalfWhilePressed && state % 2 == 1 ? state - 1 : state);
}

void CCircleButton::DrawLabel(const CDrawInfo& drawInfo, const CPimRect& rect, std::int32_t state) {
    CPimRect half = rect;
    const std::int32_t height = rect.Height();
    if (m_halfMode == 1) {
        // Centres the label in the active half. A height of 25 leaves 13 rows in either mode,
        // since the halved amount is rounded down.
        half.bottom -= height / 2;
    } else if (m_halfMode == 2) {
        half.top += height / 2;
    }
    AButton::DrawLabel(drawInfo, half, state);
}

// ---- the fixed-job buttons

namespace {

// Redraws and tells whether the release happened inside the button.
bool ReleasedInside(CPimControl& button, const CPimMouseInfo& mouse) {
    button.Invalidate();
    return button.GetRect().Contains(mouse.point);
}

}  // namespace

const std::string& CCommandButton::GetTypeName() const {
    static const std::string name = "commandButton";
    return name;
}

void CCommandButton::OnReleased(const CPimMouseInfo& mouse) {
    // The common handling, with its value write, is finished before the named action starts.
    AButton::OnReleased(mouse);
    if (ReleasedInside(*this, mouse)) {
        CDomain::GetInstance().DoNamedAction(GetFunction());
    }
}

// The model keeps a pointer to this button, so the destructor has to remove it again.
CConnectButton::CConnectButton() { CModel::GetInstance().AddListener(this); }

CConnectButton::~CConnectButton() { CModel::GetInstance().RemoveListener(this); }

const std::string& CConnectButton::GetTypeName() const {
    static const std::string name = "connectButton";
    return name;
}

void CConnectButton::OnReleased(const CPimMouseInfo& mouse) {
    AButton::OnReleased(mouse);
    if (ReleasedInside(*this, mouse)) {
        CDomain::GetInstance().DoNamedAction(GetFunction());
    }
}

// DrawLabel asks for this text on each draw, so a redraw is enough to follow the connection.
std::string CConnectButton::GetLabel() const {
    static const std::string disconnect = "DISCONNECT";
    static const std::string connect = "CONNECT";
    return CDomain::GetInstance().IsConnected() ? disconnect : connect;
}

bool CConnectButton::OnModelEvent(const CModelEvent& event, int, int) {
    if (event.code == CModelEvent::kConnection) {
        Invalidate();
    }
    return true;
}

CWriteButton::CWriteButton() { CModel::GetInstance().AddListener(this); }

CWriteButton::~CWriteButton() { CModel::GetInstance().RemoveListener(this); }

const std::string& CWriteButton::GetTypeName() const {
    static const std::string name = "writeButton";
    return name;
}

void CWriteButton::OnReleased(const CPimMouseInfo& mouse) {
    AButton::OnReleased(mouse);
    if (ReleasedInside(*this, mouse)) {
        CDomain::GetInstance().DoNamedAction(GetFunction());
    }
}

bool CWriteButton::IsEnabled() const { return CDomain::GetInstance().IsConnected(); }

bool CWriteButton::OnModelEvent(const CModelEvent& event, int, int) {
    if (event.code == CModelEvent::kConnection) {
        Invalidate();
    }
    return true;
}

// Without a connection the button shows state 4, or the last state if the bitmap has fewer: with 4
// states that is 3.
std::int32_t CWriteButton::GetDrawState() const { return IsEnabled() ? GetState() : ClampState(4); }

const std::string& CPlayButton::GetTypeName() const {
    static const std::string name = "playButton";
    return name;
}

bool CPlayButton::Create(CPimPanel* parent) {
    if (!CRectButton::Create(parent)) {
        return false;
    }
    // Decided once from the function's name, so a function changed after creation would not alter
    // the look.
    m_isStopButton = GetFunction() == "StopPattern" || GetFunction() == "StopArrange";
    return true;
}

// Stop buttons use the second pair of states: 0 and 1 become 2 and 3. With only two states both
// end up as 1.
std::int32_t CPlayButton::GetDrawState() const { return m_isStopButton ? ClampState(GetState() + 2) : GetState(); }

void CPlayButton::OnReleased(const CPimMouseInfo& mouse) {
    AButton::OnReleased(mouse);
    if (!ReleasedInside(*this, mouse)) {
        return;
    }
    RunPlayFunction(GetFunction());
}

// Maps a function name to its preview call; any other name does nothing.
void RunPlayFunction(const std::string& function) {
    CDomain& domain = CDomain::GetInstance();
    if (function == "PlayPattern") {
        domain.StartPatternPreview(false);
    } else if (function == "StopPattern") {
        // The flag scope ends with this branch, so it spans just the stop call below.
        U::CFlagScope byButton(PatternStopByButton);
        domain.StopPreviewsForPattern(true);
    } else if (function == "PlayArrange") {
        domain.StartArrangePreview(false);
    } else if (function == "StopArrange") {
        U::CFlagScope byButton(ArrangeStopByButton);
        domain.StopPreviewsForArrange(true);
    }
}

// The reported state is ignored; a redraw is all that is done here.
void CPlayButton::OnPreviewState(int) { Invalidate(); }

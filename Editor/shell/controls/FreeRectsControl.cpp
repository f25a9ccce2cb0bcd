/*
 * Runs the interaction of a scrollable control with freely placed items: attributes, mouse, keys,
 * selection, dragging, scrolling, tips and in-place text editing. The object behind GetCache holds
 * the positions and draws, while the control holds the model items, the drag state and the
 * bindings to outside scroll values. A left press goes through Press, DragMove and Release to
 * EndDrag, which resets the drag state and commits. Rebuilding replaces the cached items, so
 * references that must outlast it are kept as ids. Read has to precede Create, because it makes
 * the cache.
 */
#include "Editor/shell/controls/FreeRectsControl.h"

#include "Editor/domain/model/FlagScope.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/BitmapOperator.h"
#include "Editor/shell/controls/ControlAttributes.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimManagers.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/PimTextWriter.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "framework/values/PimValueReference.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimCursor.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PopupEdit.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

// One counter serves the model items of every control of this kind, so two of them share an id
// only after the counter wraps or SetNextId moves it back.
AFreeRectsControl::ItemId& NextId() {
    static AFreeRectsControl::ItemId next = 2;
    return next;
}

// Set while a control of this kind holds the capture; the others then leave out Hover. There is
// one slot, so the latest capture replaces an earlier entry.
AFreeRectsControl*& Capturing() {
    static AFreeRectsControl* capturing = nullptr;
    return capturing;
}

// With low above high the result is low, a case in which std::clamp would be undefined.
std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    return std::max(low, std::min(value, high));
}

using FreeRectsMath::WrapAdd;
using FreeRectsMath::WrapSub;

CPimValue* ResolveReference(const std::string& text) {
    CPimValueReference reference(text);
    return reference.Resolve() ? reference.GetValue() : nullptr;
}

}  // namespace

AFreeRectsControl::AModelItem::AModelItem() : m_id(NextId()) {
    ItemId& next = NextId();
    ++next;
    if (next == 0) {
        next = 2;  // 0 means no item and 1 is kept for the drop after the last step
    }
}

// Lower numbers are raised to 2, so the two reserved ids are not handed out.
void AFreeRectsControl::AModelItem::SetNextId(ItemId next) { NextId() = next < 2 ? 2 : next; }

AFreeRectsControl::AFreeRectsControl() : m_dragDrop(true, true, CDragDropOperator::kUnknownPrefix) {}

AFreeRectsControl::~AFreeRectsControl() {
    // Only this control's own entry is cleared, since another control may hold the capture. Left
    // in place, the pointer would dangle.
    if (Capturing() == this) {
        Capturing() = nullptr;
    }
    m_modelItems.clear();
}

AFreeRectsControl* AFreeRectsControl::GetCapturingControl() { return Capturing(); }

const std::string& AFreeRectsControl::GetTypeName() const {
    static const std::string name = "freeRectItemControl";
    return name;
}

// Releasing clears the shared entry without asking whose it is, so call it with false only while
// this control holds the capture, as EndDrag makes sure.
void AFreeRectsControl::SetCapture(bool on) {
    CPimControl::SetCapture(on);
    Capturing() = on ? this : nullptr;
}

// Reading the element.

bool AFreeRectsControl::ReadAttributes(CPimTags& tags, CFreeRectsAttributes& attributes) {
    // The order matters: four vertical names, then four horizontal ones, each set as current
    // lower, current upper, scroll lower, scroll upper. The code at the end takes a set from
    // ranges + axis * 4 and fills CAxisBinding by position.
    static const char* const kRangeNames[8] = {
        "vCurrentRangeLowerValueRef", "vCurrentRangeUpperValueRef", "vScrollRangeLowerValueRef",
        "vScrollRangeUpperValueRef",  "hCurrentRangeLowerValueRef", "hCurrentRangeUpperValueRef",
        "hScrollRangeLowerValueRef",  "hScrollRangeUpperValueRef"};
    struct CNumber {
        const char* name;
        std::int32_t* field;
    };
    const CNumber numbers[] = {{"embankmentLeft", &attributes.embankmentLeft},
                               {"embankmentTop", &attributes.embankmentTop},
                               {"embankmentRight", &attributes.embankmentRight},
                               {"embankmentBottom", &attributes.embankmentBottom},
                               {"contentsMarginRight", &attributes.contentsMarginRight},
                               {"contentsMarginBottom", &attributes.contentsMarginBottom}};
    struct CColour {
        const char* name;
        CPimColor* field;
    };
    const CColour colours[] = {{"listBackColor", &attributes.listBack},
                               {"embankmentBackColor", &attributes.embankmentBack},
                               {"itemBackColor", &attributes.itemBack},
                               {"itemSelectColor", &attributes.itemSelect},
                               {"itemCurrentColor", &attributes.itemCurrent},
                               {"dragAroundColor", &attributes.dragAround}};
    struct CFlag {
        const char* name;
        bool* field;
    };
    const CFlag flags[] = {{"enableAroundSelect", &enableAroundSelect},
                           {"enableMultiSelect", &enableMultiSelect},
                           {"enableItemDrag", &enableItemDrag},
                           {"enableItemDrop", &enableItemDrop}};

    CPimValue* activate = nullptr;
    std::string activateText;
    CPimValue* ranges[8] = {};
    std::string rangeTexts[8];
    CPimResourceManager* resources = CPimResourceManager::GetInstance();
    // Tags handled here are erased and unknown ones stay in the list. The loop header has no step
    // because erase already returns the next tag. A known name with a bad value ends the reading
    // at once, with the earlier tags already removed.
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::string& name = tag->name;
        const std::string& text = tag->content;
        bool known = true;
        bool valid = true;
        if (name == "activateValueRef") {
            activate = ResolveReference(text);
            activateText = text;
            valid = activate != nullptr;
        } else if (name == "textWriterRef") {
            m_textWriter = resources ? resources->GetTextWriters().Find(text) : nullptr;
            valid = m_textWriter != nullptr;
        } else if (name == "panelPictureRef") {
            // Only checks that the bitmap exists. Read looks it up again by name once there is a
            // cache to receive the picture.
            valid = resources && resources->GetBitmaps().Find(text) != nullptr;
            m_panelPicture = text;
        } else {
            // The tables are tried in turn, and known keeps a later table from handling a name
            // that an earlier one has taken.
            known = false;
            for (std::int32_t i = 0; i < 8 && !known; ++i) {
                if (name == kRangeNames[i]) {
                    known = true;
                    ranges[i] = ResolveReference(text);
                    rangeTexts[i] = text;
                    valid = ranges[i] != nullptr;
                }
            }
            for (const CNumber& number : numbers) {
                if (!known && name == number.name) {
                    known = true;
                    valid = ParseNumberAttribute(text, *number.field);
                }
            }
            for (const CColour& colour : colours) {
                if (!known && name == colour.name) {
                    known = true;
                    valid = PimScanColor(text, *colour.field);
                }
            }
            for (const CFlag& flag : flags) {
                if (!known && name == flag.name) {
                    known = true;
                    // Parsed into a local, so a text that is not a number leaves the flag as it
                    // was.
                    std::int32_t number = 0;
                    valid = ParseLong(text.c_str(), number);
                    if (valid) {
                        *flag.field = number != 0;
                    }
                }
            }
        }
        if (!known) {
            ++tag;
            continue;
        }
        if (!valid) {
            WriteAttributeError(*this, name, text);
            return false;
        }
        tag = tags.erase(tag);
    }
    // The ranges count only with the activate value and in complete sets of four.
    if (activate) {
        m_activate = activate;
        // ResolveReference hands back only the value pointer and lets its reference go, so the
        // text is resolved once more to have a reference that the control can keep in its list.
        CPimValueReference reference(activateText);
        reference.Resolve();
        GetValueReferences().push_back(std::move(reference));
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            CPimValue** set = ranges + axis * 4;
            if (set[0] && set[1] && set[2] && set[3]) {
                CAxisBinding& binding = axis == 0 ? m_vertical : m_horizontal;
                binding = {set[0], set[1], set[2], set[3]};
                CPimValueReference lower(rangeTexts[axis * 4]);
                lower.Resolve();
                GetValueReferences().push_back(std::move(lower));
            }
        }
    }
    return true;
}

bool AFreeRectsControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    const std::string full = GetFullName();
    // Made before the cache, so reading the attributes of the key operator must not rely on
    // GetCache.
    m_keys = std::make_unique<CKeyOperator>(*this);
    if (!m_keys->Read(tags)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to convert key operator for %s. : %s\n", GetTypeName().c_str(),
                        full.c_str());
        return false;
    }
    auto tip = std::make_unique<CItemTipBarOperator>(*this);
    const std::int32_t tipResult = tip->Read(tags);
    if (tipResult == CPimTipBarOperator::kReadFailed) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to convert tip bar operator for %s. : %s\n",
                        GetTypeName().c_str(), full.c_str());
        return false;
    }
    // Kept only if the element asks for tips. Otherwise m_tip stays null, and users of it have to
    // test for that.
    if (tipResult == CPimTipBarOperator::kWanted) {
        m_tip = std::move(tip);
    }
    CFreeRectsAttributes attributes;
    if (!ReadAttributes(tags, attributes)) {
        return false;
    }
    std::string errorText;
    // Needs the finished attributes, so it follows ReadAttributes. The text writer and the picture
    // found there can be handed over only afterwards, when the cache exists.
    if (!CreateCache(attributes, errorText)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "%s for %s. : %s \n", errorText.c_str(), GetTypeName().c_str(),
                        full.c_str());
        return false;
    }
    ACache* cache = GetCache();
    if (!cache) {
        return false;
    }
    cache->SetTextWriter(m_textWriter);
    if (!m_panelPicture.empty()) {
        CPimResourceManager* resources = CPimResourceManager::GetInstance();
        auto picture = std::make_unique<CBitmapOperator>();
        picture->SetBitmap(resources ? resources->GetBitmaps().Find(m_panelPicture) : nullptr);
        cache->SetPanelPicture(std::move(picture));
    }
    return true;
}

bool AFreeRectsControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        return false;
    }
    ACache* cache = GetCache();
    if (!cache || !cache->CreateResources(*this)) {
        return false;
    }
    // Comes last, so a control whose cache or bitmap failed is not registered for drag and drop.
    return m_dragDrop.Register(this, this);
}

bool AFreeRectsControl::Open() {
    // Sets the full ranges before the base class opens the control, and makes no commit of its
    // own.
    PublishScroll(true, false);
    return CPimControl::Open();
}

bool AFreeRectsControl::Close() { return CPimControl::Close(); }

void AFreeRectsControl::Refresh() {
    if (ACache* cache = GetCache()) {
        cache->SetRect(*this);
    }
}

bool AFreeRectsControl::OnBuffersChanged(const CPimChangedBuffers& changed) {
    if (!CPimControl::OnBuffersChanged(changed)) {
        return false;
    }
    if (m_tip) {
        m_tip->UpdateText();
    }
    // The activate value works as a request: non-zero asks for the focus, and it is set back to 0
    // first, so one request leads to one focus change. It is heeded only if a scroll binding was
    // read.
    if ((m_vertical.currentLower || m_horizontal.currentLower) && m_activate && m_activate->GetInteger() != 0) {
        SetBufferValue(m_activate, 0);
        SetFocus(true);
    }
    return true;
}

void AFreeRectsControl::SetFocus(bool on) {
    if (!on && m_inTimer) {
        return;  // the timer's own work may move the focus for a moment
    }
    CPimControl::SetFocus(on);
    if (!on) {
        // Losing the focus cancels a drag. EndDrag runs even if none is under way, so OnDragEnd
        // and a commit follow each loss of focus that gets this far.
        EndDrag(true, nullptr);
    }
    if (m_keys) {
        m_keys->OnFocus(on);
    }
    if (!on) {
        HideTip();
    }
}

bool AFreeRectsControl::OnTimer(const CPimTimerInfo& timer) {
    // Stays raised for the whole call, including the base class and both operators, and tells
    // SetFocus to ignore a loss of focus.
    U::CFlagScope inTimer(m_inTimer);
    // A true result from the base class ends the call before key repeat and tips get their turn.
    if (CPimControl::OnTimer(timer)) {
        return true;
    }
    if (m_keys) {
        m_keys->OnTimer();
    }
    if (m_tip) {
        m_tip->OnTimer();
    }
    return false;
}

bool AFreeRectsControl::OnDragDrop(const CPimDragDropInfo& drop) { return m_dragDrop.OnDragDrop(drop); }

void AFreeRectsControl::HideTip() {
    if (m_tip) {
        m_tip->Hide();
    }
}

void AFreeRectsControl::InvalidateAndTip(const CPimRect* rect) {
    Invalidate(rect);
    if (m_tip) {
        m_tip->UpdateText();
    }
}

// Use this rather than a bare CommitBuffers for the control's own commits: IsCommitting is what
// tells UpdateExtent to stop early if the commit leads back to it.
void AFreeRectsControl::CommitWithFlag() {
    U::CFlagScope committing(m_committing);
    CommitBuffers();
}

void AFreeRectsControl::TouchOwnValue() { TouchControlBuffer(this); }

// Items, selection and the current item.

void AFreeRectsControl::SetCurrentItem(AItem* item, bool select, bool clearOthers, bool ensureVisible) {
    ACache* cache = GetCache();
    if (!cache) {
        return;
    }
    cache->SetCurrent(item);
    // Without multi-select, selecting an item replaces the old selection even if the caller did
    // not ask for that. Clearing has to come before selecting, or the new item would lose its mark
    // again.
    if (clearOthers || (select && !enableMultiSelect)) {
        ClearSelection();
    }
    // An item with id 1 can become current but is not selected; the other places that change the
    // selection make the same test.
    if (item && select && item->id > 1) {
        item->SetSelected(true);
    }
    if (CPimBufferManager* buffers = PimGetViewBufferManager()) {
        buffers->UpdateViews();
    }
    if (ensureVisible) {
        EnsureCurrentVisible(0, 0);
    }
}

void AFreeRectsControl::ClearSelection() {
    if (ACache* cache = GetCache()) {
        for (const auto& item : cache->GetItems()) {
            if (item->id > 1) {
                item->SetSelected(false);
            }
        }
    }
}

// Takes the index found among the model items and uses it on the cache, so both lists must have
// the same order. Rebuild keeps to that by creating the items in model order, or leaving none at
// all.
AFreeRectsControl::AItem* AFreeRectsControl::FindItem(ItemId id) const {
    ACache* cache = GetCache();
    if (!cache || id == 0) {
        return nullptr;
    }
    for (std::size_t i = 0; i < m_modelItems.size(); ++i) {
        if (m_modelItems[i]->GetId() == id) {
            return cache->GetItem(static_cast<std::int32_t>(i));
        }
    }
    return nullptr;
}

void AFreeRectsControl::SelectItem(ItemId id) {
    if (AItem* item = FindItem(id); item && item->id > 1) {
        item->SetSelected(true);
    }
}

void AFreeRectsControl::MakeCurrent(ItemId id, bool ensureVisible) {
    SetCurrentItem(FindItem(id), false, false, ensureVisible);
}

AFreeRectsControl::AModelItem* AFreeRectsControl::FindModelItem(const AItem* item) const {
    if (!item) {
        return nullptr;
    }
    for (const auto& model : m_modelItems) {
        if (model->GetId() == item->id) {
            return model.get();
        }
    }
    return nullptr;
}

// The cached items are destroyed on the way, so their ids bridge the gap. With items 5 and 7
// selected and 7 current, a model that has lost 5 ends with 7 selected and current; 5 is no longer
// found and drops out silently.
void AFreeRectsControl::RebuildItems(bool keepSelection, bool keepCurrent) {
    ACache* cache = GetCache();
    if (!cache) {
        return;
    }
    ItemId current = 0;
    if (keepCurrent && cache->GetCurrent()) {
        current = cache->GetCurrent()->id;
    }
    std::vector<ItemId> selected;
    if (keepSelection) {
        cache->SelectedIds(selected);
    }
    // The tip operator holds pointers to cached items. Hiding it clears them before Rebuild
    // destroys their targets.
    HideTip();
    cache->Rebuild(m_modelItems, keepSelection, keepCurrent);
    for (ItemId id : selected) {
        SelectItem(id);
    }
    SetCurrentItem(current != 0 ? FindItem(current) : nullptr, false, false, true);
}

// Takes content coordinates and adds to the selection without clearing it; callers who want a
// fresh selection clear it first. With multi-select off it does nothing.
void AFreeRectsControl::SelectItemsInRect(CPimPoint a, CPimPoint b) {
    ACache* cache = GetCache();
    if (!cache || !enableMultiSelect) {
        return;
    }
    std::vector<AItem*> met;
    cache->BandHits(a, b, met);
    for (AItem* item : met) {
        if (item->id > 1) {
            item->SetSelected(true);
        }
    }
}

// Selects what meets the rectangle around both items, not what stands between them in the list:
// spans 10 to 30 and 80 to 100 give a band from 10 to 100.
void AFreeRectsControl::SelectItemsBetween(const CPimRect& a, const CPimRect& b) {
    SelectItemsInRect({std::min(a.left, b.left), std::min(a.top, b.top)},
                      {std::max(a.right, b.right), std::max(a.bottom, b.bottom)});
}

// Scrolling.

void AFreeRectsControl::PublishScroll(bool withRanges, bool commit) {
    ACache* cache = GetCache();
    // m_publishing turns away a nested call that arrives while the values below are being set.
    if (!cache || m_publishing) {
        return;
    }
    {
        U::CFlagScope publishing(m_publishing);
        for (std::int32_t axis = 0; axis < 2; ++axis) {
            const CAxisBinding& binding = axis == 0 ? m_vertical : m_horizontal;
            if (!binding.currentLower) {
                break;  // a horizontal binding counts only with a vertical one
            }
            const std::int32_t extent = axis == 0 ? cache->extentHeight : cache->extentWidth;
            const std::int32_t scroll = axis == 0 ? cache->scrollY : cache->scrollX;
            const std::int32_t visible = axis == 0 ? cache->VisibleHeight() : cache->VisibleWidth();
            if (withRanges) {
                SetBufferValue(binding.scrollLower, 0);
                SetBufferValue(binding.scrollUpper, DivideRoundingOut(extent, kScrollUnit));
            }
            // The bound values count whole steps, so the remainder is lost. With a unit of 10,
            // scroll position 57 is published as 5, and UpdateExtent reads that back as 50.
            const std::int32_t lower = scroll / kScrollUnit;
            SetBufferValue(binding.currentLower, lower);
            SetBufferValue(binding.currentUpper, WrapAdd(lower, visible / kScrollUnit));
        }
    }
    // Waits until the block above has lowered m_publishing, so that a call to PublishScroll during
    // the commit is not turned away.
    if (commit) {
        CommitWithFlag();
    }
}

// The rectangle wanted in view is given in content coordinates. The result is true only if a
// scroll position changed, which is also when the new position is published and committed. keepX
// and keepY hold an axis still.
bool AFreeRectsControl::ScrollTo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 bool redraw, std::int32_t minIntervalMs, bool onlyIfNeeded, bool keepX, bool keepY) {
    ACache* cache = GetCache();
    if (!cache) {
        return false;
    }
    const std::uint32_t now = Platform::GetClock().GetTickCount();
    if (minIntervalMs != 0 && Platform::TickDifference(now, m_lastScrollTick) < minIntervalMs) {
        return false;
    }
    // A call refused above does not reach this line, so the interval runs from the last accepted
    // one: with 50 ms and calls every 20 ms, those at 0, 60 and 120 get through. A call that finds
    // everything visible already counts as accepted too.
    m_lastScrollTick = now;
    if (IsUnsetRect({left, top, right, bottom})) {
        return false;
    }
    const std::int32_t oldX = cache->scrollX;
    const std::int32_t oldY = cache->scrollY;
    const std::int32_t width = cache->VisibleWidth();
    const std::int32_t height = cache->VisibleHeight();
    const auto visible = [&](std::int32_t x, std::int32_t y) {
        return x >= cache->scrollX && x < WrapAdd(cache->scrollX, width) && y >= cache->scrollY &&
               y < WrapAdd(cache->scrollY, height);
    };
    // right and bottom lie just past the rectangle, so its last pixel is tested: a span from 100
    // to 140 is checked at 100 and 139.
    const bool needed = !(onlyIfNeeded && visible(left, top) && visible(WrapSub(right, 1), WrapSub(bottom, 1)));
    if (needed) {
        if (!keepX) {
            if (!onlyIfNeeded || left < cache->scrollX) {
                cache->scrollX = Clamp(left, 0, cache->MaxScrollX());
            } else if (WrapSub(right, 1) >= WrapAdd(cache->scrollX, width)) {
                cache->scrollX = WrapAdd(Clamp(WrapSub(WrapSub(right, width), 1), 0, cache->MaxScrollX()), kScrollUnit);
            }
        }
        if (!keepY) {
            if (top < cache->scrollY) {
                cache->scrollY = Clamp(top, 0, cache->MaxScrollY());
            } else if (WrapSub(bottom, 1) >= WrapAdd(cache->scrollY, height)) {
                cache->scrollY =
                    WrapAdd(Clamp(WrapSub(WrapSub(bottom, height), 1), 0, cache->MaxScrollY()), kScrollUnit);
            }
        }
    }
    if (redraw) {
        InvalidateAndTip();
    }
    if (cache->scrollX != oldX || cache->scrollY != oldY) {
        PublishScroll(false, true);
        return true;
    }
    return false;
}

// dx and dy are offsets inside the current item and matter only if the item is longer than the
// usable view on that axis. Without a current item, or with one that has no area, nothing scrolls.
void AFreeRectsControl::EnsureCurrentVisible(std::int32_t dx, std::int32_t dy) {
    ACache* cache = GetCache();
    if (!cache || !cache->GetCurrent()) {
        return;
    }
    const CPimRect& rect = cache->GetCurrent()->rect;
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    const std::int32_t usableWidth = WrapSub(cache->VisibleWidth(), cache->GetAttributes().contentsMarginRight);
    const std::int32_t usableHeight = WrapSub(cache->VisibleHeight(), cache->GetAttributes().contentsMarginBottom);
    // A span longer than the view shows the part that holds the offset.
    const auto span = [](std::int32_t start, std::int32_t length, std::int32_t usable, std::int32_t offset,
                         std::int32_t& from, std::int32_t& to) {
        // With start 100, length 500 and 300 usable, offset 0 asks for 100 to 400. Offset 350
        // wants position 450, so from becomes 151 and to 451, which makes 450 the last position
        // shown.
        if (usable < length) {
            from = start;
            const std::int32_t want = WrapAdd(start, offset);
            if (want >= WrapAdd(from, usable)) {
                from = WrapAdd(WrapSub(want, usable), 1);
            }
            to = WrapAdd(from, usable);
        } else {
            from = start;
            to = WrapAdd(start, length);
        }
    };
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    span(rect.left, rect.Width(), usableWidth, dx, left, right);
    span(rect.top, rect.Height(), usableHeight, dy, top, bottom);
    ScrollTo(left, top, right, bottom, false, 0, true, false, false);
}

void AFreeRectsControl::AutoScroll(CPimPoint viewPoint, const CDragState& state) {
    (void)state;
    ACache* cache = GetCache();
    if (!cache) {
        return;
    }
    const CPimRect& control = cache->GetControlRect();
    // Scrolling goes on up to 10 pixels outside the control: with the right edge at 200, x 209
    // still scrolls and 210 does not. Farther away the view stays still.
    if (viewPoint.x < WrapSub(control.left, 10) || viewPoint.x >= WrapAdd(control.right, 10) ||
        viewPoint.y < WrapSub(control.top, 10) || viewPoint.y >= WrapAdd(control.bottom, 10)) {
        return;
    }
    const std::int32_t stepX = std::max(kScrollUnit, cache->GetAttributes().contentsMarginRight);
    const std::int32_t stepY = std::max(kScrollUnit, cache->GetAttributes().contentsMarginBottom);
    const CPimPoint content = cache->ToContent(viewPoint);
    std::int32_t x = content.x;
    std::int32_t y = content.y;
    // A pointer past an edge of the visible range asks for a strip one step beyond that edge:
    // scrollX 100 with a step of 20 gives x 80.
    if (content.x < cache->scrollX) {
        x = WrapSub(cache->scrollX, stepX);
    } else if (content.x >= WrapAdd(cache->scrollX, cache->VisibleWidth())) {
        x = WrapAdd(WrapAdd(cache->scrollX, cache->VisibleWidth()), stepX);
    }
    if (content.y < cache->scrollY) {
        y = WrapSub(cache->scrollY, stepY);
    } else if (content.y >= WrapAdd(cache->scrollY, cache->VisibleHeight())) {
        y = WrapAdd(WrapAdd(cache->scrollY, cache->VisibleHeight()), stepY);
    }
    // The 50 ms interval caps the scrolling speed however quickly mouse moves arrive.
    ScrollTo(x, y, WrapAdd(x, stepX), WrapAdd(y, stepY), false, 50, true, false, false);
}

bool AFreeRectsControl::OnWheel(const CPimWheelInfo& wheel) {
    if (CPimControl::OnWheel(wheel)) {
        return true;
    }
    ACache* cache = GetCache();
    if (!cache || (wheel.kind != 0 && wheel.kind != 1)) {
        return false;
    }
    const bool vertical = wheel.kind == 0;
    // With the capture held, the wheel scrolls wherever the pointer is, so a drag can go on across
    // the content. Otherwise the pointer must be over the contents or over a strip that moves
    // along: left and right for vertical scrolling, top and bottom for horizontal.
    if (!HasCapture()) {
        const bool inside = cache->GetArea(ACache::kContents).Contains(wheel.point) ||
                            (vertical ? cache->GetArea(ACache::kLeft).Contains(wheel.point) ||
                                            cache->GetArea(ACache::kRight).Contains(wheel.point)
                                      : cache->GetArea(ACache::kTop).Contains(wheel.point) ||
                                            cache->GetArea(ACache::kBottom).Contains(wheel.point));
        if (!inside) {
            return false;
        }
    }
    HideTip();
    // Whole notches only; the delta is held to the 32-bit range first.
    const double notchesExact = std::trunc(wheel.delta / 1000.0);
    // A delta of 2500 counts as two notches and 900 as none. The limit is applied before the cast,
    // since converting a double outside the integer's range is undefined.
    const std::int32_t notches = static_cast<std::int32_t>(std::clamp(notchesExact, -1.0e6, 1.0e6));
    std::int32_t& scroll = vertical ? cache->scrollY : cache->scrollX;
    // A positive delta moves towards the start. The 64-bit difference cannot overflow before it is
    // clamped below.
    const std::int64_t moved = static_cast<std::int64_t>(scroll) - static_cast<std::int64_t>(notches) * kScrollUnit;
    const std::int32_t largest = vertical ? cache->MaxScrollY() : cache->MaxScrollX();
    scroll = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, largest));
    PublishScroll(false, true);
    return true;
}

// The mouse.

void AFreeRectsControl::ResetDragState() {
    // Only the state and the shared entry are reset here; the base class still holds its capture
    // unless SetCapture(false) went before, as in EndDrag.
    m_drag = CDragState{};
    if (Capturing() == this) {
        Capturing() = nullptr;
    }
}

// Hover passes isPress false to arm what a press would start, and Press passes true to start it. A
// draggable spot outside the contents area becomes kOutside, which makes Press leave the selection
// and the capture alone.
void AFreeRectsControl::SetDragMode(CPimPoint viewPoint, std::int32_t hit, bool isPress, bool canDrag) {
    ACache* cache = GetCache();
    if (canDrag) {
        if (!cache || !cache->GetArea(ACache::kContents).Contains(viewPoint)) {
            m_drag.mode = kOutside;
            return;
        }
        const std::int32_t base = hit == ACache::kMiss ? kArmedBand : hit == ACache::kBody ? kArmedMove : kArmedResize;
        // A press picks the value right after the armed mode, so the enumeration has to keep each
        // active mode directly behind its armed one.
        m_drag.mode = base + (isPress ? 1 : 0);
        return;
    }
    // Without canDrag a press leaves the mode as hovering set it, so no move or resize starts.
    if (isPress || IsDragging()) {
        return;
    }
    // An item that cannot be dragged still gets kArmedMove while the pointer rests on its body,
    // because the tip operator shows itself in that mode only.
    m_drag.mode = hit == ACache::kBody ? kArmedMove : kIdle;
}

bool AFreeRectsControl::OnMouse(const CPimMouseInfo& mouse) {
    ACache* cache = GetCache();
    if (!cache) {
        return CPimControl::OnMouse(mouse);
    }
    // With the capture held, events outside the rectangle are handled as well, so that a drag can
    // continue and end there.
    if (!HasCapture() && !GetRect().Contains(mouse.point)) {
        HideTip();
        return CPimControl::OnMouse(mouse);
    }
    // During a move with item drag on, the drag-drop operator sees the event first;
    // what it takes, and a left release, skip the view. The rest goes the usual way.
    bool skipView = false;
    if (enableItemDrag && m_drag.mode == kMoving) {
        // The operator may give up the capture when a move turns into a drag
        // and drop; whether this control ends the move depends on the capture
        // it held before.
        const bool heldCapture = HasCapture();
        skipView = m_dragDrop.OnMouse(mouse) || mouse.kind == CPimMouseInfo::kLeftUp;
        if (mouse.kind == CPimMouseInfo::kLeftUp && heldCapture) {
            HideTip();
            Release(mouse);
            cache->UpdateExtent(*this);
            return true;
        }
    }
    if (!skipView && CPimControl::OnMouse(mouse)) {
        HideTip();
        return true;
    }
    switch (mouse.kind) {
    case CPimMouseInfo::kLeftDown:
        HideTip();
        if (!HasFocus()) {
            SetFocus(true);
        }
        Press(mouse, false);
        return true;
    case CPimMouseInfo::kLeftUp:
        HideTip();
        if (HasCapture()) {
            Release(mouse);
            // Follows Release because OnDragEnd may have changed the items from which the extent
            // is measured.
            cache->UpdateExtent(*this);
            return true;
        }
        return false;
    case CPimMouseInfo::kLeftDoubleClick:
        Click(mouse);
        return false;
    case CPimMouseInfo::kMove:
        if (HasCapture()) {
            DragMove(mouse);
            return true;
        }
        // While any control of this kind holds the capture, this one changes neither pointer nor
        // tip.
        if (!Capturing()) {
            Hover(mouse);
        }
        return false;
    case CPimMouseInfo::kRightDown:
        HideTip();
        SetFocus(true);
        Invalidate();
        // Press makes the item under the pointer current and selected before Click hands it to
        // OnItemRightClick. It takes no capture for the right button, and Click clears the drag
        // state it leaves behind if the pointer is over the contents.
        Press(mouse, true);
        Click(mouse);
        return true;
    default:
        return false;
    }
}

void AFreeRectsControl::Hover(const CPimMouseInfo& mouse) {
    ACache* cache = GetCache();
    std::vector<AItem*> items;
    AItem* item = cache->ItemsAt(mouse.point, items);
    CPimPoint relative;
    const CPimPoint content = cache->ToContent(mouse.point);
    const std::int32_t hit = cache->HitTest(content, item, relative);
    CItemClick click{hit, content, item ? item->id : 0, item ? item->rect : kFreeRectsUnsetRect};
    const bool canDrag = CanDragItem(click);
    // Has to come before SetItems, since the tip's Show looks at the drag mode.
    SetDragMode(mouse.point, hit, false, canDrag);
    UpdatePointer(m_drag, hit, canDrag);
    if (hit == ACache::kBody && m_tip) {
        m_tip->SetItems(items, mouse);
    } else {
        HideTip();
    }
}

void AFreeRectsControl::Press(const CPimMouseInfo& mouse, bool right) {
    ACache* cache = GetCache();
    // Compared for equality, not masked, so Ctrl and Shift together count as neither and act like
    // a plain press.
    const bool ctrlOnly = mouse.flags == 2;
    const bool shiftOnly = mouse.flags == 1;
    std::vector<AItem*> items;
    AItem* item = cache->ItemsAt(mouse.point, items);
    CPimPoint relative;
    const CPimPoint content = cache->ToContent(mouse.point);
    const std::int32_t hit = cache->HitTest(content, item, relative);
    if (right) {
        // Makes Draw treat no item as dragged. A right press records no press position, so there
        // is nothing to measure a movement from.
        m_drag.suppressSource = true;
    } else {
        m_drag.press = content;
        m_drag.current = content;
        m_drag.flags = mouse.flags;
    }
    CItemClick click{hit, content, item ? item->id : 0, item ? item->rect : kFreeRectsUnsetRect};
    const bool canDrag = CanDragItem(click);
    if (hit == ACache::kMiss) {
        if (!right && cache->GetArea(ACache::kContents).Contains(mouse.point)) {
            // With Ctrl or Shift alone the selection stays, and the band then adds to it.
            if (!ctrlOnly && !shiftOnly) {
                ClearSelection();
                if (!keepCurrentOnDeselect) {
                    SetCurrentItem(nullptr, true, true, true);
                }
                InvalidateAndTip();
            }
            // Both corners start at the same point. Such a band has no area and meets nothing, so
            // a press and release on the spot selects no item.
            m_drag.mode = kBand;
            m_drag.bandStart = content;
            m_drag.bandEnd = content;
            Invalidate();
            SetCapture(true);
        }
    } else {
        SetDragMode(mouse.point, hit, true, canDrag);
        if (canDrag) {
            // Kept as an id, because a rebuild during the drag would leave a pointer to the cached
            // item dangling. Draw looks the item up again each time.
            const AModelItem* model = FindModelItem(item);
            m_drag.draggedId = model ? model->GetId() : 0;
        }
        if (m_drag.mode != kOutside) {
            bool select = true;
            bool clearOthers = true;
            AItem* current = item;
            AItem* previous = cache->GetCurrent();
            if (!right && ctrlOnly) {
                // Ctrl toggles the item. Toggled on, it becomes current; toggled off, it leaves no
                // current item unless keepCurrentOnDeselect is set. The other selected items stay
                // if multi-select is on.
                if (item->id > 1) {
                    item->SetSelected(!item->selected);
                }
                select = item->selected;
                if (!item->selected && !keepCurrentOnDeselect) {
                    if (previous == item) {
                        select = true;  // stays as it is
                    }
                    current = nullptr;
                }
                clearOthers = !enableMultiSelect;
            } else if (!right && shiftOnly && enableMultiSelect && previous) {
                // The range from the current item replaces the old selection. clearOthers must be
                // false here, or SetCurrentItem would wipe the range again. The pressed item
                // becomes current, so the next Shift press starts from it.
                ClearSelection();
                SelectItemsBetween(previous->rect, item->rect);
                select = true;
                clearOthers = false;
            }
            SetCurrentItem(current, select, clearOthers, false);
            if (!right) {
                SetCapture(true);
            }
        }
        InvalidateAndTip();
    }
    UpdatePointer(m_drag, hit, canDrag);
    // OnPressed comes after the mode, the selection and the capture are settled.
    if (!right) {
        OnPressed(m_drag);
    }
}

void AFreeRectsControl::DragMove(const CPimMouseInfo& mouse) {
    ACache* cache = GetCache();
    const CPimPoint content = cache->ToContent(mouse.point);
    m_drag.current = content;
    m_drag.flags = mouse.flags;
    if (m_drag.mode == kMoving || m_drag.mode == kResizing) {
        AutoScroll(mouse.point, m_drag);
    } else if (m_drag.mode == kBand && enableAroundSelect) {
        AutoScroll(mouse.point, m_drag);
        // AutoScroll may just have moved the view, and then the same pointer position means
        // another content point, so it is converted again.
        const CPimPoint now = cache->ToContent(mouse.point);
        // Holds the band between the start of the content and the end of the visible part: a
        // pointer at content x -30 gives 0.
        m_drag.bandEnd = {Clamp(now.x, 0, WrapAdd(cache->scrollX, cache->VisibleWidth())),
                          Clamp(now.y, 0, WrapAdd(cache->scrollY, cache->VisibleHeight()))};
    }
    if (IsDragging()) {
        OnDragMove(m_drag);
        InvalidateAndTip();
    }
}

void AFreeRectsControl::Release(const CPimMouseInfo& mouse) {
    ACache* cache = GetCache();
    const CPimPoint content = cache->ToContent(mouse.point);
    m_drag.current = content;
    m_drag.flags = mouse.flags;
    if (m_drag.mode == kBand && enableAroundSelect) {
        m_drag.bandEnd = content;
    }
    EndDrag(false, &mouse);
}

// The common end for a release, Escape and a loss of focus. The band selects while m_drag still
// has its corners, OnDragEnd gets the complete state, and only then is it reset. The commit comes
// last to take in what OnDragEnd changed. cancelled leaves out the band selection but not the
// commit.
void AFreeRectsControl::EndDrag(bool cancelled, const CPimMouseInfo* mouse) {
    (void)mouse;
    if (HasCapture()) {
        SetCapture(false);
    }
    CPimCursor::GetInstance().ResetCursor();
    if (!cancelled && m_drag.mode == kBand && enableAroundSelect) {
        SelectItemsInRect(m_drag.bandStart, m_drag.bandEnd);
    }
    OnDragEnd(m_drag, cancelled);
    ResetDragState();
    InvalidateAndTip();
    CommitWithFlag();
}

void AFreeRectsControl::Click(const CPimMouseInfo& mouse) {
    ACache* cache = GetCache();
    // A click on an embankment reaches neither handler and leaves the drag state untouched.
    if (!cache->GetArea(ACache::kContents).Contains(mouse.point)) {
        return;
    }
    CPimCursor::GetInstance().ResetCursor();
    std::vector<AItem*> items;
    AItem* item = cache->ItemsAt(mouse.point, items);
    CPimPoint relative;
    const CPimPoint content = cache->ToContent(mouse.point);
    const CItemClick click{cache->HitTest(content, item, relative), content, item ? item->id : 0,
                           item ? item->rect : kFreeRectsUnsetRect};
    if (mouse.kind == CPimMouseInfo::kLeftDoubleClick) {
        OnItemDoubleClick(click);
    } else if (mouse.kind == CPimMouseInfo::kRightDown) {
        OnItemRightClick(click);
    }
    ResetDragState();
}

// Keys.

bool AFreeRectsControl::OnKey(const CPimKeyInfo& key) {
    if (CPimControl::OnKey(key)) {
        return true;
    }
    // The drag-drop operator is only told of the key; its result does not stop the handling below.
    if (enableItemDrag) {
        m_dragDrop.OnKey(key);
    }
    HideTip();
    ACache* cache = GetCache();
    const bool shiftOnly = key.flags == 1;
    bool handled = false;
    if (key.kind == CPimKeyInfo::kDown && cache) {
        // During a drag every key press except Escape counts as handled, so Home, End and Delete
        // cannot change the items under it. The key operator still sees the key and keeps its
        // record of Shift and Ctrl current.
        if (IsDragging() && key.code != kPimKeyEscape) {
            if (m_keys) {
                m_keys->OnKey(key);
            }
            return true;
        }
        if (key.code == kPimKeyHome || key.code == kPimKeyEnd) {
            AItem* current = cache->GetCurrent();
            if (AItem* item = FindNeighbour(key.code, current)) {
                // Shift adds everything from the old current item to the new one, and !shiftOnly
                // then keeps SetCurrentItem from clearing it.
                if (shiftOnly && current) {
                    SelectItemsBetween(current->rect, item->rect);
                }
                SetCurrentItem(item, true, !shiftOnly, true);
                InvalidateAndTip();
                handled = true;
            }
        } else if (key.code == kPimKeyEscape) {
            // Read before EndDrag resets the mode. Escape counts as handled only if it ended a
            // drag, although EndDrag runs in either case.
            const bool wasDragging = IsDragging();
            EndDrag(true, nullptr);
            EnsureCurrentVisible(0, 0);
            handled = wasDragging;
        } else if (key.code == kPimKeyDelete) {
            std::vector<ItemId> ids;
            cache->SelectedIds(ids);
            // With nothing selected DeleteItems is not called and the key stays unhandled.
            if (!ids.empty()) {
                handled = DeleteItems(ids);
            }
        }
    }
    // Outside the test for kDown, because the operator needs the other events too in order to
    // notice that a held key was let go.
    if (m_keys && m_keys->OnKey(key)) {
        handled = true;
    }
    return handled;
}

AFreeRectsControl::CKeyOperator::CKeyOperator(AFreeRectsControl& control) : CPimKeyOperator(control), m_owner(control) {}

// The index picks the delay: 0 after a change of focus, 1 after the first step of a key, 2 between
// repeats.
void AFreeRectsControl::CKeyOperator::Arm(std::int32_t delayIndex) { m_timers.Start(0, kRepeatDelays[delayIndex]); }

bool AFreeRectsControl::CKeyOperator::IsDue() const { return m_timers.IsElapsed(0); }

// Kinds 1 and 3 can both make a key the held one, but only kind 1 moves at once and starts the
// repeat. Other kinds end the hold if the code is that of the held key.
bool AFreeRectsControl::CKeyOperator::OnKey(const CPimKeyInfo& key) {
    if (key.kind != 1 && key.kind != 3) {
        // Tested before the held state is cleared below, since the commit depends on both members.
        if (m_held != 0 && m_ctrlHeld) {
            CommitBuffers();
        }
        if (key.code == m_held) {
            m_held = 0;
            m_shiftHeld = false;
            m_ctrlHeld = false;
        }
        return false;
    }
    m_shiftHeld = (key.flags & 1) != 0;
    m_ctrlHeld = (key.flags & 2) != 0;
    if (!m_owner.IsDragging() && key.code >= kPimKeyHome && key.code <= kPimKeyEnd) {
        const bool arrow = key.code == kPimKeyUp || key.code == kPimKeyDown || key.code == kPimKeyLeft ||
                           key.code == kPimKeyRight;
        const bool page = key.code == kPimKeyPageUp || key.code == kPimKeyPageDown;
        // Without modifiers any key in the range can be held, with Shift only arrows and page
        // keys, with Ctrl only arrows, and with both together none.
        if ((!m_shiftHeld && !m_ctrlHeld) || (m_shiftHeld && !m_ctrlHeld && (arrow || page)) ||
            (m_ctrlHeld && !m_shiftHeld && arrow)) {
            m_held = key.code;
        }
    }
    if (key.code != m_held || m_held == 0) {
        return false;
    }
    if (key.kind == 1) {
        Move();
        Arm(1);
    }
    return true;
}

bool AFreeRectsControl::CKeyOperator::OnTimer() {
    // A held key is not forgotten when the focus goes, so the focus test keeps it from moving the
    // selection in the meantime.
    if (m_owner.HasFocus() && m_held != 0 && IsDue()) {
        Move();
        Arm(2);
    }
    return false;
}

void AFreeRectsControl::CKeyOperator::OnFocus(bool gained) {
    (void)gained;
    // Restarts the delay on gain and loss alike, so a key still held does not repeat the moment
    // the focus returns.
    Arm(0);
}

void AFreeRectsControl::CKeyOperator::Move() {
    // Page keys, Home and End can be the held key but move nothing here; the control's own OnKey
    // deals with Home and End.
    if (m_owner.IsDragging() || (m_held != kPimKeyUp && m_held != kPimKeyDown && m_held != kPimKeyLeft &&
                                 m_held != kPimKeyRight)) {
        return;
    }
    ACache* cache = m_owner.GetCache();
    if (!cache) {
        return;
    }
    AItem* current = cache->GetCurrent();
    if (AItem* item = m_owner.FindNeighbour(m_held, current)) {
        // Each Shift step adds the range from the current item to its neighbour, and the neighbour
        // becomes current. With multi-select on, the selection therefore grows, and stepping back
        // does not shrink it.
        if (m_shiftHeld && current) {
            m_owner.SelectItemsBetween(current->rect, item->rect);
        }
        m_owner.SetCurrentItem(item, true, !m_shiftHeld, true);
        m_owner.InvalidateAndTip();
    }
}

// Tips.

AFreeRectsControl::CItemTipBarOperator::CItemTipBarOperator(AFreeRectsControl& control)
    : CTipBarOperator(control), m_owner(control) {}

// The pointers belong to the cache and last only until its next rebuild; Hide has to drop them
// before that.
void AFreeRectsControl::CItemTipBarOperator::SetItems(std::vector<AItem*> items, const CPimMouseInfo& mouse) {
    m_items = std::move(items);
    OnMouseMove(mouse);
    Show(true);
}

// Showing is allowed only in kArmedMove, so no tip comes up during a drag. Hiding goes through in
// any mode.
void AFreeRectsControl::CItemTipBarOperator::Show(bool show) {
    if (show && m_owner.GetDragState().mode != kArmedMove) {
        return;
    }
    CTipBarOperator::Show(show);
}

// Overlapping items share one tip: two items with one line each give three lines, the middle one
// being "--".
std::vector<std::string> AFreeRectsControl::CItemTipBarOperator::BuildLines() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i != 0) {
            lines.push_back("--");
        }
        m_items[i]->AppendTip(lines);
    }
    return lines;
}

void AFreeRectsControl::CItemTipBarOperator::UpdateText() {
    // The tip bar comes from the framework, not from this control. Without this test the control
    // could overwrite lines it does not own.
    if (!m_owner.HasFocus() || !IsShown()) {
        return;
    }
    if (CPimTipBar* tipBar = PimGetFramework().GetTipBar()) {
        tipBar->SetLines(BuildLines());
    }
}

void AFreeRectsControl::CItemTipBarOperator::Hide() {
    Show(false);
    m_items.clear();
}

// In-place text edit.

bool AFreeRectsControl::EditItemText(std::string& outText, const std::string& currentText, const CPimRect& viewRect) {
    ACache* cache = GetCache();
    // The popup writes with m_textWriter, so an element without "textWriterRef" cannot edit text.
    if (!m_textWriter || !cache) {
        return false;
    }
    HideTip();
    // The place is remembered in content coordinates because the scroll may move it: an item at
    // view x 250 is found at 190 after a scroll by 60. An unset rectangle stands for the whole
    // control.
    const CPimRect content = cache->RectToContent(IsUnsetRect(viewRect) ? GetRect() : viewRect);
    ScrollTo(content.left, content.top, content.right, content.bottom, false, 0, true, false, false);
    const CPimRect shown = cache->RectToView(content);
    SetFocus(true);
    auto* root = dynamic_cast<CPimRootPanel*>(GetRootPanel());
    bool accepted = false;
    // Without a root panel of the right type no popup opens and the result is false.
    if (root) {
        accepted = CPimPopupEdit::GetInstance().Edit(*root, shown, outText, currentText, m_textWriter);
    }
    // Taken again because the popup may have moved the focus while it was open.
    SetFocus(true);
    return accepted;
}

// Drawing.

void AFreeRectsControl::Draw(const CDrawInfo& drawInfo) {
    ACache* cache = GetCache();
    if (!cache || !IsOpen() || !drawInfo.IsVisible(GetRect())) {
        return;
    }
    const bool focused = HasFocus();
    cache->DrawBackground(drawInfo, focused);
    CPimRect band{};
    if (m_drag.mode == kBand && !IsUnsetPoint(m_drag.bandStart) && !IsUnsetPoint(m_drag.bandEnd)) {
        // The corners are sorted because a band can be drawn in any direction. It stays in content
        // coordinates for DrawItems, and only DrawBand gets it converted to the view.
        band = {std::min(m_drag.bandStart.x, m_drag.bandEnd.x), std::min(m_drag.bandStart.y, m_drag.bandEnd.y),
                std::max(m_drag.bandStart.x, m_drag.bandEnd.x), std::max(m_drag.bandStart.y, m_drag.bandEnd.y)};
        if (enableAroundSelect) {
            cache->DrawBand(drawInfo, focused, cache->RectToView(band));
        }
    }
    AItem* dragged = m_drag.suppressSource ? nullptr : FindItem(m_drag.draggedId);
    cache->DrawItems(drawInfo, focused, band, m_drag, dragged);
    DrawOverlay(drawInfo);
    // Drawn after the items and the overlay, so the embankments cover what reaches out of the
    // contents area. The foreground follows and lies over them.
    for (std::int32_t area = 1; area <= 8; ++area) {
        cache->DrawArea(drawInfo, focused, area);
    }
    cache->DrawForeground(drawInfo, focused);
}

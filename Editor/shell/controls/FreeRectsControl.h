/*
 * Keeps two parallel lists in step: model items, owned by the control, and on-screen items, owned
 * by a cache, which refer back to the model by list index and id. CModelItemModifier edits the
 * first list, and RebuildItems then brings the second into line with it. Drag state names its item
 * by id, while the key and tip operators each hold a reference to the control they serve. Pointers
 * to on-screen items are borrowed from the cache, so code that has to outlive a rebuild keeps the
 * id and asks FindItem again.
 */
#pragma once

// The base of the editor's canvas controls: free rectangles ("items") on a
// scrollable plane, seen through a contents area that may be framed by header
// bands (embankments) and corners. The base owns scrolling and its binding to
// script values, selection, moving and resizing by dragging, wheel and key
// navigation, item tips and drag and drop; a derived editor says what the items
// mean through its model items, its cache and the hooks.

#include "Editor/shell/controls/DragDropOperator.h"
#include "Editor/shell/controls/TipBarOperator.h"
#include "framework/core/PimTimers.h"
#include "framework/script/PimColor.h"
#include "framework/script/PimGeometry.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimOperators.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class CBitmapOperator;
class CPimGraphDrawer;
class CPimTextWriter;
class CPimValue;
class CDrawInfo;
namespace UL {
class ADrawInfo;
}

// The unset coordinate of rectangles and points.
inline constexpr std::int32_t kFreeRectsUnset = std::numeric_limits<std::int32_t>::min() + 1;
inline constexpr CPimRect kFreeRectsUnsetRect{kFreeRectsUnset, kFreeRectsUnset, kFreeRectsUnset, kFreeRectsUnset};
inline constexpr CPimPoint kFreeRectsUnsetPoint{kFreeRectsUnset, kFreeRectsUnset};
// Compares against the rect whose four edges are all unset; a rect with only some edges unset
// counts as set.
inline bool IsUnsetRect(const CPimRect& rect) { return rect == kFreeRectsUnsetRect; }
inline bool IsUnsetPoint(CPimPoint point) { return point == kFreeRectsUnsetPoint; }

// Coordinates add and subtract wrapping as the device's 32-bit arithmetic does.
namespace FreeRectsMath {
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) { return CPimRect::PimWrapAdd(a, b); }
// Adds the negated value, so both steps wrap. Taking 1 from -2147483648 gives 2147483647, where a
// plain signed subtraction would be undefined behaviour in C++.
inline std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return CPimRect::PimWrapAdd(a, CPimRect::PimWrapNegate(b));
}
}  // namespace FreeRectsMath

// These interfaces carry nothing but virtual destructors: through them an object can be destroyed
// or cast down, and nothing else.
class IFreeRectsControl {
public:
    virtual ~IFreeRectsControl() = default;
    class ICache {
    public:
        virtual ~ICache() = default;
        class IItem {
        public:
            virtual ~IItem() = default;
        };
    };
};

class IControlModelItem {
public:
    // The virtual destructor lets a list of base pointers free derived records correctly, and it
    // makes the class polymorphic, which the dynamic_cast in CModelItemModifier needs.
    virtual ~IControlModelItem() = default;
};

class AFreeRectsControl : public CPimControl, public IFreeRectsControl, public CDragDropOperator::IHandler {
public:
    class ACache;
    class AItem;
    class CKeyOperator;
    class CItemTipBarOperator;
    template <typename T>
    class CModelItemModifier;

    using ItemId = std::uint32_t;
    class AModelItem;
    using ModelItems = std::vector<std::unique_ptr<AModelItem>>;

    // One model-side record. Ids are unique in the process; 0 means no item and
    // 1 is kept for the arrange editor's "after the last step" drop target.
    class AModelItem : public IControlModelItem {
    public:
        AModelItem();
        ~AModelItem() override = default;
        ItemId GetId() const { return m_id; }
        AFreeRectsControl* GetOwner() const { return m_owner; }

        // The id the next model item takes (tests walk the counter to its wrap).
        static void SetNextId(ItemId next);

    private:
        friend class AFreeRectsControl;
        // Null until CModelItemModifier::Add puts the item into a control's list; a freshly built
        // record therefore has no owner yet.
        AFreeRectsControl* m_owner = nullptr;
        // Has no default value, so the constructor must assign it.
        ItemId m_id;
    };

    // The armed modes 2, 4 and 6 each sit just before the running mode they can turn into: 3, 5
    // and 7. Only the running modes count as dragging in IsDragging, so a press alone does not.
    enum EDragMode : std::int32_t {
        kIdle = 0,
        kOutside = 1,
        kArmedMove = 2,
        kMoving = 3,
        kArmedResize = 4,
        kResizing = 5,
        kArmedBand = 6,
        kBand = 7,
    };

    struct CDragState {
        std::int32_t mode = kIdle;
        std::uint32_t flags = 0;  // bit 0 Shift, bit 1 Ctrl
        CPimPoint current = kFreeRectsUnsetPoint;
        CPimPoint press = kFreeRectsUnsetPoint;
        CPimPoint bandStart = kFreeRectsUnsetPoint;
        CPimPoint bandEnd = kFreeRectsUnsetPoint;
        // An id rather than an item pointer, so the state does not dangle when a rebuild replaces
        // the on-screen items. 0 means no item is being dragged.
        ItemId draggedId = 0;
        bool suppressSource = false;
    };

    struct CItemClick {
        // Equals ACache::kMiss. ACache is only declared at this point, so its enumerator cannot be
        // named here; the two values must be changed together.
        std::int32_t hit = 9;
        CPimPoint point;  // content coordinates
        ItemId id = 0;
        CPimRect rect = kFreeRectsUnsetRect;
    };

    // Handed to CreateCache and kept by the cache as a member, so drawing code reads it through
    // the cache and not from the control. Colour channels go beyond 8 bits: 0xCC00 is not
    // interchangeable with 0xCC.
    struct CFreeRectsAttributes {
        std::int32_t embankmentLeft = 0;
        std::int32_t embankmentTop = 0;
        std::int32_t embankmentRight = 0;
        std::int32_t embankmentBottom = 0;
        std::int32_t contentsMarginRight = 0;
        std::int32_t contentsMarginBottom = 0;
        CPimColor listBack{0x8000, 0x8000, 0x8000};
        CPimColor embankmentBack{0x0000, 0x0000, 0x0000};
        CPimColor itemBack{0xCC00, 0xCC00, 0xCC00};
        CPimColor itemSelect{0xCC00, 0x2000, 0x2000};
        CPimColor itemCurrent{0x4000, 0xE000, 0xF000};
        CPimColor dragAround{0xC000, 0xC000, 0xC000};
    };

    static constexpr std::int32_t kScrollUnit = 5;

    AFreeRectsControl();
    // Has to be defined where CKeyOperator and CItemTipBarOperator are complete, because the
    // unique_ptr members delete them and both are only declared at this point.
    ~AFreeRectsControl() override;

    // CPimControl
    void SetCapture(bool on) override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    bool OnWheel(const CPimWheelInfo& wheel) override;
    bool OnKey(const CPimKeyInfo& key) override;
    bool OnTimer(const CPimTimerInfo& timer) override;
    bool OnDragDrop(const CPimDragDropInfo& drop) override;
    bool OnBuffersChanged(const CPimChangedBuffers& changed) override;
    bool Open() override;
    bool Close() override;
    void Refresh() override;
    void SetFocus(bool on) override;
    const std::string& GetTypeName() const override;

    // What a derived editor provides and may override.
    virtual bool CreateCache(const CFreeRectsAttributes& attributes, std::string& errorText) = 0;
    // Pure virtual, so it must not be called from the base constructor or destructor: the derived
    // part, which holds the cache, does not exist at those times.
    virtual ACache* GetCache() const = 0;
    // Lets every item be dragged unless overridden. This is a decision per item, whereas
    // enableItemDrag is one switch for the whole control.
    virtual bool CanDragItem(const CItemClick& click) { (void)click; return true; }
    virtual void UpdatePointer(const CDragState& state, std::int32_t hit, bool canDrag) { (void)state, (void)hit, (void)canDrag; }
    virtual void AutoScroll(CPimPoint viewPoint, const CDragState& state);
    virtual bool ScrollTo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, bool redraw,
                          std::int32_t minIntervalMs, bool onlyIfNeeded, bool keepX, bool keepY);
    virtual void DrawOverlay(const CDrawInfo& drawInfo) { (void)drawInfo; }
    virtual void OnPressed(const CDragState& state) { (void)state; }
    virtual void OnDragMove(const CDragState& state) { (void)state; }
    // Called before the drag state is reset.
    virtual void OnDragEnd(const CDragState& state, bool cancelled) { (void)state, (void)cancelled; }
    virtual void OnItemRightClick(const CItemClick& click) { (void)click; }
    virtual void OnItemDoubleClick(const CItemClick& click) { (void)click; }
    // Returns false by default, meaning nothing was deleted. An editor that supports deletion has
    // to remove the model items itself, since the ids name model records and not screen positions.
    virtual bool DeleteItems(const std::vector<ItemId>& ids) { (void)ids; return false; }
    // With the default null there is no item to go to, so an editor that wants arrow-style
    // navigation must supply its own idea of a neighbour. The result is borrowed from the cache.
    virtual AItem* FindNeighbour(std::int32_t keyCode, AItem* fromItem) { (void)keyCode, (void)fromItem; return nullptr; }

    // For derived editors.
    void SetCurrentItem(AItem* item, bool select, bool clearOthers, bool ensureVisible);
    void ClearSelection();
    void SelectItem(ItemId id);
    void MakeCurrent(ItemId id, bool ensureVisible);
    // The result belongs to the cache and lasts only as long as its item list; do not store it
    // across RebuildItems.
    AItem* FindItem(ItemId id) const;
    AModelItem* FindModelItem(const AItem* item) const;
    // The flags say whether selection and current item are carried over to the new items.
    // CModelItemModifier passes false for both, so its edits start with neither.
    void RebuildItems(bool keepSelection, bool keepCurrent);
    void PublishScroll(bool withRanges, bool commit);
    void EnsureCurrentVisible(std::int32_t dx, std::int32_t dy);
    void SelectItemsInRect(CPimPoint a, CPimPoint b);
    void SelectItemsBetween(const CPimRect& a, const CPimRect& b);
    void EndDrag(bool cancelled, const CPimMouseInfo* mouse);
    void InvalidateAndTip(const CPimRect* rect = nullptr);
    bool EditItemText(std::string& outText, const std::string& currentText, const CPimRect& viewRect);

    // Read-only, as are the states passed to the hooks; a derived editor ends or clears a drag
    // through EndDrag or ResetDragState instead of writing the fields.
    const CDragState& GetDragState() const { return m_drag; }
    // False in the armed modes and in kOutside: kArmedMove (2) gives false, kMoving (3) gives
    // true.
    bool IsDragging() const { return m_drag.mode == kMoving || m_drag.mode == kResizing || m_drag.mode == kBand; }
    const ModelItems& GetModelItems() const { return m_modelItems; }
    bool IsCommitting() const { return m_committing; }
    // Null while no script value is bound to the axis, so callers have to check before use.
    CPimValue* GetVerticalLower() const { return m_vertical.currentLower; }
    CPimValue* GetHorizontalLower() const { return m_horizontal.currentLower; }
    CDragDropOperator& GetDragDropOperator() { return m_dragDrop; }
    CItemTipBarOperator* GetTipOperator() const { return m_tip.get(); }
    CPimTextWriter* GetTextWriter() const { return m_textWriter; }

    // Plain switches. Writing one does not by itself end a drag under way or change the selection.
    bool enableItemDrag = true;
    bool enableItemDrop = true;
    bool enableAroundSelect = true;
    bool enableMultiSelect = true;
    bool keepCurrentOnDeselect = true;

    // The free-rects control that holds the mouse capture, or null.
    static AFreeRectsControl* GetCapturingControl();

protected:
    void ResetDragState();
    void HideTip();
    // Sends the control's own value again and commits it.
    void TouchOwnValue();

private:
    // One set per scroll axis, kept as pointers that stay null until bound. Nothing here deletes
    // the values.
    struct CAxisBinding {
        CPimValue* currentLower = nullptr;
        CPimValue* currentUpper = nullptr;
        CPimValue* scrollLower = nullptr;
        CPimValue* scrollUpper = nullptr;
    };

    void SetDragMode(CPimPoint viewPoint, std::int32_t hit, bool isPress, bool canDrag);
    void Press(const CPimMouseInfo& mouse, bool right);
    void DragMove(const CPimMouseInfo& mouse);
    void Release(const CPimMouseInfo& mouse);
    void Click(const CPimMouseInfo& mouse);
    void Hover(const CPimMouseInfo& mouse);
    void CommitWithFlag();
    bool ReadAttributes(CPimTags& tags, CFreeRectsAttributes& attributes);

    friend class ACache;
    friend class CKeyOperator;

    std::unique_ptr<CKeyOperator> m_keys;
    std::unique_ptr<CItemTipBarOperator> m_tip;
    // Held by value, with the control itself implementing the operator's handler interface, so the
    // two share one lifetime.
    CDragDropOperator m_dragDrop;
    // Owns the records. Their order matters, because AItem::index is a position in this list;
    // inserting or removing records without a rebuild leaves the on-screen indexes pointing at the
    // wrong ones.
    ModelItems m_modelItems;
    // Being unsigned, differences stay right when the counter wraps: a tick of 5 less a stored
    // 4294967290 gives 11.
    std::uint32_t m_lastScrollTick = 0;
    bool m_inTimer = false;
    bool m_committing = false;
    bool m_publishing = false;
    CDragState m_drag;
    CPimValue* m_activate = nullptr;
    CAxisBinding m_vertical;
    CAxisBinding m_horizontal;
    CPimTextWriter* m_textWriter = nullptr;
    std::string m_panelPicture;

    template <typename T>
    friend class CModelItemModifier;
};

// One on-screen item, built from the model item at `index`.
class AFreeRectsControl::AItem : public IFreeRectsControl::ICache::IItem {
public:
    AItem(const CPimRect& rect, std::int32_t index, ItemId id) : rect(rect), index(index), id(id) {}
    ~AItem() override = default;
    // Virtual so a derived item can react to the change. Writing the public field directly skips
    // such an override.
    virtual void SetSelected(bool on) { selected = on; }
    virtual void GetCentre(CPimPoint& centre) const;
    // The ring between a rect and its inner rect is the grab zone for resizing.
    virtual void GetInnerRect(CPimRect& inner, const CPimRect& rect) const;
    // Add to the end and leave what is there: the same vector can already hold the lines of other
    // items under the pointer. An item that adds nothing has no text of its own in the tip.
    virtual void AppendTip(std::vector<std::string>& lines) const { (void)lines; }

    CPimRect rect;
    std::int32_t index;
    ItemId id;
    bool selected = false;
};

// What a free-rects control shows: the nine areas, the content extent and the
// scroll position, the on-screen items and the current one, and the drawing.
class AFreeRectsControl::ACache : public IFreeRectsControl::ICache {
public:
    using AItem = AFreeRectsControl::AItem;
    using Items = std::vector<std::unique_ptr<AItem>>;

    // The values are indexes into m_areas, so their numbering and the array size of 9 must stay
    // together: contents first, then four bands, then four corners.
    enum EArea : std::int32_t {
        kContents = 0,
        kLeft = 1,
        kTop = 2,
        kRight = 3,
        kBottom = 4,
        kTopLeft = 5,
        kBottomLeft = 6,
        kTopRight = 7,
        kBottomRight = 8,
    };
    // Only the two ends of the scale are named. Hits are not area numbers, although both scales
    // begin at 0.
    enum EHit : std::int32_t { kBody = 0, kMiss = 9 };
    // Passed to DrawItem as a plain integer, so the compiler does not catch an area or hit number
    // given in its place.
    enum EKind : std::int32_t { kNormal = 0, kCurrent = 1, kBandMet = 2 };

    struct CClip {
        CPimRect rect = kFreeRectsUnsetRect;
        bool left = false;
        bool top = false;
        bool right = false;
        bool bottom = false;
    };

    explicit ACache(const CFreeRectsAttributes& attributes);
    // Defined out of line because CPimGraphDrawer and CBitmapOperator are only declared in this
    // header, and deleting them through unique_ptr needs the complete types.
    virtual ~ACache();
    // A copy could not share the items, which have one owner, and its m_current would point into
    // the other cache's list.
    ACache(const ACache&) = delete;
    ACache& operator=(const ACache&) = delete;

    // Separate from the constructor, where a virtual call would run only the base version and
    // never a derived override.
    virtual bool CreateResources(AFreeRectsControl& control);
    // The index is the model item's place in the list and belongs in the new AItem, together with
    // the model item's id, so that the two can be matched later.
    virtual std::unique_ptr<AItem> CreateItem(const AModelItem& modelItem, std::int32_t index, std::int32_t count) = 0;
    virtual void Rebuild(const ModelItems& modelItems, bool keepSelection, bool keepCurrent);
    virtual void SetRect(AFreeRectsControl& control);
    virtual void Layout(const CPimRect& rect);
    virtual void UpdateExtent(AFreeRectsControl& control);
    virtual void DrawItems(const CDrawInfo& drawInfo, bool focused, const CPimRect& band, const CDragState& state,
                           AItem* dragged);
    virtual bool DrawAllItems(const CDrawInfo& drawInfo, bool focused, const AItem* skip);
    virtual bool DrawItem(const CDrawInfo& drawInfo, bool focused, const AItem& item, std::int32_t kind,
                          const CPimRect& viewRect, const CClip& clip, bool dragging);
    virtual bool DrawArea(const CDrawInfo& drawInfo, bool focused, std::int32_t index);
    virtual bool DrawBackground(const CDrawInfo& drawInfo, bool focused);
    virtual bool DrawForeground(const CDrawInfo& drawInfo, bool focused) { (void)drawInfo, (void)focused; return true; }
    virtual bool DrawBand(const CDrawInfo& drawInfo, bool focused, const CPimRect& viewRect);
    virtual void DrawDrag(const CDrawInfo& drawInfo, bool focused, const CDragState& state, const AItem& item,
                          bool atSource);
    virtual CPimRect GetDragRect(const CDragState& state, const AItem& item, std::int32_t hit, bool clampLeft,
                                 bool clampTop) const;
    virtual void OnItemsCleared() {}
    virtual void ComputeExtent(std::int32_t& width, std::int32_t& height) const;
    // The item list arrives non-const, so an override may reorder or change it. GetItem counts
    // positions in that list while AItem::index counts model items, so the two need not agree.
    virtual void OnRebuilt(Items& items, const ModelItems& modelItems) { (void)items, (void)modelItems; }
    // A derived cache that overrides this hides the point overload of ToView as well; add a using
    // declaration there if both are to be called through the derived type.
    virtual CPimRect ToView(const CPimRect& contentRect, CClip& clip, const AItem* item) const;

    AItem* ItemsAt(CPimPoint viewPoint, std::vector<AItem*>& list) const;
    AItem* ItemAtEdge(bool left) const;
    void BandHits(CPimPoint a, CPimPoint b, std::vector<AItem*>& list) const;
    std::int32_t HitTest(CPimPoint contentPoint, const AItem* item, CPimPoint& relative) const;
    void SelectedIds(std::vector<ItemId>& ids) const;

    CPimPoint ToView(CPimPoint contentPoint, std::int32_t area = kContents) const;
    CPimPoint ToContent(CPimPoint viewPoint, std::int32_t area = kContents) const;
    CPimRect RectToView(const CPimRect& contentRect, std::int32_t area = kContents) const;
    CPimRect RectToContent(const CPimRect& viewRect, std::int32_t area = kContents) const;

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_items.size()); }
    // Null for any index outside the list: with three items, both -1 and 3 give null, and an empty
    // list gives null for every index.
    AItem* GetItem(std::int32_t index) const {
        return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
    }
    const Items& GetItems() const { return m_items; }
    // No range check, unlike GetItem: the index must be 0 to 8. kMiss (9) is already past the end.
    const CPimRect& GetArea(std::int32_t index) const { return m_areas[static_cast<std::size_t>(index)]; }
    const CPimRect& GetControlRect() const { return m_controlRect; }
    AItem* GetCurrent() const { return m_current; }
    // Stores the pointer as given, without checking that it belongs to m_items, selecting it or
    // scrolling to it. Null means no current item.
    void SetCurrent(AItem* item) { m_current = item; }

    // The visible part of the plane and the largest scroll positions.
    std::int32_t VisibleWidth() const { return m_areas[kContents].Width(); }
    std::int32_t VisibleHeight() const { return m_areas[kContents].Height(); }
    std::int32_t MaxScrollX() const;
    std::int32_t MaxScrollY() const;

    // Plain fields: assigning does not clamp, so the writer has to respect MaxScrollX and
    // MaxScrollY.
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    std::int32_t extentWidth = 0;
    std::int32_t extentHeight = 0;

    const CFreeRectsAttributes& GetAttributes() const { return m_attributes; }
    CPimGraphDrawer* GetDrawer() const { return m_drawer.get(); }
    // Borrowed, unlike the drawer and the picture, which are passed as unique_ptr and become the
    // cache's property. The writer must outlive its use here.
    void SetTextWriter(CPimTextWriter* writer) { m_textWriter = writer; }
    CPimTextWriter* GetTextWriter() const { return m_textWriter; }
    void SetPanelPicture(std::unique_ptr<CBitmapOperator> picture);
    CBitmapOperator* GetPanelPicture() const { return m_picture.get(); }
    // Tests draw through a recording drawer.
    void SetDrawer(std::unique_ptr<CPimGraphDrawer> drawer);

protected:
    void ClearItems();

    CFreeRectsAttributes m_attributes;
    std::unique_ptr<CPimGraphDrawer> m_drawer;
    CPimTextWriter* m_textWriter = nullptr;
    std::unique_ptr<CBitmapOperator> m_picture;
    CPimRect m_controlRect = kFreeRectsUnsetRect;
    CPimRect m_areas[9]{};
    // Points into m_items and owns nothing, so it has to be reset whenever the item it names is
    // freed.
    AItem* m_current = nullptr;
    Items m_items;
};

// A scope over a control's model-item list; T is the model item class.
template <typename T>
class AFreeRectsControl::CModelItemModifier {
public:
    // Id 0 skips the search and leaves Get() null. Otherwise the scan stops at the first match, as
    // ids are unique; if that record is not a T, the cast yields null, so Get() can be null even
    // for an id that exists.
    CModelItemModifier(AFreeRectsControl& control, ItemId id = 0) : m_control(control) {
        if (id != 0) {
            for (const auto& item : control.m_modelItems) {
                if (item->GetId() == id) {
                    m_item = dynamic_cast<T*>(item.get());
                    break;
                }
            }
        }
    }
    // Leaving the scope does nothing: no rebuild, no commit. Changes made through Get() have to be
    // followed by the needed calls on the control.
    virtual ~CModelItemModifier() = default;
    T* Get() const { return m_item; }

    // Takes ownership of the records and appends them after the existing ones. With two present
    // and three added, the new ones stand at positions 2 to 4. A record found by the constructor
    // stays valid, since a growing vector moves the unique_ptrs and not the objects.
    void Add(std::vector<std::unique_ptr<T>> newItems, bool commit) {
        for (auto& item : newItems) {
            // Must come before the move below, which leaves this pointer empty.
            item->m_owner = &m_control;
            m_control.m_modelItems.push_back(std::move(item));
        }
        // Runs once after the whole batch, even for an empty one, and before the commit, so
        // whatever reacts to the value already meets the new items.
        m_control.RebuildItems(false, false);
        if (commit) {
            m_control.TouchOwnValue();
        }
    }
    void Clear(bool rebuild, bool invalidate) {
        // Cleared first because the record it names may be among those freed next.
        m_item = nullptr;
        m_control.m_modelItems.clear();
        // With rebuild false the cache still shows items whose records are gone, so the caller
        // must rebuild soon. Clear(false, false) followed by Add does so with a single rebuild.
        if (rebuild) {
            m_control.RebuildItems(false, false);
        }
        if (invalidate) {
            m_control.InvalidateAndTip();
        }
    }

private:
    AFreeRectsControl& m_control;
    T* m_item = nullptr;
};

// Navigation keys with their own repeat: once on press, after 200 ms every 50 ms.
class AFreeRectsControl::CKeyOperator : public CPimKeyOperator {
public:
    // In milliseconds, picked by the index given to Arm. A key held for 300 ms moves at about 0,
    // 200, 250 and 300 ms, timer ticks permitting.
    static constexpr std::uint32_t kRepeatDelays[3] = {4000, 200, 50};

    explicit CKeyOperator(AFreeRectsControl& control);
    bool Read(CPimTags& tags) override { (void)tags; return true; }
    bool Create() override { return true; }
    // Ignores the event, so mouse input cannot change the held key or its repeat.
    bool OnMouse(const CPimMouseInfo& mouse) override { (void)mouse; return false; }
    bool OnWheel(const CPimWheelInfo& wheel) override { (void)wheel; return false; }
    bool OnKey(const CPimKeyInfo& key) override;
    bool OnTimer() override;
    void OnFocus(bool gained) override;

    std::int32_t GetHeldKey() const { return m_held; }

private:
    void Arm(std::int32_t delayIndex);
    bool IsDue() const;
    void Move();

    AFreeRectsControl& m_owner;
    // 0 stands for no key held.
    std::int32_t m_held = 0;
    // The modifiers are remembered because OnTimer receives no key information, yet a repeated
    // move still needs to know them.
    bool m_shiftHeld = false;
    bool m_ctrlHeld = false;
    CPimTimers m_timers;
};

// Tips for the items under the pointer: one block of lines per item.
class AFreeRectsControl::CItemTipBarOperator : public CTipBarOperator {
public:
    explicit CItemTipBarOperator(AFreeRectsControl& control);
    // Takes the list by value but not the items, which stay the cache's property.
    void SetItems(std::vector<AItem*> items, const CPimMouseInfo& mouse);
    void Show(bool show) override;
    void UpdateText() override;
    void Hide();
    // The lines the tip shows now.
    std::vector<std::string> BuildLines() const;

private:
    AFreeRectsControl& m_owner;
    // Borrowed pointers, valid only until the cache replaces its items; the list has to be renewed
    // or emptied before the tip text is built again after a rebuild.
    std::vector<AItem*> m_items;
};

#pragma once

// The arrangement editor: the steps of the arrangement being edited as one row
// of blocks along a measure axis. Steps are moved and resized by dragging,
// inserted and deleted by keys and the menu, their pattern and tempo typed in
// place, the edited pattern dropped between them from the drag symbol, and the
// playing step followed during an arrangement preview.

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/model/Model.h"
#include "Editor/shell/controls/ArrangeDragTarget.h"
#include "Editor/shell/controls/DragSymbol.h"
#include "Editor/shell/controls/EditCommands.h"
#include "Editor/shell/controls/FreeRectsControl.h"
#include "Editor/shell/controls/TimerRateChanger.h"
#include "audio/Preview.h"

#include <cstdint>
#include <memory>
#include <string>

class CBitmapOperator;

class CArrangeEdit : public AFreeRectsControl,
                     public IModelEventListener,
                     public CDragSymbol::IListener,
                     public CPreview::IListener,
                     public IEditCommandTarget {
public:
    class CCache;
    class CModelItem;

    static constexpr std::int32_t kCellWidth = 50;
    static constexpr std::int32_t kItemHeight = 85;
    static constexpr std::int32_t kSmallestEmbankment = 50;
    // A drop on a step's body this close to its left goes before the step.
    static constexpr std::int32_t kDropZone = 20;

    // Where the play line comes from: the arrangement previewer, or a test's own.
    class IPlaySource {
    public:
        virtual ~IPlaySource() = default;
        // -1 while nothing plays.
        virtual std::int32_t GetPlayPosition() = 0;
        // The playing step's index and the ticks played in it; false when the
        // cursor is not valid (both may still be set).
        virtual bool GetPlayCursor(std::int32_t& index, std::int32_t& offset) = 0;
        virtual void SetStartStep(std::int32_t step) = 0;
    };
    // Null puts the arrangement previewer back.
    static void SetPlaySource(IPlaySource* source);

    CArrangeEdit();
    ~CArrangeEdit() override;

    // CPimControl and the free-rects control
    const std::string& GetTypeName() const override;
    void SetCapture(bool on) override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    bool OnKey(const CPimKeyInfo& key) override;
    bool OnTimer(const CPimTimerInfo& timer) override;
    void Refresh() override;

    bool CreateCache(const CFreeRectsAttributes& attributes, std::string& errorText) override;
    ACache* GetCache() const override;
    bool CanDragItem(const CItemClick& click) override;
    void UpdatePointer(const CDragState& state, std::int32_t hit, bool canDrag) override;
    void AutoScroll(CPimPoint viewPoint, const CDragState& state) override;
    bool ScrollTo(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, bool redraw,
                  std::int32_t minIntervalMs, bool onlyIfNeeded, bool keepX, bool keepY) override;
    void OnDragMove(const CDragState& state) override;
    void OnDragEnd(const CDragState& state, bool cancelled) override;
    void OnItemRightClick(const CItemClick& click) override;
    void OnItemDoubleClick(const CItemClick& click) override;
    bool DeleteItems(const std::vector<ItemId>& ids) override;
    AItem* FindNeighbour(std::int32_t keyCode, AItem* fromItem) override;

    // Drops from the drag symbol.
    bool DdoCanAccept(const std::string& text, const CDragDropOperator::CPayload& payload) override;
    bool DdoDrop(CPimPoint point, const CDragDropOperator::CPayload& payload) override;
    void DdoDropped(const std::string& text, const CDragDropOperator::CPayload& payload) override;

    bool OnModelEvent(const CModelEvent& event, int a, int b) override;
    void OnDragSymbolState(int state) override;
    void OnPreviewState(int state) override;

    // Rebuilds the items from the arrangement; the step starting at
    // `selectMeasure` (if any) becomes the selected, current one.
    void UpdateTarget(CArrange& arrange, std::int32_t selectMeasure, bool keepKitSelection, bool ensureVisible);
    // The same without stopping the preview or touching the kit's values.
    void ReplaceItems(CArrange& arrange, std::int32_t selectMeasure, bool ensureVisible);
    bool InsertStep(ItemId targetId, bool useDraggedPattern, bool update);
    bool DeleteStep(ItemId id);
    void EditPatternCell(const AItem& item);
    void EditTempoCell(const AItem& item);
    void SelectStepPattern(const CArrange::CMap& entry);
    static void ShowEditError(int result);
    bool GetDraggedStep(CArrange::CMap& entry) const;
    void ClearCurrentStep();

    // The step an arrangement preview started now begins at.
    void SetPreviewStartStep(std::int32_t step);

    CCache& Cache() const { return *m_cache; }
    std::int32_t GetTempo() const { return m_tempo; }

    // A run of steps and the clipboard (ArrangeClipboard.cpp). The closing step is never in a run.
    void OnPressed(const CDragState& state) override;
    bool CanDoEditCommand(EEditCommand command) const override;
    bool DoEditCommand(EEditCommand command) override;
    bool Zoom(EEditCommand command);
    // The run's first step and count: the run, else the current step; false when neither.
    bool GetRun(std::int32_t& first, std::int32_t& count) const;

private:
    static void StopPreview();
    // Shift with Left or Right, Escape and Delete over a run; true when taken.
    bool OnRunKey(const CPimKeyInfo& key);
    // Marks steps [first, last] selected (clamped below the closing step); -1 clears the run.
    void SetRun(std::int32_t first, std::int32_t last);
    const CModelItem* ModelItemOf(ItemId id) const;

    std::unique_ptr<CCache> m_cache;
    CPimValue* m_cellWidthValue = nullptr;
    CPimValue* m_nameValue = nullptr;
    std::int32_t m_tempo = 0;
    std::int32_t m_lastPlayPosition = -1;
    std::int32_t m_lastPlayStep = -1;
    std::int32_t m_lastPlayOffset = -1;
    bool m_editingInPlace = false;
    std::int32_t m_runAnchor = -1;
    std::int32_t m_runFirst = -1;
    std::int32_t m_runLast = -1;
    // LOOP: the run of selected steps plays round and round, else every step before the closing one.
    CPimValue* m_loop = nullptr;
    void SyncLoopSteps();
    std::string m_itemPicture;
};

// A step of the arrangement: the map entry at `index` of the working arrangement.
class CArrangeEdit::CModelItem : public AFreeRectsControl::AModelItem {
public:
    CModelItem(CArrange& arrange, std::int32_t index) : arrange(&arrange), index(index) {}
    // The map entry, or an all-zero one when the index is past the map.
    CArrange::CMap StepOf() const;

    CArrange* arrange;
    std::int32_t index;
};

// Moving and resizing steps: the gap that opens where a moved step would go,
// and the steps shifted by a pending resize. One for the whole program.
class CInnerItemFeedbacker : public U::CTimerRateChanger {
public:
    static CInnerItemFeedbacker& GetInstance();
    CInnerItemFeedbacker() : U::CTimerRateChanger(500, 30, 10) {}
    void Restart() override;
    void Reset();
    CPimRect GetOffsetRect(const CArrangeEdit::CCache& cache, const AFreeRectsControl::AItem& item,
                           const CPimRect& rect, bool isResize) const;

    std::int32_t shift = 0;
    std::int32_t targetMeasure = 0;
    bool active = false;
    CPimRect draggedRect = kFreeRectsUnsetRect;
    bool resizing = false;
};

// Dropping the edited pattern between steps: the pending drop and its gap.
class CDragItemFeedbacker : public U::CTimerRateChanger {
public:
    static CDragItemFeedbacker& GetInstance();
    CDragItemFeedbacker() : U::CTimerRateChanger(500, 30, 10) {}
    void Reset();
    CPimRect GetOffsetRect(const CArrangeEdit::CCache& cache, const AFreeRectsControl::AItem& item,
                           const CPimRect& rect) const;

    // 0 none, 1 after the last step, otherwise the id of the step the pattern goes before.
    AFreeRectsControl::ItemId targetId = 0;
    std::int32_t targetStart = -1;
    bool insert = false;
};

class CArrangeEdit::CCache : public AFreeRectsControl::ACache {
public:
    enum ERow : std::int32_t { kPatternRow = 0, kTempoRow = 1, kTimeSigRow = 2, kStepRow = 3, kNoRow = 4 };

    // One step on screen.
    class CItem : public AFreeRectsControl::AItem {
    public:
        CItem(const CPimRect& rect, std::int32_t index, ItemId id) : AItem(rect, index, id) {}
        // Only the left and right 4 pixels are grab zones.
        void GetInnerRect(CPimRect& inner, const CPimRect& rect) const override;
        void AppendTip(std::vector<std::string>& lines) const override;

        CArrange::CMap entry;
        std::string patternText;
        std::string tempoText;
        std::string timeSigText;
        std::string stepText;
        std::int32_t patternMeasures = 0;
    };

    CCache(const CFreeRectsAttributes& attributes, CArrangeEdit& owner, std::int32_t cellWidth,
           std::int32_t itemHeight);
    ~CCache() override;

    bool CreateResources(AFreeRectsControl& control) override;
    std::unique_ptr<AItem> CreateItem(const AModelItem& modelItem, std::int32_t index, std::int32_t count) override;
    void SetRect(AFreeRectsControl& control) override;
    bool DrawAllItems(const CDrawInfo& drawInfo, bool focused, const AItem* skip) override;
    bool DrawItem(const CDrawInfo& drawInfo, bool focused, const AItem& item, std::int32_t kind,
                  const CPimRect& viewRect, const CClip& clip, bool dragging) override;
    bool DrawArea(const CDrawInfo& drawInfo, bool focused, std::int32_t index) override;
    bool DrawForeground(const CDrawInfo& drawInfo, bool focused) override;
    void DrawDrag(const CDrawInfo& drawInfo, bool focused, const CDragState& state, const AItem& item,
                  bool atSource) override;
    CPimRect GetDragRect(const CDragState& state, const AItem& item, std::int32_t hit, bool clampLeft,
                         bool clampTop) const override;
    using ACache::ToView;
    CPimRect ToView(const CPimRect& contentRect, CClip& clip, const AItem* item) const override;

    CPimRect GetRowRect(const CPimRect& stepRect, std::int32_t row) const;
    std::int32_t RowAt(const CItemClick& click) const;
    CPimRect DisplayRect(const AItem& item, const CPimRect& rect, bool dragging) const;
    void DrawStep(const CDrawInfo& drawInfo, const CItem& item, const CPimRect& viewRect, bool dragging,
                  bool current);
    void DrawStepPiece(const CDrawInfo& drawInfo, const CPimRect& piece, std::int32_t state, std::int32_t kind);
    void ComputeDragTarget(bool isResize, const CPimRect& dragRect, CPimPoint point, const CArrange& arrange,
                           const CModelItem& modelItem);

    const ArrangeDrag::CPending& GetPending() const { return m_pending; }
    void ClearPending() { m_pending = {}; }
    void SetPlayFraction(double fraction) { m_playFraction = fraction; }
    // The step the play line is on; -1: the current step.
    void SetPlayStep(std::int32_t index) { m_playStep = index; }
    double GetPlayFraction() const { return m_playFraction; }
    void SetItemPicture(std::unique_ptr<CBitmapOperator> picture);
    CBitmapOperator* GetItemPicture() const { return m_itemPicture.get(); }

    std::int32_t cellWidth;
    std::int32_t itemHeight;
    std::int32_t itemsTop = 0;

private:
    CArrangeEdit& m_owner;
    std::unique_ptr<CBitmapOperator> m_itemPicture;
    CPimRect m_measureBand = kFreeRectsUnsetRect;
    CPimRect m_rowHeaderBand = kFreeRectsUnsetRect;
    CPimRect m_cornerBox = kFreeRectsUnsetRect;
    ArrangeDrag::CPending m_pending;
    double m_playFraction = 0.0;
    std::int32_t m_playStep = -1;
};

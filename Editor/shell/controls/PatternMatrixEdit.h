#pragma once

// The pattern matrix editor: the notes of the working pattern as a grid of
// twelve drum rows and one column per tick-resolution step. A current cell
// moves with the mouse and the arrow keys; Enter, a double click or the menu
// insert a note there, Delete or the menu remove it, and the wheel or the
// bound velocity value change its velocity. During pattern preview a marker
// column and a ruler line follow the play position.

#include "Editor/domain/model/Model.h"
#include "Editor/shell/controls/BitmapOperator.h"
#include "Editor/shell/controls/EditCommands.h"
#include "Editor/shell/controls/FreeRectsControl.h"
#include "Editor/shell/controls/PatternCommands.h"
#include "Editor/shell/controls/PatternMatrixGrid.h"
#include "Editor/shell/controls/PatternSelection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPatternMatrixEdit : public AFreeRectsControl, public IModelEventListener, public IEditCommandTarget {
public:
    class CCache;

    // One note record of the working pattern. Rebuilt after every change of the
    // note list, so the address never outlives a change.
    class CModelItem : public AModelItem {
    public:
        explicit CModelItem(CPattern::CNote* note) : note(note) {}
        CPattern::CNote* note;
    };

    // Colours of the grid and its frame.
    static constexpr CPimColor kLineColor{0xF100, 0x8A00, 0x3E00};
    static constexpr CPimColor kMeasureColor{0x3000, 0x3000, 0x3000};
    static constexpr CPimColor kCrossColor{0xFF00, 0xC800, 0x9900};
    // The current cell is a frame on the grid lines around it, not a filled
    // square: a filled one reads as a note, so a deleted note would seem still
    // there. Dark on the light cross.
    static constexpr CPimColor kCellColor{0x1800, 0x1800, 0x2000};
    // Behind the current row's name: dark enough for the light name text.
    static constexpr CPimColor kCurrentNameColor{0x8C00, 0x4000, 0x0000};
    static constexpr CPimColor kPlayLineColor{0xFF00, 0xB300, 0x7500};
    // The loop range's band on the ruler: the lamp colour of the LOOP switch.
    static constexpr CPimColor kLoopRangeColor{0x5A00, 0xD200, 0xFF00};
    // Zoomed out, cells narrower than this many pixels show their notes as one-pixel
    // bars and no line between them.
    static constexpr std::int32_t kNarrowCell = 4;
    static constexpr CPimColor kNarrowNoteColor{0xFF00, 0xF400, 0xC000};
    static constexpr CPimColor kFocusFrameColor{0xFF00, 0xE000, 0xB000};
    // The mute and solo switches at the right of each row's name, lit while on.
    static constexpr std::int32_t kSwitchWidth = 14;
    static constexpr CPimColor kSwitchFrameColor{0x7000, 0x7400, 0x8000};
    static constexpr CPimColor kMuteOnColor{0xC000, 0x2800, 0x2800};
    static constexpr CPimColor kSoloOnColor{0xD000, 0xA800, 0x0000};
    // The pointer over a cell that holds one note.
    static constexpr std::int32_t kNoteCursor = 10;
    // Application messages.
    static constexpr std::int32_t kTooManyNotesMessage = 35;
    static constexpr std::int32_t kDeleteText = 37;
    static constexpr std::int32_t kAddText = 39;

    CPatternMatrixEdit();
    ~CPatternMatrixEdit() override;

    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    bool OnWheel(const CPimWheelInfo& wheel) override;
    bool OnKey(const CPimKeyInfo& key) override;
    bool OnTimer(const CPimTimerInfo& timer) override;
    void Refresh() override;
    bool Open() override;
    bool Close() override;
    const std::string& GetTypeName() const override;

    // The open pattern editor (the main window has one), which the View and Pattern menus' commands
    // go to; null when none is open.
    static CPatternMatrixEdit* OpenEditor();

    // The zoom of the grid, apart from GRID: Ctrl+wheel around the pointer, the View
    // menu's keys around the current cell (or the view's left edge without one);
    // Fit shows the whole pattern. False when the zoom stays as it was.
    enum class EZoom { kIn, kOut, kFit };
    bool Zoom(EZoom how, std::int32_t anchorViewX);
    bool ZoomAtCell(EZoom how);
    std::int64_t GetZoom() const;

    // The velocity lane below the grid (PatternVelocityLane.cpp), one bar per note of
    // the current row or of every row: a drag sets the bar under it and draws a line
    // through the bars it crosses (Shift: the selection's only), the wheel steps one.
    static constexpr CPimColor kLaneBackColor{0x2400, 0x2600, 0x2C00};
    static constexpr CPimColor kLaneGuideColor{0x4800, 0x4C00, 0x5800};
    static constexpr CPimColor kLaneBarColor{0xFF00, 0xC800, 0x6400};
    static constexpr CPimColor kLaneSelectedColor{0xA000, 0xF000, 0xFF00};
    // The script's `velocityLaneRows` (0 to 8, none without it): the grid gives the lane
    // that many of its rows while the View menu shows it.
    static constexpr std::int32_t kMostLaneRows = 8;
    static constexpr std::int32_t kLaneBarWidth = 5;
    static const CPimColor kLaneRowColors[PatternGrid::kRowCount];
    // After the View menu showed or hid the lane.
    void UpdateLane();
    std::int32_t LaneHeight() const;
    bool IsLaneAllRows() const { return m_laneAllRows; }
    void SetLaneAllRows(bool all);
    // The lane's velocity of a view y, 1 to 127.
    std::int32_t LaneVelocityAt(std::int32_t viewY) const;
    // VELO's text with a selection of notes of several velocities ("64–100"); empty otherwise.
    static const std::string& SelectionVelocityText();

    bool CreateCache(const CFreeRectsAttributes& attributes, std::string& errorText) override;
    ACache* GetCache() const override;
    // Notes are never moved or resized with the mouse.
    bool CanDragItem(const CItemClick& click) override { (void)click; return false; }
    void DrawOverlay(const CDrawInfo& drawInfo) override;
    void OnPressed(const CDragState& state) override;
    void OnDragEnd(const CDragState& state, bool cancelled) override;
    void OnItemRightClick(const CItemClick& click) override;
    void OnItemDoubleClick(const CItemClick& click) override;
    bool DeleteItems(const std::vector<ItemId>& ids) override { (void)ids; return false; }
    AItem* FindNeighbour(std::int32_t keyCode, AItem* fromItem) override;

    bool OnModelEvent(const CModelEvent& event, int a, int b) override;

    // `full` (when given) tells whether the pattern's limit of notes kept the note out.
    bool InsertNoteAtCurrentCell(bool cursor, bool* full = nullptr);
    // Step input from a controller: where the current cell is (false, tick untouched, without
    // one), and the current cell moved along its row to a tick.
    bool GetCurrentCellTick(std::int32_t& tick) const;
    void MoveCurrentCellToTick(std::int32_t tick);
    bool DeleteNoteAtCurrentCell();
    // A run along the row, the pointer's press to its release with Ctrl held at the press:
    // from an empty cell every empty cell the pointer passes gets a note at the velocity new
    // notes take; from a note, every single note it passes goes. The run stops at the
    // pattern's limit of notes, which it says once.
    bool IsRunning() const { return m_run != ERun::kNone; }
    // Replaces the items by the pattern's notes, keeping the current cell's place.
    void UpdateTarget(CPattern& pattern, bool stopPreview, bool resetPlay);
    void UpdateVisibleRange();
    void UpdateCellCursor(CPimPoint viewPoint);

    // The selection and the clipboard (PatternMatrixClipboard.cpp).
    bool CanDoEditCommand(EEditCommand command) const override;
    bool DoEditCommand(EEditCommand command) override;
    const CPatternSelection& Selection() const { return m_selection; }
    // The Pattern menu's edits (PatternMatrixGroove.cpp); the tip bar says what changed.
    bool DoPatternCommand(EPatternCommand command);
    // The selection is drawn over the notes: a dark, a light and a dark line, seen on every shade.
    static constexpr CPimColor kSelectionDark{0x0000, 0x2800, 0x9000};
    static constexpr CPimColor kSelectionLight{0xFF00, 0xFF00, 0xFF00};

    CCache& Cache() const { return *m_cache; }
    bool IsSyncing() const { return m_syncing; }
    std::int32_t GetPlayX() const { return m_playX; }
    std::int32_t GetPlayStart() const { return m_playStart; }
    std::int32_t GetVisibleStart() const { return m_visibleStart; }
    std::int32_t GetInsertVelocity() const { return m_insertVelocity; }
    CPimValue* GetVelocityValue() const { return m_velocity; }
    CPimValue* GetVisibleMeasureValue() const { return m_visibleMeasure; }

private:
    friend class CCache;

    // Shift with an arrow key, Escape; Shift+click; a drag along the ruler; the
    // wheel and VELO over a selection. True when taken.
    bool OnSelectionKey(const CPimKeyInfo& key);
    void OnSelectionPress(const CDragState& state);
    bool OnRulerMouse(const CPimMouseInfo& mouse);
    bool OnSelectionWheel(const CPimWheelInfo& wheel);
    bool ApplySelectionVelocity(std::int32_t velocity);
    void DrawSelection(const CDrawInfo& drawInfo);
    std::int32_t MeasureAtViewX(std::int32_t x) const;
    // The tick and row of the current cell; false without one.
    bool CurrentCellPlace(std::int32_t& row, std::int32_t& tick) const;
    std::uint32_t PasteTick() const;

    bool ReadPictures(CPimTags& tags);
    // The lane (PatternVelocityLane.cpp).
    struct CLaneBar {
        std::size_t index;  // in the working pattern's notes
        std::int32_t x;     // view
        std::int32_t row;
        std::int32_t velocity;
    };
    // The notes the lane shows in the view, left to right.
    std::vector<CLaneBar> LaneBars() const;
    // The lane shows the current cell's row, or the last row a cell was current in.
    void FollowCellRow() const;
    bool OnLaneMouse(const CPimMouseInfo& mouse);
    bool OnLaneWheel(const CPimWheelInfo& wheel);
    void DrawLane(const CDrawInfo& drawInfo);
    void DrawLaneCaption(const CDrawInfo& drawInfo);
    void DragLane(CPimPoint viewPoint);
    // VELO over a selection: its one velocity, or -1 and the range's text.
    void PublishSelectionVelocity();
    void ScrollToTopLeft();
    // The play column's left edge in content pixels.
    std::int32_t PlayColumnLeft() const;
    bool PreviewRuns() const;

    enum class ERun { kNone, kPaint, kErase };
    bool StartRun(const CPimMouseInfo& mouse);
    void ContinueRun(CPimPoint viewPoint);
    // False once the run has stopped.
    bool RunCell(std::int32_t column);

    std::unique_ptr<CCache> m_cache;
    std::string m_notePicture;
    std::string m_markerPicture;
    CPimValue* m_tickResolution = nullptr;
    CPimValue* m_cellWidth = nullptr;
    CPimValue* m_cellHeight = nullptr;
    CPimValue* m_name = nullptr;
    CPimValue* m_length = nullptr;
    CPimValue* m_timeSig = nullptr;
    CPimValue* m_velocity = nullptr;
    CPimValue* m_visibleMeasure = nullptr;
    CPimValue* m_isEdit = nullptr;
    // LOOP; the loop range the ruler shows and the preview plays.
    CPimValue* m_loop = nullptr;
    std::pair<std::int32_t, std::int32_t> m_loopRange{0, 0};
    bool m_loopShown = false;
    // The range Loop plays: the measures selected on the ruler, else the whole pattern ({0, 0}).
    std::pair<std::int32_t, std::int32_t> WantedLoopRange() const;
    // Hands the preview the range and redraws the ruler when it changed.
    void SyncLoopRange();
    void DrawLoopRange(const CDrawInfo& drawInfo);
    std::int32_t m_playX = 0;
    std::int32_t m_playStart = 0;
    std::int32_t m_visibleStart = 0;
    std::int32_t m_insertVelocity = 100;
    bool m_syncing = false;
    // The last pattern-preview state heard (12 to 15).
    std::int32_t m_lastPlayState = 0;
    ERun m_run = ERun::kNone;
    bool m_runStopped = false;
    // The run's row (its top in content pixels) and the last column it worked.
    std::int32_t m_runTop = 0;
    std::int32_t m_runColumn = 0;
    CPatternSelection m_selection;
    bool m_rulerDrag = false;
    // VELO as last seen: a new value there with a selection sets every selected note.
    std::int32_t m_seenVelocity = -1;
    std::int32_t m_laneRows = 0;
    bool m_laneAllRows = false;
    // A drag in the lane: its press, the notes' velocities at the press, whether
    // only the selection's notes take it.
    bool m_laneDrag = false;
    bool m_laneSelectionOnly = false;
    CPimPoint m_lanePress{};
    std::vector<std::uint8_t> m_laneBefore;
    // The row the lane shows when no cell is current: the last current one.
    mutable std::int32_t m_laneRow = PatternGrid::kEndRow;
};

class CPatternMatrixEdit::CCache : public AFreeRectsControl::ACache {
public:
    // The on-screen item of one note.
    class CItem : public AItem {
    public:
        CItem(const CPimRect& rect, std::int32_t index, ItemId id, const CModelItem* model)
            : AItem(rect, index, id), model(model) {}
        const CModelItem* model;
        std::int32_t pictureState = 0;
        std::int32_t tick = 0;
        // False when another note has the same cell.
        bool single = true;
    };

    // The current cell: the last item of the list, so it wins hit tests; id 1,
    // so the base never selects it. Its rect is unset when there is none.
    class CCell : public AItem {
    public:
        explicit CCell(std::int32_t index) : AItem(kFreeRectsUnsetRect, index, 1) {}
        const CModelItem* model = nullptr;
        // Its place, from which the rect is laid out again at another zoom.
        std::int32_t row = -1;
        std::int64_t tick = -1;
    };

    static constexpr CPimPoint kPictureInset{2, 1};

    CCache(const CFreeRectsAttributes& attributes, CPatternMatrixEdit& owner);
    ~CCache() override;

    bool CreateResources(AFreeRectsControl& control) override;
    std::unique_ptr<AItem> CreateItem(const AModelItem& modelItem, std::int32_t index, std::int32_t count) override;
    void Rebuild(const ModelItems& modelItems, bool keepSelection, bool keepCurrent) override;
    void SetRect(AFreeRectsControl& control) override;
    bool DrawAllItems(const CDrawInfo& drawInfo, bool focused, const AItem* skip) override;
    bool DrawItem(const CDrawInfo& drawInfo, bool focused, const AItem& item, std::int32_t kind,
                  const CPimRect& viewRect, const CClip& clip, bool dragging) override;
    bool DrawArea(const CDrawInfo& drawInfo, bool focused, std::int32_t index) override;
    bool DrawForeground(const CDrawInfo& drawInfo, bool focused) override;
    void ComputeExtent(std::int32_t& width, std::int32_t& height) const override;
    void OnRebuilt(Items& items, const ModelItems& modelItems) override;

    // The note at a content point: none when no note is there; with `single`
    // also none when several are, else the last of them.
    const CItem* NoteItemAt(CPimPoint contentPoint, bool single) const;
    bool HasCell() const { return m_cell && !IsUnsetRect(m_cell->rect); }
    // A current cell without a note; a cell of several notes is neither empty
    // nor holds one note: nothing goes in or out there.
    bool IsCellEmpty() const;
    bool CellHoldsOneNote() const;
    void SetCurrentCellAt(CPimPoint contentPoint);
    void UnsetCell();
    // The cell at a content point as a new note's place; false outside the rows.
    bool PointToNote(CPimPoint contentPoint, CPimRect& cell, CPattern::CNote& note) const;
    CCell* GetCell() const { return m_cell; }

    void SetTimeSignature(const CPattern& pattern);
    // The rect and note of the current cell at its row and tick in the grid as it is now.
    void PlaceCell();
    // The cell's place from its rect, for the grid that laid the rect out.
    void KeepCellPlace();
    // The visible contents, the grid, the ruler and the visible measures for
    // the scroll position now.
    void UpdateVisible();
    void DrawInstrumentNames(const CDrawInfo& drawInfo);
    // The view rectangle of a row's mute (or solo) switch.
    CPimRect ListenSwitchRect(std::int32_t row, bool solo) const;
    // The switch at a view point: its row and whether it is the solo switch; false for none.
    bool ListenSwitchAt(CPimPoint viewPoint, std::int32_t& row, bool& solo) const;
    void DrawRuler(const CDrawInfo& drawInfo);

    // Grid geometry: cell width and height, ticks per cell, length in ticks
    // (-1 until the first layout).
    PatternGrid::CGrid grid;
    std::int32_t numerator = 1;
    std::int32_t denominator = 1;
    std::int32_t lengthMeasures = 0;
    std::int32_t measureTicks = 384;
    std::int32_t beatTicks = 384;
    std::int32_t rulerStep = 384;
    std::int32_t firstMeasure = 0;
    std::int32_t endMeasure = 0;
    std::int32_t firstMeasureTick = 0;
    std::int32_t endMeasureTick = 0;
    // Content coordinates.
    CPimRect visibleRect{};
    CPimRect gridRect{};
    CPimRect rulerRect{};
    std::int32_t nameColumnRight = 0;

    CBitmapOperator& NotePicture() { return m_notePicture; }
    CBitmapOperator& MarkerPicture() { return m_markerPicture; }

private:
    void DrawGrid(const CDrawInfo& drawInfo);
    void DrawCurrentCellFrame(const CDrawInfo& drawInfo);
    std::int32_t NoteStates() const;

    CPatternMatrixEdit& m_owner;
    CBitmapOperator m_notePicture;
    CBitmapOperator m_markerPicture;
    CCell* m_cell = nullptr;
    bool m_acquired = false;
    // The script's bottom band, under the lane.
    std::int32_t m_scriptBottom = 0;
};

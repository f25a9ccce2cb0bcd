#pragma once

#include "framework/script/PimGeometry.h"
#include "framework/views/PimEvents.h"

#include <cstdint>
#include <string>

class CPimControl;

// Drag and drop between the editor's controls, embedded in a control. The sending
// side turns a captured mouse drag into drag-over and drop events that it sends
// to the control's root panel; the receiving side turns the events that reach its
// control into calls of the control's handler. What travels is a payload text:
// the operator's kind, ":", a number and "/".
class CDragDropOperator {
public:
    static constexpr std::int32_t kCancel = 2;
    // Pixels a drag must pass along an axis before it starts.
    static constexpr std::int32_t kDefaultThreshold = 10;
    // The prefix of operators whose payloads no receiver reads as its own.
    static constexpr const char* kUnknownPrefix = "<unknown>:";

    // What a receiver makes of a payload text.
    struct CPayload {
        std::string kind;        // before the first ":"; empty without one
        std::int32_t number = 0; // only for the receiver's own kind, else 0
        bool isFile = false;     // the file drop target's "file:" texts
    };

    class IHandler {
    public:
        virtual ~IHandler() = default;
        virtual void DdoDragBegin(const CPimMouseInfo& mouse, bool started) { (void)mouse, (void)started; }
        // Mouse null: the drag was cancelled from elsewhere.
        virtual void DdoDragEnd(const CPimMouseInfo* mouse, bool dropped) { (void)mouse, (void)dropped; }
        virtual std::int32_t DdoGetDragData(const CPimMouseInfo& mouse) { (void)mouse; return 0; }
        virtual bool DdoCanAccept(const std::string& text, const CPayload& payload) { (void)text, (void)payload; return false; }
        // While a payload is over the control.
        virtual bool DdoDrop(CPimPoint point, const CPayload& payload) { (void)point, (void)payload; return false; }
        virtual void DdoDropped(const std::string& text, const CPayload& payload) { (void)text, (void)payload; }
    };

    CDragDropOperator(bool dragEnabled, bool dropEnabled, const std::string& kind);
    virtual ~CDragDropOperator() = default;
    CDragDropOperator(const CDragDropOperator&) = delete;
    CDragDropOperator& operator=(const CDragDropOperator&) = delete;

    bool Register(CPimControl* control, IHandler* handler);

    // Sending side: moves and the release while the control holds the capture.
    bool OnMouse(const CPimMouseInfo& mouse);
    // Escape cancels the drag everywhere.
    bool OnKey(const CPimKeyInfo& key);
    // Receiving side.
    bool OnDragDrop(const CPimDragDropInfo& drop);

    void TakeCapture();
    void ResetState();
    virtual void ResetCursor();
    virtual void SetDragCursor(CPimPoint point, std::int32_t insideKind, std::int32_t outsideKind);

    CPayload MakePayload(const std::string& text) const;
    std::string MakePayloadText(const CPimMouseInfo& mouse) const;

    const std::string& GetPrefix() const { return m_prefix; }
    void SetThreshold(std::int32_t threshold) { m_threshold = threshold; }
    void SetDragCursorOwn(std::int32_t kind) { m_dragCursorOwn = kind; }
    bool IsDragging() const { return m_source != nullptr; }

private:
    void SendToRoot(std::int32_t kind, CPimPoint point, const std::string& text);

    std::string m_prefix;
    bool m_dragEnabled;
    bool m_dropEnabled;
    std::int32_t m_threshold = kDefaultThreshold;
    CPimControl* m_control = nullptr;
    IHandler* m_handler = nullptr;
    CPimControl* m_source = nullptr;
    CPimPoint m_pressPoint{0, 0};
    bool m_beginPending = false;
    std::int32_t m_dragCursorOwn = 14;
    std::int32_t m_dragCursorElsewhere = 13;
    std::int32_t m_acceptCursor = 14;
};

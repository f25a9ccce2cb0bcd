#pragma once

#include "framework/views/PimControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CPimRootPanel;

// The frame that shows which control of its panel has the keyboard focus: an invisible control,
// the last of its panel so that the frame lies over the others ("focusFrame"; the choosers have
// one). It follows the focus at each timer tick, for a focus a click moved.
class CFocusFrame : public CPimControl {
public:
    CFocusFrame();
    ~CFocusFrame() override;

    const std::string& GetTypeName() const override;
    void Draw(const CDrawInfo& drawInfo) override;
    bool OnTimer(const CPimTimerInfo& timer) override;

    // Where the focus frame is drawn: the focused view's rectangle grown by the frame.
    static CPimRect FrameRectOf(const CPimRect& rect);

protected:
    // The view of this panel that has the focus; null when none has.
    CPimView* FocusedView() const;
    // Invalidates the frame's old and new places when the focus moved.
    void FollowFocus();
    // The last view of this panel that had the focus (a view of the panel lives as long as it).
    CPimView* LastFocus() const { return m_lastFocus; }

private:
    // The view framed last (compared only, never followed) and where its frame is.
    const CPimView* m_framed = nullptr;
    CPimRect m_framedRect;
    CPimView* m_lastFocus = nullptr;
};

// The main window's keys that belong to no single control, and the frame that shows
// which control has the keyboard focus. An invisible control of the main panel; it sees
// every key before the focused control does:
// - Tab and Shift+Tab move the focus through "focusOrder" (paths below the main panel;
//   "pads" stands for the pads of "padOrder", one stop entered at the current pad); a control
//   that takes the focus beside a stop of the same value ("reachedBy": "knob=field" pairs, the
//   knob beside its field, a scroll bar beside its editor) goes on from that stop;
// - Space starts or stops the preview of the focused editor: the arrangement's when the
//   "arrangeEditor" has the focus, the pattern's otherwise;
// - Return on a focused control that does not take it itself works it as a click does
//   (a button, a field, a chooser, a pad, which sounds); arrow keys on a pad choose the
//   pad beside it, without sounding it;
// - in an open modal panel, Return works its "confirmControl" (the chooser's OK) and
//   Escape closes it, as Cancel does.
// A text field being typed into is a window of its own and keeps its keys.
class CEditorKeys final : public CFocusFrame {
public:
    CEditorKeys();
    ~CEditorKeys() override;

    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;

    // What a key does (the handler's entry, also for tests); true when it was taken.
    bool HandleKey(const CPimKeyInfo& key);
    // The views of the focus order that are open now, a pad group as its first pad.
    std::vector<CPimView*> GetFocusStops() const;
    // The paths of the order and of the controls reached beside a stop ("reachedBy"), as the
    // script gives them.
    const std::vector<std::string>& GetFocusOrder() const { return m_focusOrder; }
    const std::vector<std::string>& GetPadOrder() const { return m_padOrder; }
    const std::vector<std::pair<std::string, std::string>>& GetReachedBy() const { return m_reachedBy; }

private:
    class CHandler;

    CPimRootPanel* FindOpenModalPanel() const;
    CPimView* FindView(const std::string& path) const;
    std::vector<CPimView*> OpenPads() const;
    bool IsPad(const CPimView* view) const;
    // The stop the view stands beside ("reachedBy"); the view itself otherwise.
    CPimView* StopOf(CPimView* view) const;
    void MoveFocus(bool forward);
    void MoveAmongPads(CPimView& pad, bool forward);
    void Focus(CPimView* view);

    std::vector<std::string> m_focusOrder;
    std::vector<std::string> m_padOrder;
    std::vector<std::pair<std::string, std::string>> m_reachedBy;
    std::string m_confirmControl;
    std::string m_arrangeEditor;
    std::unique_ptr<CHandler> m_handler;
};

// Clicks the control at its centre: a press and a release, as the pointer would.
void ClickView(CPimView& view);

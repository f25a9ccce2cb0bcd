#pragma once

#include "framework/values/PimBufferManager.h"
#include "framework/script/PimGeometry.h"
#include "framework/core/PimPopupMenu.h"

#include <cstdint>
#include <string>
#include <vector>

class CPimTextOut;
class CPimProgressBar;
class CPimResourceManager;

// What the framework root needs of the view manager, which the views build on
// top of the core. The application hands the root its view manager at start-up.
// The buffer manager delivers changed values to it.
class APimViewManager : public IPimViewManager {
public:
    virtual ~APimViewManager() = default;

    virtual bool Create(CPimBufferManager& buffers, CPimResourceManager& resources) = 0;
    // Empties the definitions and deletes every root panel.
    virtual void Close() = 0;
    virtual void SetErrorTextOut(CPimTextOut* out) = 0;
    virtual void SetProgressBar(CPimProgressBar* progressBar) = 0;
    virtual void Dump(CPimTextOut& out) const = 0;
    virtual void DumpNames(CPimTextOut& out) const = 0;

    // Root panels in the view manager's order, by index.
    virtual std::int32_t GetRootPanelCount() const = 0;
    virtual std::string GetRootPanelName(std::int32_t index) const = 0;
    virtual bool IsRootPanelOpen(std::int32_t index) const = 0;
    // Closing records the panel's current window position.
    virtual void CloseRootPanel(std::int32_t index) = 0;
    virtual CPimPoint GetWindowPosition(std::int32_t index) const = 0;
    virtual void SetWindowPosition(std::int32_t index, CPimPoint position) = 0;
};

// What the framework root needs of the MIDI manager.
class APimMidiManager {
public:
    virtual ~APimMidiManager() = default;

    virtual bool Create(CPimBufferManager& buffers) = 0;
    virtual void Close() = 0;
    virtual void SetErrorTextOut(CPimTextOut* out) = 0;
    virtual void Dump(CPimTextOut& out) const = 0;
};

// Progress of a long operation. The base keeps the figures and shows nothing; the
// application installs one with a dialog into the root.
class CPimProgressBar {
public:
    virtual ~CPimProgressBar() = default;

    // Starts an operation of `steps` steps; nested operations share the outer one.
    virtual void Begin(std::int32_t steps, const std::string& text, bool cancelable) {
        (void)steps, (void)text, (void)cancelable;
    }
    virtual void End() {}
    virtual void SetPos(std::int32_t position) { m_position = position; }
    virtual void SetText(const std::string& text) { m_text = text; }
    virtual bool IsCancelled() { return false; }
    virtual void SetRange(std::int32_t count) { (void)count; }

    std::int32_t GetPos() const { return m_position; }
    std::int32_t GetRange() const { return m_range; }
    const std::string& GetText() const { return m_text; }
    bool IsCancelable() const { return m_cancelable; }

protected:
    std::int32_t m_range = 100;
    std::int32_t m_position = 0;
    std::string m_text;
    bool m_cancelable = false;
};

// One operation of `steps` steps on a progress bar, begun with the localized text
// `textId` as its format ("%d" for the step reached, then "%d" for the count), not
// cancelable, and ended when the scope ends. Without a bar nothing happens.
class CPimProgressScope {
public:
    CPimProgressScope(CPimProgressBar* bar, std::int32_t steps, int textId);
    // On the root's progress bar.
    CPimProgressScope(std::int32_t steps, int textId);
    ~CPimProgressScope();
    CPimProgressScope(const CPimProgressScope&) = delete;
    CPimProgressScope& operator=(const CPimProgressScope&) = delete;

    // One step further: the position and the text with the new figures.
    void Step();

private:
    CPimProgressBar* m_bar;
    std::int32_t m_steps;
    std::string m_format;
};

// Fills a progress format: each "%d" (or "%ld", "%i") takes the next of the two
// numbers, "%%" gives "%"; anything else stays as written, so a text from the
// language table can never read arguments that are not there.
std::string PimFormatProgress(const std::string& format, std::int32_t first, std::int32_t second);

// A few lines of text in a small window near the mouse while a control is dragged or
// hovered. The users write the visible flag; the window side shows the lines at the
// next Update when they changed.
class CPimTipBar {
public:
    virtual ~CPimTipBar() = default;
    // Called at idle time; the base shows nothing.
    virtual void Update() {}

    // Each replaces lines and position (screen coordinates) and marks a change.
    void SetLinesAt(std::vector<std::string> lines, CPimPoint position);
    void SetLines(std::vector<std::string> lines) { SetLinesAt(std::move(lines), m_position); }
    void SetText(const std::string& text) { SetLinesAt({text}, m_position); }
    void SetTextAt(const std::string& text, CPimPoint position) { SetLinesAt({text}, position); }
    void SetPosition(CPimPoint position) { SetLinesAt(m_lines, position); }

    const std::vector<std::string>& GetLines() const { return m_lines; }
    CPimPoint GetPosition() const { return m_position; }
    // Added to the position where the window goes.
    CPimPoint GetOffset() const { return m_offset; }
    void SetOffset(CPimPoint offset) { m_offset = offset; }
    // Space around the text inside the window, 2 pixels on each side.
    const CPimRect& GetMargins() const { return m_margins; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsChanged() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

private:
    std::vector<std::string> m_lines;
    CPimPoint m_position;
    CPimPoint m_offset;
    CPimRect m_margins{2, 2, 2, 2};
    bool m_visible = false;
    bool m_changed = false;
};


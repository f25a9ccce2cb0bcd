/*
 * Stands in for the view and MIDI managers in tests: calls that matter for order are written to an
 * optional log, and panels live in a plain vector that a test can fill and inspect. One log can be
 * given to both fakes, which makes the order of calls across them visible. The fakes hold only
 * pointers to the log and to the outputs, so these must outlive their last use.
 */
#pragma once

#include "framework/core/PimManagers.h"
#include "framework/script/PimTextOut.h"

#include <string>
#include <vector>

// A view manager of named root panels that records what the root asks of it.
class CFakeViewManager final : public APimViewManager {
public:
    // Keeps the stored position apart from the place of the open window, so a test can tell
    // whether a panel was closed before its position was read.
    struct CPanel {
        CPanel(std::string name, CPimPoint position) : name(std::move(name)), position(position) {}
        std::string name;
        CPimPoint position;
        bool open = false;
        // Where the window stands while open; closing records it.
        CPimPoint windowAt;
    };

    explicit CFakeViewManager(std::vector<CPanel> panels = {}, std::vector<std::string>* log = nullptr)
        : panels(std::move(panels)), m_log(log) {}
    // Writes to the log even here, so the log has to outlive the manager.
    ~CFakeViewManager() override { Log("view manager deleted"); }

    bool OnBuffersChanged(const CPimValueList&) override { return false; }
    bool Create(CPimBufferManager&, CPimResourceManager&) override {
        Log("create view manager");
        return createResult;
    }
    void Close() override {
        Log("close view manager");
        // Messages of a shutdown still reach the error output the root handed over.
        if (errorOut) {
            errorOut->Write("views closed\n");
        }
    }
    void SetErrorTextOut(CPimTextOut* out) override { errorOut = out; }
    void SetProgressBar(CPimProgressBar* bar) override { progressBar = bar; }
    void Dump(CPimTextOut& out) const override { out.Write("views\n"); }
    void DumpNames(CPimTextOut& out) const override { out.Write("view names\n"); }

    std::int32_t GetRootPanelCount() const override { return static_cast<std::int32_t>(panels.size()); }
    // The index is not checked here or in the other panel methods; callers stay within 0 to
    // GetRootPanelCount() - 1.
    std::string GetRootPanelName(std::int32_t index) const override { return panels[index].name; }
    bool IsRootPanelOpen(std::int32_t index) const override { return panels[index].open; }
    void CloseRootPanel(std::int32_t index) override {
        Log("close " + panels[index].name);
        panels[index].open = false;
        // A panel stored at (1,2) whose window stands at (30,40) reports (30,40) from here on.
        // Saving positions therefore has to close open panels first.
        panels[index].position = panels[index].windowAt;
    }
    CPimPoint GetWindowPosition(std::int32_t index) const override { return panels[index].position; }
    // Leaves windowAt alone, so closing the panel later replaces this position.
    void SetWindowPosition(std::int32_t index, CPimPoint position) override { panels[index].position = position; }

    std::vector<CPanel> panels;
    // Set to false to play a failed creation; the attempt is logged all the same.
    bool createResult = true;
    CPimTextOut* errorOut = nullptr;
    CPimProgressBar* progressBar = nullptr;

private:
    void Log(const std::string& what) {
        if (m_log) {
            m_log->push_back(what);
        }
    }
    std::vector<std::string>* m_log;
};

class CFakeMidiManager final : public APimMidiManager {
public:
    explicit CFakeMidiManager(std::vector<std::string>* log = nullptr) : m_log(log) {}
    bool Create(CPimBufferManager&) override {
        if (m_log) {
            m_log->push_back("create MIDI manager");
        }
        return createResult;
    }
    void Close() override {
        if (m_log) {
            m_log->push_back("close MIDI manager");
        }
    }
    void SetErrorTextOut(CPimTextOut* out) override { errorOut = out; }
    void Dump(CPimTextOut& out) const override { out.Write("midi\n"); }

    bool createResult = true;
    CPimTextOut* errorOut = nullptr;

private:
    std::vector<std::string>* m_log;
};

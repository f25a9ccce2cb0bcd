#pragma once

#include "framework/script/PimDefinition.h"
#include "framework/core/PimManagers.h"
#include "framework/views/PimChangedBuffers.h"
#include "framework/views/PimViewMover.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPimBufferManager;
class CPimControl;
class CPimPanel;
class CPimResourceManager;
class CPimRootPanel;
class CPimTextOut;
class CPimView;
struct CPimScriptDefinitions;

// Owns the root panels built from the script and carries the process-wide focus
// view, capture view and active root panel. Every batch of changed values reaches
// the root panels through it.
class CPimViewManager final : public APimViewManager {
public:
    // Changed values are handed to the panels in batches of at most this many.
    static constexpr std::size_t kBatchSize = 8192;
    // The localized format of the progress shown over several batches.
    static constexpr int kProgressTextId = 6;

    // Publishes itself; the views reach their manager through GetInstance.
    CPimViewManager();
    CPimViewManager(const CPimViewManager&) = delete;
    CPimViewManager& operator=(const CPimViewManager&) = delete;
    ~CPimViewManager() override;

    static CPimViewManager* GetInstance();
    static void Publish(CPimViewManager* manager);

    // Moves the "panelType" and "panel" definitions out of what the script reader
    // collected. Create takes them from the root's script when this was not called.
    void TakeDefinitions(CPimScriptDefinitions& definitions);
    CPimTypeDefinitions& GetPanelTypeDefinitions() { return m_panelTypes; }
    CPimElementDefinitions& GetRootPanelDefinitions() { return m_rootPanelDefinitions; }

    // APimViewManager
    bool OnBuffersChanged(const CPimValueList& changed) override;
    bool Create(CPimBufferManager& buffers, CPimResourceManager& resources) override;
    void Close() override { Destroy(); }
    void SetErrorTextOut(CPimTextOut* out) override { m_errorOutput = out; }
    void SetProgressBar(CPimProgressBar* progressBar) override { m_progressBar = progressBar; }
    void Dump(CPimTextOut& out) const override { DumpRootPanels(out); }
    void DumpNames(CPimTextOut& out) const override { DumpViewNames(out); }
    std::int32_t GetRootPanelCount() const override;
    std::string GetRootPanelName(std::int32_t index) const override;
    bool IsRootPanelOpen(std::int32_t index) const override;
    void CloseRootPanel(std::int32_t index) override;
    CPimPoint GetWindowPosition(std::int32_t index) const override;
    void SetWindowPosition(std::int32_t index, CPimPoint position) override;

    // Builds every root panel with its child panels and controls, creates them (all
    // closed) and discards the definitions.
    bool CreateRootPanels(CPimBufferManager& buffers, CPimResourceManager& resources);
    // Builds panel P from its "panel" element E: E's type from the panel types with
    // E's tags substituted, then child panels, then controls.
    bool BuildPanel(const CPimElementDefinition& element, CPimPanel& panel);
    // Lets the first panel of that name evaluate its condition (and open). False when
    // no panel has the name, or when its condition holds but its window could not be
    // made.
    bool OpenRootPanel(std::string_view name);
    // The batch handed to every root panel as it stands; true when any reported a change.
    bool OnBuffersChanged(const CPimChangedBuffers& batch);
    // Called by the windows.
    void OnRootPanelActivate(CPimRootPanel* panel, bool active);
    void KillFocus();
    void DumpRootPanels(CPimTextOut& out) const;
    void DumpViewNames(CPimTextOut& out) const;
    bool IsActiveRootPanel(const CPimRootPanel* panel) const { return panel && panel == m_activePanel; }
    bool FindControl(std::string_view path, CPimControl*& control) const;
    bool FindPanel(std::string_view path, CPimPanel*& panel) const;
    // Deletes every root panel and forgets focus, capture, active panel and definitions.
    void Destroy();

    // While changed values reach the panels, the windows hold back input and ticks.
    bool IsUpdating() const { return m_updating > 0; }

    CPimTextOut* GetErrorOutput() const { return m_errorOutput; }
    CPimBufferManager* GetBufferManager() const { return m_buffers; }
    CPimResourceManager* GetResources() const { return m_resources; }
    CPimProgressBar* GetProgressBar() const { return m_progressBar; }
    const std::vector<std::unique_ptr<CPimRootPanel>>& GetRootPanels() const { return m_rootPanels; }
    CPimRootPanel* FindRootPanel(std::string_view name) const;

    CPimView* GetFocusView() const { return m_focusView; }
    void SetFocusView(CPimView* view) { m_focusView = view; }
    CPimView* GetCaptureView() const { return m_captureView; }
    void SetCaptureView(CPimView* view) { m_captureView = view; }
    CPimRootPanel* GetActiveRootPanel() const { return m_activePanel; }
    CPimViewMover& GetViewMover() { return m_mover; }
    // A view going away.
    void Forget(const CPimView* view);

private:
    bool BuildPanel(const CPimElementDefinition& element, CPimPanel& panel, std::vector<std::string>& building);

    bool m_definitionsTaken = false;
    CPimTypeDefinitions m_panelTypes;
    CPimElementDefinitions m_rootPanelDefinitions;
    std::vector<std::unique_ptr<CPimRootPanel>> m_rootPanels;
    CPimView* m_focusView = nullptr;
    CPimRootPanel* m_activePanel = nullptr;
    CPimView* m_captureView = nullptr;
    CPimViewMover m_mover;
    CPimBufferManager* m_buffers = nullptr;
    CPimResourceManager* m_resources = nullptr;
    CPimTextOut* m_errorOutput = nullptr;
    CPimProgressBar* m_progressBar = nullptr;
    int m_updating = 0;
};

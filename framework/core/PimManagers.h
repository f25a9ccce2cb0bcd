#pragma once

#include "framework/values/PimBufferManager.h"
#include "framework/script/PimGeometry.h"
#include "framework/core/PimPopupMenu.h"

#include <cstdint>
#include <string>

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

// Progress and tip bar of the views; the root only owns them.
class CPimProgressBar {
public:
    virtual ~CPimProgressBar() = default;
};

class CPimTipBar {
public:
    virtual ~CPimTipBar() = default;
};


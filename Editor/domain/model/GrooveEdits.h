#pragma once

// The groove edits (Groove.h) on the working pattern, beside the clipboard's:
// each one user action (one step of Undo), message 35 when it would pass the
// note limit, and a line for the tip bar in the language of the messages that
// says what changed ("swing 62% on 1/16: 48 notes moved"). The Pattern menu and
// the pattern editor's keys only ask for the settings and call these.

#include "Editor/domain/song/Groove.h"

#include <cstdint>
#include <string>

class CModel;

// The notes an edit takes: the selection's, cut to the pattern's end, or every
// note of the pattern when nothing is selected.
CNoteSelection GrooveSelection(const CPattern& pattern, const CNoteSelection& selection);

struct CGrooveDone {
    CGrooveResult result;
    std::string tip;
};

// Each edit's last settings, kept in the settings file (section "Groove").
struct CGrooveSettings {
    CSwingSettings swing;
    CQuantizeSettings quantize;
    CHumanizeSettings humanize;
    CVelocitySettings velocity;
    CRollSettings roll;
    CFlamSettings flam;
};
CGrooveSettings LoadGrooveSettings();
void SaveGrooveSettings(const CGrooveSettings& settings);

struct CGrooveEdits {
    static CGrooveDone Swing(CModel& model, const CNoteSelection& selection, const CSwingSettings& settings);
    static CGrooveDone Quantize(CModel& model, const CNoteSelection& selection, const CQuantizeSettings& settings);
    static CGrooveDone Humanize(CModel& model, const CNoteSelection& selection, const CHumanizeSettings& settings);
    static CGrooveDone ShapeVelocity(CModel& model, const CNoteSelection& selection,
                                     const CVelocitySettings& settings);
    // Later by `ticks` (earlier below 0); the tip names a grid's step ("1/16") or the ticks.
    static CGrooveDone Nudge(CModel& model, const CNoteSelection& selection, std::int32_t ticks);
    static CGrooveDone Roll(CModel& model, const CNoteSelection& selection, const CRollSettings& settings);
    static CGrooveDone Flam(CModel& model, const CNoteSelection& selection, const CFlamSettings& settings);
};

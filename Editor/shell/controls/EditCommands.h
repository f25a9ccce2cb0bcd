#pragma once

// The Edit menu's clipboard commands as the editors take them: the editor that
// has the focus does them, and says which of them apply to it now.

#include <string>

class CPimControl;

enum class EEditCommand {
    kCut,
    kCopy,
    kPaste,
    kPastePattern,
    kDuplicate,
    kDelete,
    kSelectAll,
    kInsertMeasures,
    kDeleteMeasures,
    // The View menu's zoom, which the pattern grid takes when the focused view does not.
    kZoomIn,
    kZoomOut,
    kZoomFit,
};

class IEditCommandTarget {
public:
    virtual ~IEditCommandTarget() = default;
    virtual bool CanDoEditCommand(EEditCommand command) const = 0;
    // False when the command did nothing.
    virtual bool DoEditCommand(EEditCommand command) = 0;
};

// The focused view when it takes the commands; null otherwise.
IEditCommandTarget* FocusedEditCommandTarget();

// Shows a line in the tip bar below the control's top-left corner, until the
// next tip.
void ShowEditTip(CPimControl& control, const std::string& text);

/*
 * Casts the focused view to the edit command interface, giving null without a view manager or when
 * the view does not implement it, and shows tip texts at a control's corner, converted to screen
 * coordinates.
 */
#include "Editor/shell/controls/EditCommands.h"

#include "framework/core/PimFramework.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimViewManager.h"

IEditCommandTarget* FocusedEditCommandTarget()
{
    CPimViewManager* manager = CPimViewManager::GetInstance();
    return manager ? dynamic_cast<IEditCommandTarget*>(manager->GetFocusView()) : nullptr;
}

void ShowEditTip(CPimControl& control, const std::string& text)
{
    CPimTipBar* tipBar = PimGetFramework().GetTipBar();
    if (!tipBar)
        return;
    const CPimRect& rect = control.GetRect();
    tipBar->SetTextAt(text, control.ClientToScreen({rect.left, rect.top}));
    tipBar->SetVisible(true);
    tipBar->Update();
}

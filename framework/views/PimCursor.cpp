#include "framework/views/PimCursor.h"

#include "framework/views/PimView.h"

namespace {

CPimCursor*& Installed() {
    static CPimCursor* installed = nullptr;
    return installed;
}

}  // namespace

CPimCursor& CPimCursor::GetInstance() {
    static CPimCursor none;
    CPimCursor* installed = Installed();
    return installed ? *installed : none;
}

void CPimCursor::Install(CPimCursor* cursor) { Installed() = cursor; }

bool CPimCursor::OnSetCursor(CPimPoint screenPoint) {
    if (CPimView* owner = GetOwner()) {
        owner->OnSetCursor(owner->ScreenToClient(screenPoint));
    }
    return GetOwner() != nullptr;
}

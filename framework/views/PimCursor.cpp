#include "framework/views/PimCursor.h"

#include "framework/views/PimView.h"

namespace {

CPimCursor*& Installed() {
    static CPimCursor* installed = nullptr;
    return installed;
}

}  // namespace

CPimCursor::~CPimCursor() {
    if (Installed() == this) {
        Installed() = nullptr;
    }
}

// Views forget themselves as cursor owners when they go, which may be while statics
// are being destroyed at exit: the fallback is never destroyed.
CPimCursor& CPimCursor::GetInstance() {
    static CPimCursor* const none = new CPimCursor;
    CPimCursor* installed = Installed();
    return installed ? *installed : *none;
}

void CPimCursor::Install(CPimCursor* cursor) { Installed() = cursor; }

bool CPimCursor::OnSetCursor(CPimPoint screenPoint) {
    if (CPimView* owner = GetOwner()) {
        owner->OnSetCursor(owner->ScreenToClient(screenPoint));
    }
    return GetOwner() != nullptr;
}

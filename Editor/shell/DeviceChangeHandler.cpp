/*
 * Hands volume removals to the installed domain under a wait cursor and reports any other notice
 * as not handled.
 */
#include "Editor/shell/DeviceChangeHandler.h"

#include "Editor/shell/AppDomain.h"
#include "framework/core/PimWaitCursor.h"

CDeviceChangeHandler& CDeviceChangeHandler::GetInstance() {
    static CDeviceChangeHandler handler;
    return handler;
}

void CDeviceChangeHandler::Install(IAppDomain& domain) {
    m_domain = &domain;
    GT::IDeviceChangeHandler::Install(this);
}

void CDeviceChangeHandler::Uninstall() {
    // Notices are rerouted before the pointer is cleared. Only the domain's address is kept, so it
    // must live until this call.
    GT::IDeviceChangeHandler::Install(nullptr);
    m_domain = nullptr;
}

bool CDeviceChangeHandler::OnDeviceChange(int kind, const std::string& drive) {
    if (kind != kRemoval || !m_domain) {
        return false;
    }
    CPimWaitCursor wait;
    m_domain->OnDeviceRemoved(drive);
    return true;
}

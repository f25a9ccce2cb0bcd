#include "Editor/shell/AppDomain.h"

#include "Editor/domain/Domain.h"

void CAppDomain::Prepare() { m_domain.Prepare(); }

void CAppDomain::FinishPreparing() { m_domain.FinishPreparing(); }

bool CAppDomain::Start() { return m_domain.Start(); }

void CAppDomain::Shutdown() { m_domain.Shutdown(); }

void CAppDomain::StopPreviews() { m_domain.StopPreviews(); }

void CAppDomain::ExportWav(bool arrangement, double masterLevel) { m_domain.ExportWav(arrangement, masterLevel); }

bool CAppDomain::ConfirmQuit() { return m_domain.ConfirmQuit(); }

std::string CAppDomain::GetTitle() { return m_domain.GetTitle(); }

void CAppDomain::OnDeviceRemoved(const std::string& drive) { m_domain.OnDeviceRemoved(drive); }

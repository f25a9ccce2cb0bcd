/*
 * Forwards the application's calls to the editor's domain and keeps no state beyond the reference
 * to it. Start-up, shutdown, title, export and device calls go to the domain itself; undo, redo
 * and the user-action brackets go to the model it hands out, asked for afresh on each call.
 */
#include "Editor/shell/AppDomain.h"

#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/Model.h"
#include "Editor/shell/RenderDialog.h"

// The domain is held by reference and must outlive this object. The render question is set once
// here and not taken back on destruction.
CAppDomain::CAppDomain(CDomain& domain) : m_domain(domain)
{
    // The render's save step asks for the format in the program's dialog.
    m_domain.SetRenderQuestion(&CRenderDialog::Ask);
}

void CAppDomain::Prepare() { m_domain.Prepare(); }

void CAppDomain::FinishPreparing() { m_domain.FinishPreparing(); }

bool CAppDomain::Start() { return m_domain.Start(); }

void CAppDomain::Shutdown() { m_domain.Shutdown(); }

void CAppDomain::StopPreviews() { m_domain.StopPreviews(); }

void CAppDomain::Export(std::size_t verb, bool arrangement, double masterLevel)
{
    m_domain.Export(verb, arrangement, masterLevel);
}

bool CAppDomain::ConfirmQuit() { return m_domain.ConfirmQuit(); }

std::string CAppDomain::GetTitle() { return m_domain.GetTitle(); }

void CAppDomain::OnDeviceRemoved(const std::string& drive) { m_domain.OnDeviceRemoved(drive); }

bool CAppDomain::Undo() { return m_domain.GetModel().Undo(); }

bool CAppDomain::Redo() { return m_domain.GetModel().Redo(); }

int CAppDomain::GetUndoCopy() { return m_domain.GetModel().GetUndoCopy(); }

int CAppDomain::GetRedoCopy() { return m_domain.GetModel().GetRedoCopy(); }

void CAppDomain::BeginUserAction() { m_domain.GetModel().BeginUserAction(); }

void CAppDomain::EndUserAction() { m_domain.GetModel().EndUserAction(); }

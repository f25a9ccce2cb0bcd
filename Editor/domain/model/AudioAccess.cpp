/*
 * Hands out the sound objects as plain pointers, gathered at the first getter call and read back
 * afterwards. Each getter goes through Open, which first collects a start handed to the worker and
 * then fills the pointers, or leaves them null on failure. Install sets the same state from
 * outside, and Reset clears it so that the next getter gathers anew.
 */
#include "Editor/domain/model/AudioAccess.h"

#include "audio/Player.h"
#include "audio/PortAudioLibrary.h"
#include "audio/Previewers.h"

#include <exception>

CAudioAccess& CAudioAccess::GetInstance()
{
    static CAudioAccess access;
    return access;
}

CAudioAccess::CAudioAccess()
{
    SL::GetPortAudioLibrary();
}

// The work's own end waits for the worker.
CAudioAccess::~CAudioAccess() = default;

void CAudioAccess::OpenInBackground()
{
    if (m_opened || m_openingInBackground.IsPending())
        return;
    m_openingInBackground.Start([] { APlayer::StartAudioLibrary(); });
}

void CAudioAccess::FinishOpeningInBackground()
{
    m_openingInBackground.WaitIfAside();
}

void CAudioAccess::Open()
{
    if (m_opened)
        return;
    // Means tried, not succeeded: set before the attempt, it keeps a failed start from being
    // repeated by every later getter.
    m_opened = true;
    // Where no thread could be started, the library starts here.
    if (m_openingInBackground.IsPending())
        m_openingInBackground.Take();
    // The pointers are filled one by one, so a throw halfway leaves some set; the handler clears
    // all five, and callers get the whole set or none.
    try {
        auto& player = static_cast<CPlayer&>(APlayer::GetInstance());
        m_player = &player;
        m_generator = &player.GetGenerator();
        m_preview = &CPreview::GetInstance();
        m_pattern = &CPatternPreviewer::GetInstance();
        m_arrange = &CArrangePreviewer::GetInstance();
    } catch (const std::exception&) {
        // PortAudio did not start: the editor goes on without sound.
        m_player = nullptr;
        m_generator = nullptr;
        m_preview = nullptr;
        m_pattern = nullptr;
        m_arrange = nullptr;
    }
}

CPlayer* CAudioAccess::GetPlayer()
{
    Open();
    return m_player;
}

CSynthesizeGenerator* CAudioAccess::GetGenerator()
{
    Open();
    return m_generator;
}

CPreview* CAudioAccess::GetPreview()
{
    Open();
    return m_preview;
}

CPatternPreviewer* CAudioAccess::GetPatternPreviewer()
{
    Open();
    return m_pattern;
}

CArrangePreviewer* CAudioAccess::GetArrangePreviewer()
{
    Open();
    return m_arrange;
}

void CAudioAccess::Install(CPlayer* player, CSynthesizeGenerator* generator, CPreview* preview,
                           CPatternPreviewer* pattern, CArrangePreviewer* arrange)
{
    // Keeps Open from replacing these pointers, null ones included.
    m_opened = true;
    m_player = player;
    m_generator = generator;
    m_preview = preview;
    m_pattern = pattern;
    m_arrange = arrange;
}

void CAudioAccess::Reset()
{
    m_opened = false;
    m_player = nullptr;
    m_generator = nullptr;
    m_preview = nullptr;
    m_pattern = nullptr;
    m_arrange = nullptr;
}

/*
 * Makes the player, its generator and the previewers on first use and hands out the same pointers
 * afterwards. Each getter goes through Open, which first lets a background start of the library
 * finish and then fetches the objects on the calling thread. OpenInBackground is optional and only
 * moves the library's start to a worker. Install and Reset replace or clear the pointers through
 * the same m_opened flag.
 */
#include "Editor/domain/AudioAccess.h"

#include "audio/Player.h"
#include "audio/PortAudioLibrary.h"
#include "audio/Previewers.h"
#include "foundation/gt/RunAside.h"

#include <atomic>
#include <exception>

namespace {

// Read only when OpenInBackground runs, so a later change does not affect an opening already
// begun.
std::atomic<bool> g_openingHeldUntilWaited{false};

}  // namespace

CAudioAccess& CAudioAccess::GetInstance()
{
    static CAudioAccess access;
    return access;
}

CAudioAccess::CAudioAccess()
{
    // A static object this call completes is destroyed after the access object, because statics
    // die in reverse order of construction.
    SL::GetPortAudioLibrary();
}

CAudioAccess::~CAudioAccess()
{
    // The future's end then waits for the worker.
    ReleaseHeldOpening();
}

void CAudioAccess::SetOpeningHeldUntilWaited(bool held)
{
    g_openingHeldUntilWaited.store(held);
}

void CAudioAccess::OpenInBackground()
{
    if (m_opened || m_openingInBackground.valid())
        return;
    // The worker's lambda and m_heldOpening share the latch, so it outlives whichever lets go
    // first.
    std::shared_ptr<std::latch> held;
    if (g_openingHeldUntilWaited.load())
        held = std::make_shared<std::latch>(1);
    m_heldOpening = held;
    m_openingInBackground = GT::RunAside([held] {
        if (held)
            held->wait();
        APlayer::StartAudioLibrary();
    });
}

void CAudioAccess::ReleaseHeldOpening()
{
    if (m_heldOpening) {
        // The reset makes a second call do nothing; counting down again would take the latch below
        // zero.
        m_heldOpening->count_down();
        m_heldOpening.reset();
    }
}

void CAudioAccess::FinishOpeningInBackground()
{
    // Must come before the wait: a held worker passes its latch only after this, so the other
    // order would deadlock.
    ReleaseHeldOpening();
    GT::WaitIfAside(m_openingInBackground);
}

void CAudioAccess::Open()
{
    if (m_opened)
        return;
    // Set before anything is tried, so a failed start is remembered and the getters keep returning
    // null until Reset.
    m_opened = true;
    // Where no thread could be started, the library starts here.
    FinishOpeningInBackground();
    // get() also leaves the future invalid, which lets OpenInBackground start anew after a Reset.
    if (m_openingInBackground.valid())
        m_openingInBackground.get();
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
        // A throw may come after some pointers were set; clearing them all means callers see
        // either the whole set or none.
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
    // Keeps Open from replacing the installed objects, null ones included.
    m_opened = true;
    m_player = player;
    m_generator = generator;
    m_preview = preview;
    m_pattern = pattern;
    m_arrange = arrange;
}

void CAudioAccess::Reset()
{
    // Leaves the future alone: a background start still pending is collected by the next Open.
    m_opened = false;
    m_player = nullptr;
    m_generator = nullptr;
    m_preview = nullptr;
    m_pattern = nullptr;
    m_arrange = nullptr;
}

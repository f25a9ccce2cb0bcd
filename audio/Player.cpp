/*
 * Plays one sample source at a time on the selected output device and tells listeners when it
 * starts and stops. APlayer holds the device and does the playing, CPlayer adds a synthesizer
 * generator as a source and counts the position from it, and CPlayerWin chooses the first device,
 * preferring ALSA. GetInstance builds its player over the same facade that StartAudioLibrary
 * starts. Play ends the current source before it starts another; the stream then pulls samples,
 * and the generator's blocks also drive the preview and the live input.
 */
#include "audio/Player.h"

#include "audio/ListenerRegistry.h"
#include "audio/PaAudioDeviceFacade.h"
#include "framework/core/PimFramework.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace SL {

namespace {

CSampleAttribute StereoAttribute(const CSampleAttribute& inner)
{
    CSampleAttribute attribute = inner;
    attribute.SetChannelCount(2);
    return attribute;
}

}  // namespace

// The attribute is read through m_inner because the parameter has been moved from, so m_inner must
// be declared before m_attribute.
CSampleIteratorStereoDecorator::CSampleIteratorStereoDecorator(
    boost::shared_ptr<ITypedInputSampleIterator<INTEGER16>> inner)
    : m_inner(std::move(inner)), m_attribute(StereoAttribute(m_inner->GetSampleAttribute()))
{
}

// Each mono value serves both channels: from phase 0, the inner values a, b come out as a, a, b,
// b, and the inner iterator moves on every second call.
void CSampleIteratorStereoDecorator::Next()
{
    if (m_phase == 1)
        m_inner->Next();
    m_phase = (m_phase + 1) % 2;
}

}  // namespace SL

namespace {

SL::CSampleAttribute GeneratorAttribute()
{
    return SL::CSampleAttribute(SL::CBitDepth::INTEGER16, 44100.0, 2, 0, 1);
}

// PortAudio started, once, by whichever thread comes first; a thread that comes
// while another starts it waits for that start.
const std::shared_ptr<SL::IAudioDeviceFacade>& StartedFacade()
{
    // PortAudio's library object is made first so that it goes last: the facade
    // ends PortAudio through it when the program exits.
    SL::IPortAudioLibrary& library = SL::GetPortAudioLibrary();
    // If the constructor throws, the static stays unmade and the next call tries again.
    static const std::shared_ptr<SL::IAudioDeviceFacade> facade = std::make_shared<SL::CPaAudioDeviceFacade>(library);
    return facade;
}

}  // namespace

using PlayerListeners = CListenerRegistry<APlayer::IListener>;

APlayer::IListener::IListener()
{
    PlayerListeners::Add(this);
}

APlayer::IListener::~IListener()
{
    PlayerListeners::Remove(this);
}

void APlayer::IListener::OnPlayerEvent(int)
{
}

APlayer& APlayer::GetInstance()
{
    // The facade is made before the player, so released after it: PortAudio ends
    // after the player's device and stream are gone.
    static CPlayerWin player(StartedFacade());
    return player;
}

// Turns the exception of a failed start into false. After true, GetInstance finds the facade
// already made.
bool APlayer::StartAudioLibrary()
{
    try {
        StartedFacade();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

APlayer::APlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade) : m_facade(std::move(facade))
{
    const std::string name = m_facade->GetDefaultOutputDeviceName();
    if (CPimTextOut* out = CPimFramework::GetInstance().GetErrorTextOut())
        out->WriteFormat("deviceName='%s' \n", name.c_str());
    m_device = m_facade->CreateOutputDevice(name);
}

APlayer::~APlayer() = default;

void APlayer::NotifyListeners(int code)
{
    PlayerListeners::Notify([code](IListener& listener) { listener.OnPlayerEvent(code); });
}

// A playing source is stopped even when the new one is null or fails to start. Replacing a source
// therefore sends listeners code 1 from Stop and then code 0 once the new one plays.
bool APlayer::Play(Source source)
{
    if (m_deviceName.empty())
        SelectDefaultDevice();
    if (m_currentSource)
        Stop();
    if (!source)
        return false;
    if (source->GetSampleAttribute().GetChannelCount() == 1)
        source = boost::shared_ptr<SL::ITypedInputSampleIterator<SL::INTEGER16>>(
            new SL::CSampleIteratorStereoDecorator(source));
    // Rewound after the wrapping, so a mono source is rewound through its decorator.
    source->SetLocation(0);
    if (!m_device || !m_device->Play(source))
        return false;
    // A plain pointer that owns nothing; for a mono source it is the decorator's address.
    m_currentSource = source.get();
    ResetPosition();
    NotifyListeners(0);
    return true;
}

// Listeners get code 1 even when nothing was playing or there is no device; the result is the
// device's own answer, false without one.
bool APlayer::Stop()
{
    const bool result = m_device ? m_device->Stop() : false;
    m_currentSource = nullptr;
    ResetPosition();
    NotifyListeners(1);
    return result;
}

bool APlayer::IsPlaying()
{
    return m_device && m_device->IsPlaying();
}

// The device's count is not reset; its present value becomes the zero that GetPosition subtracts.
void APlayer::ResetPosition()
{
    if (m_device)
        m_positionOffset.store(m_device->GetPosition());
}

int APlayer::GetPosition()
{
    if (!m_device)
        return 0;
    const int p = m_device->GetPosition();
    const int offset = m_positionOffset.load();
    // With offset 1000 a count of 1500 gives 500. With offset 2147483000 and a count of 100 the
    // last line gives 747; it adds in 64 bits because the difference of two ints may not fit in
    // one.
    if (p >= offset)
        return p - offset;
    // The device counter started again below the offset.
    return static_cast<int>(static_cast<std::int64_t>(p) - offset + 0x7fffffff);
}

void APlayer::AddPosition(int frames)
{
    // A larger offset moves the position back: at count 1500, raising the offset from 1000 to 1200
    // takes the position from 500 to 300.
    m_positionOffset.fetch_add(frames);
}

void APlayer::ScalePosition(double factor)
{
    // It is the offset that is scaled, not the position. The clamp keeps the product within int,
    // as converting a larger double is undefined.
    m_positionOffset.store(static_cast<int>(std::clamp(m_positionOffset.load() * factor, -2147483648.0, 2147483647.0)));
}

void APlayer::SelectDevice(const std::string& name)
{
    if (name == m_deviceName)
        return;
    // Runs for each change of device, so listeners get code 1 even if nothing was playing.
    Stop();
    // The previous device goes once the new one is made.
    m_device = m_facade->CreateOutputDevice(name);
    if (m_device)
        m_deviceName = name;
}

void APlayer::SelectDefaultDevice()
{
    const std::string name = m_facade->GetDefaultOutputDeviceName();
    // With no default device the current selection stays.
    if (!name.empty())
        SelectDevice(name);
}

bool APlayer::IsFormatSupported(const Source& source)
{
    return m_device && source && m_device->IsFormatSupported(source->GetSampleAttribute());
}

// ---------------------------------------------------------------------------

CPlayer::CGenerator::CGenerator() : CSynthesizeGenerator(GeneratorAttribute(), 16)
{
}

void CPlayer::CGenerator::OnBlock(std::int32_t startFrame, std::int32_t frames, std::int32_t)
{
    // Loaded once, so the test, the call and the pointer given to the live input agree even if
    // m_preview changes meanwhile. That pointer may be null.
    CPreview* preview = m_preview.load();
    if (preview)
        preview->OnBlock(startFrame, frames);
    // After the previews' round may have begun again, so a note played now takes
    // the new round's position.
    if (CLiveInput* live = m_live.load())
        live->OnBlock(this, preview, frames);
}

void CPlayer::CGenerator::Render(double* block, std::int32_t frames, std::int32_t channels)
{
    CSynthesizeGenerator::Render(block, frames, channels);
    // Mixed in after the base class has rendered the block, so the clicks lie over the voices.
    if (CPreview* preview = m_preview.load())
        preview->MixClicks(block, frames, channels, GetMasterLevel());
}

CPlayer::CPlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade) : APlayer(std::move(facade))
{
}

CPlayer::~CPlayer()
{
    // The stream pulls the generator: it stops before the generator goes.
    Stop();
}

void CPlayer::ResetPosition()
{
    m_generator.SetSampleCounter(0);
}

int CPlayer::GetPosition()
{
    // The counter counts single values, not frames: 88200 at 2 channels is position 44100. Read as
    // unsigned, it keeps rising past 2147483647, and the floor of 1 channel avoids a division by
    // zero.
    const auto values = static_cast<std::uint32_t>(m_generator.GetSampleCounter());
    return static_cast<int>(values / static_cast<std::uint32_t>(std::max(m_generator.GetChannelCount(), 1)));
}

void CPlayer::AddPosition(int frames)
{
    // As for the device's player: the frames go to the offset the position
    // counts from, so the position goes back by them.
    const std::int64_t values = std::int64_t{frames} * std::max(m_generator.GetChannelCount(), 1);
    // Unsigned arithmetic wraps where signed would overflow. In stereo, 100 frames are 200 values,
    // so a counter of 2000 becomes 1800 and the position goes from 1000 to 900.
    m_generator.SetSampleCounter(static_cast<std::int32_t>(static_cast<std::uint32_t>(m_generator.GetSampleCounter()) -
                                                           static_cast<std::uint32_t>(values)));
}

void CPlayer::ScalePosition(double factor)
{
    // Here the position itself is scaled: a stereo counter of 2000 times 0.5 is 1000, position
    // 500.
    m_generator.SetSampleCounter(
        static_cast<std::int32_t>(std::clamp(m_generator.GetSampleCounter() * factor, -2147483648.0, 2147483647.0)));
}

bool CPlayer::PlayGenerator(int* code)
{
    {
        // The braces end the modifier before Play starts the stream that pulls this generator.
        CSynthesizeGenerator::CModifier scope(m_generator);
        scope.ClearVoices();
    }
    const Source source(new CSynthesizeGenerator::CSampleIterator(m_generator));
    int result = 0;
    if (!source)
        result = 2;
    else if (Play(source))
        result = 0;
    else
        result = IsFormatSupported(source) ? 1 : 3;
    if (code)
        *code = result;
    return result == 0;
}

// ---------------------------------------------------------------------------

CPlayerWin::CPlayerWin(std::shared_ptr<SL::IAudioDeviceFacade> facade) : CPlayer(std::move(facade))
{
    std::string name = GetDeviceFacade()->GetDefaultOutputDeviceName();
    // Another kind of facade gives null here and keeps its own default device.
    if (auto* pa = dynamic_cast<SL::CPaAudioDeviceFacade*>(GetDeviceFacade().get())) {
        const std::string driver = SL::CPaAudioDeviceFacade::DriverTypeFromTypeId(paALSA, pa->GetLibrary());
        const std::vector<std::string> drivers = pa->GetDriverTypes();
        if (!driver.empty() && std::find(drivers.begin(), drivers.end(), driver) != drivers.end()) {
            // Must come before SelectDevice, because a device name is resolved within the selected
            // driver type.
            pa->SetDriverType(driver);
            name = pa->GetDefaultOutputDeviceName(driver);
        }
    }
    SelectDevice(name);
}

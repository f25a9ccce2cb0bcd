/*
 * Restores, stores and lets the user change the audio output of the player that CAudioAccess hands
 * out. Each entry point looks up the player and its PortAudio facade anew and does without them
 * when either is missing. The driver is set before the device, because device names belong to one
 * driver. The dialog fills its lists from the facade, refills the device list when another driver
 * is shown, and switches the player only on OK, which then saves the result.
 */
#include "Editor/shell/AudioSettings.h"

#include "Editor/domain/model/AudioAccess.h"
#include "audio/PaAudioDeviceFacade.h"
#include "audio/Player.h"
#include "Editor/shell/ShellResources.h"
#include "foundation/ul/DialogResources.h"
#include "foundation/ul/DialogTemplate.h"
#include "foundation/ul/DialogTemplateWriter.h"
#include "platform/QtWindow.h"
#include "platform/Settings.h"

#include <QComboBox>

namespace {

const char kSection[] = "AudioOutConnection";
const char kDriverEntry[] = "AudioOutDriver";
const char kDeviceEntry[] = "AudioOutDevice";
// A dialog template is a few hundred bytes.
constexpr std::size_t kTemplateLimit = 64 * 1024;

// Null when the player's facade is of another kind, which callers treat like having no player. The
// pointer carries no ownership, so it is fetched for one call and not kept.
SL::CPaAudioDeviceFacade* GetFacade(CPlayer& player) {
    return dynamic_cast<SL::CPaAudioDeviceFacade*>(player.GetDeviceFacade().get());
}

// Without an output device the name is empty, and an empty name once stored makes the next load
// choose the default device.
std::string GetCurrentDeviceName(CPlayer& player) {
    return player.GetOutputDevice() ? player.GetDeviceName() : std::string();
}

void FillList(QComboBox* list, const std::vector<std::string>& names, const std::string& wanted) {
    if (!list) {
        return;
    }
    // Clearing and refilling move the current index; blocking the signals until return keeps
    // listeners from reacting to a half-filled list.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& name : names) {
        list->addItem(QString::fromStdString(name));
    }
    list->setCurrentIndex(ChooseListEntry(names, wanted));
}

std::string ShownText(const QComboBox* list) { return list ? list->currentText().toStdString() : std::string(); }

struct STemplateTexts {
    const char* caption;
    const char* driverLabel;
    const char* deviceLabel;
    const char* ok;
    const char* cancel;
};

// Positions are left, top, width and height: the lists end at 76 + 147 = 223 and Cancel at 173 +
// 50 = 223, leaving 7 of the 230 units at the right. A longer label must still fit its 66 units.
std::vector<std::uint8_t> BuildTemplate(const STemplateTexts& texts) {
    using Writer = UL::CDialogTemplateWriter;
    Writer t;
    t.Header(0x80C800C0, 6, {0, 0, 230, 66}, texts.caption, 9, "Sans");  // popup, caption, system menu, modal frame, font
    t.Item(0x50000000, {7, 9, 66, 8}, 0xFFFF, Writer::kStatic, texts.driverLabel);
    t.Item(0x50210003, {76, 7, 147, 120}, CAudioDeviceDialog::kDriverListId, Writer::kComboBox, "");  // drop-down list
    t.Item(0x50000000, {7, 27, 66, 8}, 0xFFFF, Writer::kStatic, texts.deviceLabel);
    t.Item(0x50210003, {76, 25, 147, 120}, CAudioDeviceDialog::kDeviceListId, Writer::kComboBox, "");
    t.Item(0x50010001, {119, 45, 50, 14}, UL::kIdOk, Writer::kButton, texts.ok);  // default button
    t.Item(0x50010000, {173, 45, 50, 14}, UL::kIdCancel, Writer::kButton, texts.cancel);
    return t.Bytes();
}

}  // namespace

int ChooseListEntry(const std::vector<std::string>& names, const std::string& wanted) {
    // The test comes before the decrement, so index 0 is visited and the unsigned index does not
    // wrap inside the loop. For the names A, B, A, wanting A gives 2 and wanting C gives 0.
    for (std::size_t i = names.size(); i-- > 0;) {
        if (names[i] == wanted) {
            return static_cast<int>(i);
        }
    }
    return names.empty() ? -1 : 0;
}

bool IsAudioLibraryAnswering() {
    CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
    SL::CPaAudioDeviceFacade* facade = player ? GetFacade(*player) : nullptr;
    return facade && !facade->GetDriverTypes().empty();
}

void LoadAudioOutSettings() {
    CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
    SL::CPaAudioDeviceFacade* facade = player ? GetFacade(*player) : nullptr;
    if (!facade) {
        return;
    }
    Platform::ISettings& settings = Platform::GetSettings();
    std::string driver;
    settings.Read(kSection, kDriverEntry, driver);
    if (!driver.empty()) {
        facade->SetDriverType(driver);
    } else {
        // Where nothing was chosen yet, ALSA: it reaches every card and PulseAudio/PipeWire too.
        facade->SetDriverType(SL::CPaAudioDeviceFacade::DriverTypeFromTypeId(paALSA, facade->GetLibrary()));
    }
    std::string device;
    settings.Read(kSection, kDeviceEntry, device);
    // A stored device counts only together with a stored driver, since its name belongs to that
    // driver. A driver stored with an empty device gets the facade's default one.
    if (!driver.empty() && !device.empty()) {
        player->SelectDevice(device);
    } else {
        player->SelectDevice(facade->GetDefaultOutputDeviceName());
    }
}

void SaveAudioOutSettings() {
    CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
    SL::CPaAudioDeviceFacade* facade = player ? GetFacade(*player) : nullptr;
    if (!facade) {
        return;
    }
    Platform::ISettings& settings = Platform::GetSettings();
    settings.Write(kSection, kDriverEntry, facade->GetDriverName());
    settings.Write(kSection, kDeviceEntry, GetCurrentDeviceName(*player));
}

CAudioDeviceDialog::CAudioDeviceDialog() : UL::CDialogA(kTemplateId) {}

void CAudioDeviceDialog::RegisterTemplate(int language) {
    // The template drawn with the program's resources; the built-in one where there is none.
    static std::vector<std::uint8_t> loaded[2];
    const int slot = language == 1 ? 1 : 0;
    for (const SResourceEntry& entry : FindResources("dialog", kTemplateId)) {
        std::vector<std::uint8_t> bytes;
        UL::CDialogTemplate check;
        // The first entry in the right language that can be read within the limit and parses wins;
        // a failing one is passed over, and when none is left the built-in template below is
        // registered.
        if (!entry.fields.empty() && entry.fields[0] == (slot == 1 ? "ja" : "en") &&
            ReadResourceFile(entry.path, kTemplateLimit, bytes) && check.Parse(bytes.data(), bytes.size())) {
            loaded[slot] = std::move(bytes);
            UL::RegisterDialogResource(kTemplateId, loaded[slot]);
            return;
        }
    }
    static const std::vector<std::uint8_t> english =
        BuildTemplate({"Set Up Audio Device", "&Driver Type:", "&Output Device:", "OK", "Cancel"});
    static const std::vector<std::uint8_t> japanese =
        BuildTemplate({"オーディオデバイスの設定", "ドライバの種類(&D):", "出力デバイス(&O):", "OK", "キャンセル"});
    UL::RegisterDialogResource(kTemplateId, language == 1 ? japanese : english);
}

void CAudioDeviceDialog::GetPlacementKey(std::string& section, std::string& entry) const {
    // Always centred on its owner, as it first opened.
    section.clear();
    entry.clear();
}

// Null when the control is not a combo box, which FillList and ShownText both accept.
QComboBox* CAudioDeviceDialog::GetList(std::int32_t id) const {
    return qobject_cast<QComboBox*>(Platform::ToWidget(GetDlgItem(id)));
}

bool CAudioDeviceDialog::OnInitDialog() {
    UL::CDialogA::OnInitDialog();
    CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
    SL::CPaAudioDeviceFacade* facade = player ? GetFacade(*player) : nullptr;
    if (facade) {
        FillList(GetList(kDriverListId), facade->GetDriverTypes(), facade->GetDriverName());
        FillList(GetList(kDeviceListId), facade->GetOutputDeviceNames(facade->GetDriverName()),
                 GetCurrentDeviceName(*player));
    }
    // Connected after the first fill, so only later changes of the driver refill the device list.
    if (QComboBox* drivers = GetList(kDriverListId)) {
        QObject::connect(drivers, &QComboBox::currentIndexChanged, drivers, [this] { OnDriverTypeChanged(); });
    }
    return true;
}

void CAudioDeviceDialog::OnDriverTypeChanged() {
    CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
    SL::CPaAudioDeviceFacade* facade = player ? GetFacade(*player) : nullptr;
    if (!facade) {
        return;
    }
    QComboBox* devices = GetList(kDeviceListId);
    // Only the list changes here; the player keeps its driver until OK. The shown device is copied
    // before the list is cleared, so it stays selected if the new driver has one of the same name,
    // else the first is taken.
    FillList(devices, facade->GetOutputDeviceNames(ShownText(GetList(kDriverListId))), ShownText(devices));
}

void CAudioDeviceDialog::OnOK() {
    CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
    SL::CPaAudioDeviceFacade* facade = player ? GetFacade(*player) : nullptr;
    if (facade) {
        // The audio thread must not render into a device that goes away.
        player->Stop();
        // The driver goes first, as the device is looked up by name under it. Saving comes last
        // because it reads back what the facade and player then report.
        facade->SetDriverType(ShownText(GetList(kDriverListId)));
        player->SelectDevice(ShownText(GetList(kDeviceListId)));
        SaveAudioOutSettings();
    }
    EndDialog(UL::kIdOk);
}

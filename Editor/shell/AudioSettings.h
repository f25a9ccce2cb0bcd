#pragma once

#include "foundation/ul/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;

// The output device the player uses, kept in the profile section
// "AudioOutConnection" as "AudioOutDriver" (a host API's name) and
// "AudioOutDevice" (a device of that host API). Without a player (no audio on
// this machine) both do nothing.
void LoadAudioOutSettings();
void SaveAudioOutSettings();

// Whether the audio library answers: it lists its driver types. A library held
// by another thread past its ceiling lists none, and then the dialog below
// would offer nothing to choose.
bool IsAudioLibraryAnswering();

// The entry a drop-down list selects for a wanted name: the last one equal to
// it, else the first; -1 for an empty list.
int ChooseListEntry(const std::vector<std::string>& names, const std::string& wanted);

// "Set Up Audio Device": the host API (4104) and its output device (4103).
// OK stops the player, switches to what is shown and stores it; Cancel changes
// nothing. Restarting the sound afterwards is the caller's step.
class CAudioDeviceDialog : public UL::CDialogA {
public:
    static constexpr std::int32_t kTemplateId = 3099;
    static constexpr std::int32_t kDriverListId = 4104;
    static constexpr std::int32_t kDeviceListId = 4103;

    CAudioDeviceDialog();

    // Registers the dialog's template in English (0) or Japanese (1).
    static void RegisterTemplate(int language);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void GetPlacementKey(std::string& section, std::string& entry) const override;
    void OnDriverTypeChanged();

    QComboBox* GetList(std::int32_t id) const;
};

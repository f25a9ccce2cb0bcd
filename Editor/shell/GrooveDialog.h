#pragma once

// The small dialogs of the Pattern menu's edits: a label and a field per
// setting (a number, a list or a check box), the first field focused, Return
// applies and Escape cancels; they open with the settings used last.

#include "Editor/domain/model/GrooveEdits.h"
#include "Editor/shell/controls/PatternCommands.h"
#include "foundation/ul/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class CGrooveDialog : public UL::CDialogA {
public:
    static constexpr std::int32_t kTemplateId = 3120;
    static constexpr std::int32_t kFirstFieldId = 5201;  // then one id for each field
    static constexpr std::int32_t kNewSeedId = 5299;

    // A setting as a field; numbers and lists work on an int, a check box on 0 or 1.
    struct SField {
        enum class EKind { kNumber, kList, kCheck } kind = EKind::kNumber;
        const char* label[2] = {"", ""};
        int* value = nullptr;
        int low = 0;
        int high = 0;
        std::vector<std::pair<int, std::string>> items;  // a list's values and texts
        bool seed = false;                                // "New seed" beside it
    };

    CGrooveDialog(const char* caption, std::vector<SField> fields, int language);
    ~CGrooveDialog() override;

    // Asks for the settings of the command (a command without settings: true at
    // once); false on Cancel, leaving them as they were.
    static bool Ask(EPatternCommand command, CGrooveSettings& settings, int language);

protected:
    bool OnInitDialog() override;
    void OnCommand(std::int32_t id) override;
    void OnOK() override;
    void GetPlacementKey(std::string& section, std::string& entry) const override;

private:
    std::vector<SField> m_fields;
    int m_language = 0;
    std::vector<std::uint8_t> m_template;
};

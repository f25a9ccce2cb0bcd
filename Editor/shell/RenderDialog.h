#pragma once

// The render's save step after the name: the sample rate (5101), the samples
// (5102), one file per drum row (5103) and the metronome's click mixed in (5104), in
// one small dialog that offers the choice made last.

#include "Editor/domain/transfer/RenderFile.h"
#include "foundation/ul/Dialog.h"

#include <cstdint>

class QComboBox;

class CRenderDialog : public UL::CDialogA {
public:
    static constexpr std::int32_t kTemplateId = 3110;
    static constexpr std::int32_t kRateListId = 5101;
    static constexpr std::int32_t kSamplesListId = 5102;
    static constexpr std::int32_t kStemsId = 5103;
    static constexpr std::int32_t kClickId = 5104;

    explicit CRenderDialog(const CRenderChoice& choice);

    // Registers the dialog's template in English (0) or Japanese (1).
    static void RegisterTemplate(int language);
    // Asks, starting from `choice`; false on Cancel, leaving it as it was.
    static bool Ask(CRenderChoice& choice);

    const CRenderChoice& GetChoice() const { return m_choice; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void GetPlacementKey(std::string& section, std::string& entry) const override;

private:
    QComboBox* GetList(std::int32_t id) const;

    CRenderChoice m_choice;
};

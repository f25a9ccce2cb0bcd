/*
 * Builds and runs a modal dialog that edits a copy of the caller's render choice. The template is
 * laid out in memory once per language, and RegisterTemplate puts one of them under the dialog's
 * id, which has to happen before Ask opens the dialog. OnInitDialog fills the controls from the
 * copy, OnOK reads them back into it, and Ask hands it to the caller only when the dialog ended
 * with OK.
 */
#include "Editor/shell/RenderDialog.h"

#include "foundation/gt/LanguageStringTable.h"
#include "foundation/ul/DialogResources.h"
#include "foundation/ul/DialogTemplateWriter.h"
#include "framework/core/PimFramework.h"
#include "platform/QtWindow.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

// The entries of kTexts are filled by position, so a new field needs its text at the same place in
// both languages.
struct STexts {
    const char* caption;
    const char* rateLabel;
    const char* samplesLabel;
    const char* stems;
    const char* click;
    const char* ok;
    const char* cancel;
};

// The rates and kinds of sample listed come from the render's own table (RenderFile.h).
const STexts kTexts[2] = {
    {"Sound File Format", "Sample &rate:", "&Samples:", "One file per &drum row (stems)", "Mix in the metronome's &click",
     "OK", "Cancel"},
    {"サウンドファイルの形式", "サンプリング周波数(&R):", "サンプル(&S):", "ドラムの行ごとにファイルを書く(ステム)(&D)",
     "メトロノームのクリックを入れる(&C)", "OK", "キャンセル"},
};

std::vector<std::uint8_t> BuildTemplate(const STexts& texts)
{
    using Writer = UL::CDialogTemplateWriter;
    Writer t;
    // The 8 is the number of items that follow, four for the two labelled lists, two check boxes
    // and two buttons; it must change when an item is added or removed.
    t.Header(0x80C800C0, 8, {0, 0, 230, 98}, texts.caption, 9, "Sans");  // popup, caption, system menu, modal frame, font
    t.Item(0x50000000, {7, 9, 86, 8}, 0xFFFF, Writer::kStatic, texts.rateLabel);
    t.Item(0x50210003, {96, 7, 127, 120}, CRenderDialog::kRateListId, Writer::kComboBox, "");  // drop-down list
    t.Item(0x50000000, {7, 27, 86, 8}, 0xFFFF, Writer::kStatic, texts.samplesLabel);
    t.Item(0x50210003, {96, 25, 127, 120}, CRenderDialog::kSamplesListId, Writer::kComboBox, "");
    t.Item(0x50010003, {7, 44, 216, 10}, CRenderDialog::kStemsId, Writer::kButton, texts.stems);  // check box
    t.Item(0x50010003, {7, 58, 216, 10}, CRenderDialog::kClickId, Writer::kButton, texts.click);  // check box
    t.Item(0x50010001, {119, 77, 50, 14}, UL::kIdOk, Writer::kButton, texts.ok);  // default button
    t.Item(0x50010000, {173, 77, 50, 14}, UL::kIdCancel, Writer::kButton, texts.cancel);
    return t.Bytes();
}

}  // namespace

CRenderDialog::CRenderDialog(const CRenderChoice& choice) : UL::CDialogA(kTemplateId), m_choice(choice) {}

void CRenderDialog::RegisterTemplate(int language)
{
    // Both templates are built on the first call and kept, so a later call only changes which one
    // is registered.
    static const std::vector<std::uint8_t> templates[2] = {BuildTemplate(kTexts[0]), BuildTemplate(kTexts[1])};
    UL::RegisterDialogResource(kTemplateId, templates[language == 1 ? 1 : 0]);
}

bool CRenderDialog::Ask(CRenderChoice& choice)
{
    CRenderDialog dialog(choice);
    if (dialog.DoModal() != UL::kIdOk)
        return false;
    choice = dialog.GetChoice();
    return true;
}

void CRenderDialog::GetPlacementKey(std::string& section, std::string& entry) const
{
    // Always centred on its owner.
    section.clear();
    entry.clear();
}

QComboBox* CRenderDialog::GetList(std::int32_t id) const
{
    // Null when the control is absent or is not a combo box, so callers test the result before
    // use.
    return qobject_cast<QComboBox*>(Platform::ToWidget(GetDlgItem(id)));
}

bool CRenderDialog::OnInitDialog()
{
    UL::CDialogA::OnInitDialog();
    if (QComboBox* rates = GetList(kRateListId)) {
        for (const std::int32_t rate : RenderRates()) {
            rates->addItem(QString::number(rate) + " Hz");
            // The row just added is the last one, hence count() - 1. When no rate equals the
            // stored one, Qt leaves the first row added to an empty list selected.
            if (rate == m_choice.rate)
                rates->setCurrentIndex(rates->count() - 1);
        }
    }
    if (QComboBox* samples = GetList(kSamplesListId)) {
        // In the language the template was made in.
        const std::size_t language = PimGetLocalizedStrings().GetLanguage() == GT::CLanguageStringTable::kJapanese ? 1 : 0;
        for (const CRenderSampleKind& kind : RenderSampleKinds()) {
            samples->addItem(QString::fromUtf8(kind.label[language]));
            if (kind.samples == m_choice.samples)
                samples->setCurrentIndex(samples->count() - 1);
        }
    }
    if (auto* stems = qobject_cast<QCheckBox*>(Platform::ToWidget(GetDlgItem(kStemsId))))
        stems->setChecked(m_choice.stems);
    if (auto* click = qobject_cast<QCheckBox*>(Platform::ToWidget(GetDlgItem(kClickId))))
        click->setChecked(m_choice.click);
    return true;
}

void CRenderDialog::OnOK()
{
    const std::vector<std::int32_t>& rates = RenderRates();
    const std::vector<CRenderSampleKind>& kinds = RenderSampleKinds();
    // Rows were added in the order of RenderRates, so the row number is also the index there: row
    // 2 means rates[2]. With nothing selected the index is -1 and the earlier rate stays.
    if (const QComboBox* list = GetList(kRateListId); list && list->currentIndex() >= 0)
        m_choice.rate = rates[static_cast<std::size_t>(list->currentIndex()) % rates.size()];
    if (const QComboBox* list = GetList(kSamplesListId); list && list->currentIndex() >= 0)
        m_choice.samples = kinds[static_cast<std::size_t>(list->currentIndex()) % kinds.size()].samples;
    if (const auto* stems = qobject_cast<QCheckBox*>(Platform::ToWidget(GetDlgItem(kStemsId))))
        m_choice.stems = stems->isChecked();
    if (const auto* click = qobject_cast<QCheckBox*>(Platform::ToWidget(GetDlgItem(kClickId))))
        m_choice.click = click->isChecked();
    // Comes after the controls are read, since Ask takes the choice once DoModal returns this id.
    EndDialog(UL::kIdOk);
}

/*
 * Asks for the settings of a Pattern menu command in a modal dialog laid out at run time from a
 * list of fields. Ask picks the command's fields, each holding a pointer to an int in a local copy
 * of the settings or in SProxies, and the constructor turns them into a dialog template and
 * registers it. While DoModal runs, OnInitDialog fills the controls from those ints and OnOK
 * writes the answers back through the same pointers; Ask then hands the copy to the caller, but
 * only after OK. Field and control are matched by position alone: field i has the id kFirstFieldId
 * + i in the template and in the handlers.
 */
#include "Editor/shell/GrooveDialog.h"

#include "foundation/ul/DialogResources.h"
#include "foundation/ul/DialogTemplateWriter.h"
#include "platform/QtWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

using Field = CGrooveDialog::SField;
using Kind = Field::EKind;

// The distance from one field's top to the next. The dialog's height and the place of its buttons
// are worked out from it too.
constexpr int kRowHeight = 18;

// Pairs the tick count a setting stores with the name its list shows. The order given is the order
// in the list: 48 before 24 for Swing.
std::vector<std::pair<int, std::string>> Grids(std::initializer_list<int> ticks)
{
    std::vector<std::pair<int, std::string>> items;
    for (const int t : ticks)
        items.emplace_back(t, GrooveGridName(t));
    return items;
}

std::vector<std::pair<int, std::string>> AllGrids()
{
    std::vector<std::pair<int, std::string>> items;
    for (const int t : kGrooveGrids)
        items.emplace_back(t, GrooveGridName(t));
    return items;
}

// Keeps the address of value, not a copy, so the int must outlive the dialog. The bounds serve
// three times: for the validator, for the number first shown and for the number taken at OK.
Field Number(const char* english, const char* japanese, int& value, int low, int high)
{
    Field field;
    field.label[0] = english;
    field.label[1] = japanese;
    field.value = &value;
    field.low = low;
    field.high = high;
    return field;
}

// The bounds stay 0 and 0 because a list never reads them: its items alone say which values can be
// chosen.
Field List(const char* english, const char* japanese, int& value, std::vector<std::pair<int, std::string>> items)
{
    Field field = Number(english, japanese, value, 0, 0);
    field.kind = Kind::kList;
    field.items = std::move(items);
    return field;
}

Field Check(const char* english, const char* japanese, int& value)
{
    Field field = Number(english, japanese, value, 0, 1);
    field.kind = Kind::kCheck;
    return field;
}

// The upper bound goes with the "% 1000000u" in Ask and the "% 999999u" in OnCommand; a change
// here needs both changed.
Field Seed(int& value)
{
    Field field = Number("S&eed:", "シード(&E):", value, 0, 999999);
    field.seed = true;
    return field;
}

// Lays the fields out from top to bottom, one row each, with OK and Cancel under them. Three
// fields give a height of 3 * 18 + 34 = 88 and buttons at 3 * 18 + 13 = 67; these are 14 high and
// end at 81, so 7 units stay free below them, as above the first row.
std::vector<std::uint8_t> BuildTemplate(const char* caption, const std::vector<Field>& fields, int language)
{
    using Writer = UL::CDialogTemplateWriter;
    Writer t;
    const auto rows = static_cast<std::int16_t>(fields.size());
    const auto height = static_cast<std::uint16_t>(rows * kRowHeight + 34);
    // The header, written first, carries the number of items, so it is counted ahead and must
    // agree with what the loop below writes. It starts at 2 for OK and Cancel; a check box adds
    // one, another field two (label and control), a seed one more for its button. Humanize has 2 +
    // 2 + 2 + 3 + 1 = 10.
    std::uint16_t items = 2;
    for (const Field& field : fields)
        items = static_cast<std::uint16_t>(items + (field.kind == Kind::kCheck ? 1 : 2) + (field.seed ? 1 : 0));
    t.Header(0x80C800C0, items, {0, 0, 230, height}, caption, 9, "Sans");
    for (std::int16_t i = 0; i < rows; ++i) {
        const Field& field = fields[static_cast<std::size_t>(i)];
        const auto y = static_cast<std::int16_t>(7 + i * kRowHeight);
        // Ids run up from 5201 and must stay below kNewSeedId, 5299, which leaves room for 98
        // fields.
        const auto id = static_cast<std::uint16_t>(CGrooveDialog::kFirstFieldId + i);
        const char* label = field.label[language == 1 ? 1 : 0];
        if (field.kind == Kind::kCheck) {
            t.Item(0x50010003, {7, static_cast<std::int16_t>(y + 2), 216, 10}, id, Writer::kButton, label);
            continue;
        }
        t.Item(0x50000000, {7, static_cast<std::int16_t>(y + 2), 100, 8}, 0xFFFF, Writer::kStatic, label);
        if (field.kind == Kind::kList)
            t.Item(0x50210003, {110, y, 113, 120}, id, Writer::kComboBox, "");
        else
            t.Item(0x50810080, {110, y, field.seed ? std::int16_t{56} : std::int16_t{113}, 13}, id, Writer::kEdit, "");
        // The seed's edit field is 56 wide instead of 113, which makes room for the button: it
        // runs from 170 to 223, the right edge of the other fields.
        if (field.seed)
            t.Item(0x50010000, {170, y, 53, 14}, CGrooveDialog::kNewSeedId, Writer::kButton,
                   language == 1 ? "新しいシード(&N)" : "&New Seed");
    }
    const auto buttons = static_cast<std::int16_t>(rows * kRowHeight + 13);
    t.Item(0x50010001, {119, buttons, 50, 14}, UL::kIdOk, Writer::kButton, "OK");
    t.Item(0x50010000, {173, buttons, 50, 14}, UL::kIdCancel, Writer::kButton,
           language == 1 ? "キャンセル" : "Cancel");
    return t.Bytes();
}

// Ints that stand for the settings' unsigned and true-or-false fields while the dialog runs.
struct SProxies {
    int seed = 0;
    int keep = 0;
    int curved = 0;
    int perRow = 0;
};

} // namespace

// The language is brought down to 0 or 1 here. The template is built from m_fields, since the
// parameter has already been moved from.
CGrooveDialog::CGrooveDialog(const char* caption, std::vector<SField> fields, int language)
    : UL::CDialogA(kTemplateId), m_fields(std::move(fields)), m_language(language == 1 ? 1 : 0)
{
    // The resource refers to the bytes: they live as long as the dialog.
    m_template = BuildTemplate(caption, m_fields, m_language);
    UL::RegisterDialogResource(kTemplateId, m_template);
}

CGrooveDialog::~CGrooveDialog()
{
    // No resource left pointing at the bytes that go with the dialog.
    UL::RegisterDialogResource(kTemplateId, {});
}

// Works on a copy, so that Cancel leaves the caller's settings untouched. The fields point into s
// and p, which therefore have to stay in place until DoModal has returned.
bool CGrooveDialog::Ask(EPatternCommand command, CGrooveSettings& settings, int language)
{
    CGrooveSettings s = settings;
    SProxies p;
    const bool japanese = language == 1;
    const char* caption = "";
    std::vector<SField> fields;
    switch (command) {
    case EPatternCommand::kSwing:
        caption = japanese ? "スウィング" : "Swing";
        fields = {Number("&Amount (50–75 %):", "量 (50–75 %)(&A):", s.swing.amount, kSwingStraight, kSwingMost),
                  List("&Grid:", "グリッド(&G):", s.swing.gridTicks, Grids({48, 24}))};
        break;
    case EPatternCommand::kQuantize:
        caption = japanese ? "クオンタイズ" : "Quantize";
        fields = {List("&Grid:", "グリッド(&G):", s.quantize.gridTicks, AllGrids()),
                  Number("&Strength (1–100 %):", "強さ (1–100 %)(&S):", s.quantize.strength, 1, 100),
                  Number("S&wing (50–75 %):", "スウィング (50–75 %)(&W):", s.quantize.swing, kSwingStraight,
                         kSwingMost)};
        break;
    case EPatternCommand::kHumanize:
        caption = japanese ? "ヒューマナイズ" : "Humanize";
        // Brings a seed of the full unsigned range into the field's 0 to 999999: 1234567 is shown
        // as 234567, and that is also what OK stores.
        p.seed = static_cast<int>(s.humanize.seed % 1000000u);
        p.keep = s.humanize.keepMeasureStarts ? 1 : 0;
        fields = {Number("&Timing (± 0–24 ticks):", "タイミング (± 0–24 ティック)(&T):", s.humanize.timing, 0, 24),
                  Number("&Velocity (± 0–40):", "ベロシティ (± 0–40)(&V):", s.humanize.velocity, 0, 40), Seed(p.seed),
                  Check("&Keep notes on a measure's first tick", "小節の頭の音は動かさない(&K)", p.keep)};
        break;
    case EPatternCommand::kSetVelocity:
        caption = japanese ? "ベロシティを設定" : "Set Velocity";
        fields = {Number("&Velocity (1–127):", "ベロシティ (1–127)(&V):", s.velocity.value, 1, 127)};
        break;
    case EPatternCommand::kScaleVelocity:
        caption = japanese ? "ベロシティを拡大縮小" : "Scale Velocity";
        fields = {Number("&Percent (1–400 %):", "割合 (1–400 %)(&P):", s.velocity.percent, 1, 400)};
        break;
    case EPatternCommand::kVelocityRamp:
        caption = japanese ? "ベロシティのランプ" : "Velocity Ramp";
        p.curved = s.velocity.curved ? 1 : 0;
        p.perRow = s.velocity.perRow ? 1 : 0;
        fields = {Number("&Start (1–127):", "始め (1–127)(&S):", s.velocity.start, 1, 127),
                  Number("&End (1–127):", "終わり (1–127)(&E):", s.velocity.end, 1, 127),
                  List("&Shape:", "形(&H):", p.curved, {{0, japanese ? "直線" : "Linear"}, {1, japanese ? "曲線" : "Curved"}}),
                  List("&Rows:", "行(&R):", p.perRow,
                       {{0, japanese ? "行をまたいで" : "Across rows"}, {1, japanese ? "行ごと" : "Each row"}})};
        break;
    case EPatternCommand::kAccent:
        caption = japanese ? "アクセント" : "Accent";
        fields = {Number("&Every Nth step (1–64):", "N ステップごと (1–64)(&E):", s.velocity.every, 1, 64),
                  List("&Grid:", "グリッド(&G):", s.velocity.gridTicks, AllGrids()),
                  Number("&Accent (+1–127):", "アクセント (+1–127)(&A):", s.velocity.accent, 1, 127)};
        break;
    case EPatternCommand::kRandomVelocity:
        caption = japanese ? "ランダムなベロシティ" : "Random Velocity";
        p.seed = static_cast<int>(s.velocity.seed % 1000000u);
        fields = {Number("&Lowest (1–127):", "最小 (1–127)(&L):", s.velocity.low, 1, 127),
                  Number("&Highest (1–127):", "最大 (1–127)(&H):", s.velocity.high, 1, 127), Seed(p.seed)};
        break;
    case EPatternCommand::kRoll: {
        caption = japanese ? "ロール" : "Roll";
        // The grids and one entry more, whose value 0 stands for a roll that lasts to the row's
        // next note.
        auto lengths = AllGrids();
        lengths.emplace_back(0, japanese ? "次の音まで" : "To the row's next note");
        fields = {Number("&Hits (2–8):", "打数 (2–8)(&H):", s.roll.hits, 2, 8),
                  List("&Length:", "長さ(&L):", s.roll.gridTicks, std::move(lengths)),
                  Number("&Ramp (−127–127):", "ランプ (−127–127)(&R):", s.roll.ramp, -127, 127)};
        break;
    }
    case EPatternCommand::kFlam:
        caption = japanese ? "フラム" : "Flam";
        fields = {Number("&Ticks before (1–24):", "前のティック数 (1–24)(&T):", s.flam.ticks, 1, 24),
                  Number("&Velocity (1–100 %):", "ベロシティ (1–100 %)(&V):", s.flam.percent, 1, 100)};
        break;
    default:
        // A command without settings has nothing to ask, so the caller may go on as after OK.
        return true;
    }
    CGrooveDialog dialog(caption, std::move(fields), language);
    if (dialog.DoModal() != UL::kIdOk)
        return false;
    // Only the command's own proxies are copied back. The others still hold their initial 0 and
    // would wipe settings that the dialog did not show.
    if (command == EPatternCommand::kHumanize) {
        s.humanize.seed = static_cast<std::uint32_t>(p.seed);
        s.humanize.keepMeasureStarts = p.keep == 1;
    } else if (command == EPatternCommand::kRandomVelocity) {
        s.velocity.seed = static_cast<std::uint32_t>(p.seed);
    } else if (command == EPatternCommand::kVelocityRamp) {
        s.velocity.curved = p.curved == 1;
        s.velocity.perRow = p.perRow == 1;
    }
    settings = s;
    return true;
}

void CGrooveDialog::GetPlacementKey(std::string& section, std::string& entry) const
{
    // Centred on its owner.
    section.clear();
    entry.clear();
}

// Fills each control from its field's int. What to do follows from the type of the widget found,
// not from the field's kind.
bool CGrooveDialog::OnInitDialog()
{
    UL::CDialogA::OnInitDialog();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const SField& field = m_fields[i];
        QWidget* widget = Platform::ToWidget(GetDlgItem(kFirstFieldId + static_cast<std::int32_t>(i)));
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // The edit field is the validator's parent and deletes it.
            edit->setValidator(new QIntValidator(field.low, field.high, edit));
            // A stored value outside the bounds is shown as the nearer bound, a swing of 40 as 50,
            // while the int itself changes only at OK.
            edit->setText(QString::number(std::clamp(*field.value, field.low, field.high)));
            edit->selectAll();
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            for (const auto& [value, text] : field.items) {
                list->addItem(QString::fromUtf8(text));
                // If no item has the stored value, the list keeps its own choice, and OK then
                // stores that item's value.
                if (value == *field.value)
                    list->setCurrentIndex(list->count() - 1);
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            check->setChecked(*field.value != 0);
        }
    }
    return true;
}

// Handles the New Seed button itself and passes other ids on to the base class. A new seed goes
// only into the edit field; the setting gets it in OnOK, so Cancel drops it.
void CGrooveDialog::OnCommand(std::int32_t id)
{
    if (id != kNewSeedId) {
        UL::CDialogA::OnCommand(id);
        return;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_fields[i].seed)
            continue;
        // Seeded from the clock at the first press and kept for later dialogs, so each press goes
        // on in the same sequence. The result lies between 1 and 999999; 0 can be typed but is not
        // drawn.
        static std::mt19937 draw(static_cast<std::uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count()));
        if (auto* edit = qobject_cast<QLineEdit*>(Platform::ToWidget(GetDlgItem(kFirstFieldId + static_cast<std::int32_t>(i)))))
            edit->setText(QString::number(1 + draw() % 999999u));
    }
}

// Writes every control back through its field's pointer before the dialog ends, because Ask reads
// the ints as soon as DoModal returns.
void CGrooveDialog::OnOK()
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        SField& field = m_fields[i];
        QWidget* widget = Platform::ToWidget(GetDlgItem(kFirstFieldId + static_cast<std::int32_t>(i)));
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // Text that is no number leaves ok false, and the int keeps the value it had when the
            // dialog opened. A number is clamped, as the validator lets unfinished input stand: a
            // lone "5" in a field for 50 to 75 becomes 50.
            bool ok = false;
            const int value = edit->text().trimmed().toInt(&ok);
            // A field left empty or out of range: its bound, not a refusal.
            if (ok)
                *field.value = std::clamp(value, field.low, field.high);
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            const int index = list->currentIndex();
            // The index is -1 when nothing is chosen; the int then stays as it was.
            if (index >= 0 && static_cast<std::size_t>(index) < field.items.size())
                *field.value = field.items[static_cast<std::size_t>(index)].first;
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            *field.value = check->isChecked() ? 1 : 0;
        }
    }
    EndDialog(UL::kIdOk);
}

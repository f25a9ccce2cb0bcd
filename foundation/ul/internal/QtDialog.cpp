/*
 * Turns a parsed dialog template into a live Qt dialog. BuildDialog walks the items in order,
 * MakeControl picks a widget from the item's class and style bits, and the loop then gives it its
 * id, pixel geometry, focus policy and visibility. CQtDialog forwards accept, reject and resize to
 * the IDialogEvents it was given and holds that by reference, so the events object must outlive
 * the dialog. Closing is left to the owner, through Finish.
 */
#include "foundation/ul/internal/QtDialog.h"

#include "platform/QtWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSizeGrip>

namespace UL::Internal {

namespace {

// Predefined control classes of the template layout.
enum : std::uint16_t {
    kButtonClass = 0x80,
    kEditClass = 0x81,
    kStaticClass = 0x82,
    kListBoxClass = 0x83,
    kScrollBarClass = 0x84,
    kComboBoxClass = 0x85,
};

// A non-zero ordinal wins; otherwise the class name is compared without regard to case, so
// "Button" also gives 0x80. The result 0 means no predefined class, and MakeControl then looks at
// the name itself.
std::uint16_t ClassOrdinal(const CDialogTemplate::SNameOrOrdinal& name) {
    if (name.ordinal != 0) {
        return name.ordinal;
    }
    const QString text = QString::fromStdString(name.text).toLower();
    if (text == QLatin1String("button")) {
        return kButtonClass;
    }
    if (text == QLatin1String("edit")) {
        return kEditClass;
    }
    if (text == QLatin1String("static")) {
        return kStaticClass;
    }
    if (text == QLatin1String("listbox")) {
        return kListBoxClass;
    }
    if (text == QLatin1String("scrollbar")) {
        return kScrollBarClass;
    }
    if (text == QLatin1String("combobox")) {
        return kComboBoxClass;
    }
    return 0;
}

QWidget* MakeButton(std::uint32_t style, const QString& title, QWidget* parent) {
    // The low four bits are a number for the kind of button, not separate flags, so they are
    // compared as a whole. Kind 1 is the default push button, and a kind without a case here
    // becomes a plain push button.
    switch (style & 0xF) {
    case 2:  // check boxes
    case 3:
    case 5:
    case 6:
        return new QCheckBox(title, parent);
    case 4:  // radio buttons
    case 9:
        return new QRadioButton(title, parent);
    case 7:
        return new QGroupBox(title, parent);
    default: {
        auto* button = new QPushButton(title, parent);
        button->setDefault((style & 0xF) == 1);
        return button;
    }
    }
}

QWidget* MakeEdit(std::uint32_t style, const QString& title, QWidget* parent) {
    const bool readOnly = style & 0x0800;
    if (style & 0x0004) {  // multi-line
        auto* edit = new QPlainTextEdit(title, parent);
        edit->setReadOnly(readOnly);
        return edit;
    }
    auto* edit = new QLineEdit(title, parent);
    edit->setReadOnly(readOnly);
    // Password echo applies to the single-line edit alone, as the multi-line branch has already
    // returned.
    if (style & 0x0020) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

QWidget* MakeStatic(std::uint32_t style, const QString& title, QWidget* parent) {
    auto* label = new QLabel(parent);
    switch (style & 0x1F) {
    case 0:  // left, wrapping
        label->setWordWrap(true);
        break;
    case 1:
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        break;
    case 2:
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setWordWrap(true);
        break;
    case 3:  // icon: the picture is set by the dialog
        return label;
    default:
        break;
    }
    label->setAlignment(label->alignment() | Qt::AlignTop);
    // Plain text keeps a title with angle brackets from being taken for rich text. An icon label
    // has returned before this point, so its title is not shown as text.
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    return label;
}

QWidget* MakeControl(const CDialogTemplate::CDialogItemTemplate& item, QWidget* parent) {
    const std::uint32_t style = item.GetStyle();
    const QString title = QString::fromStdString(item.GetTitle().text);
    switch (ClassOrdinal(item.GetClass())) {
    case kButtonClass:
        return MakeButton(style, title, parent);
    case kEditClass:
        return MakeEdit(style, title, parent);
    case kStaticClass:
        return MakeStatic(style, title, parent);
    case kListBoxClass:
        return new QListWidget(parent);
    case kScrollBarClass:
        // This style bit turns the scroll bar class into a size grip, and it is tested before the
        // orientation because a grip has none.
        if (style & 0x10) {
            return new QSizeGrip(parent);
        }
        return new QScrollBar((style & 1) ? Qt::Vertical : Qt::Horizontal, parent);
    case kComboBoxClass: {
        auto* combo = new QComboBox(parent);
        // The low two bits are the combo box kind, and 2 is the one with an edit field. A style of
        // 0x50210003 gives 3, a drop-down list that cannot be typed into.
        combo->setEditable((style & 3) == 2);
        return combo;
    }
    default:
        break;
    }
    // Progress bars have no predefined ordinal, so they are known by class name, in any letter
    // case.
    if (QString::fromStdString(item.GetClass().text).compare(QLatin1String("msctls_progress32"), Qt::CaseInsensitive) ==
        0) {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    // An unknown class still gets an empty widget, so the item keeps its id, its place and its
    // position in the order.
    return new QWidget(parent);
}

}  // namespace

CQtDialog::CQtDialog(IDialogEvents& events, QWidget* parent) : QDialog(parent), m_events(events) {}

// The base class is not called here or in reject, so the dialog stays open until the owner calls
// Finish, which goes straight to QDialog::done.
void CQtDialog::accept() { m_events.OnAccept(); }

void CQtDialog::reject() { m_events.OnReject(); }

void CQtDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_events.OnResize(event->size().width(), event->size().height());
}

// The widgets are children of the dialog and are deleted with it. The dialog belongs to the parent
// if there is one; without a parent the caller has to delete it.
CQtDialog* BuildDialog(const CDialogTemplate& dialogTemplate, IDialogEvents& events, QWidget* parent) {
    if (!dialogTemplate.IsLoaded()) {
        return nullptr;
    }
    auto* dialog = new CQtDialog(events, parent);
    dialog->setWindowTitle(QString::fromStdString(dialogTemplate.GetCaption()));
    QLabel* waitingForBuddy = nullptr;
    for (const auto& item : dialogTemplate.GetItems()) {
        QWidget* control = MakeControl(item, dialog);
        Platform::SetControlId(control, static_cast<std::int32_t>(item.GetId()));
        const Rect r = MapDialogRect(item.GetRect());
        // Negative sizes are raised to 0 here and for the width below.
        int height = std::max(0, r.Height());
        if (auto* combo = qobject_cast<QComboBox*>(control); combo && !combo->isEditable()) {
            // A drop-down list's rectangle includes its dropped list; the box itself is one line.
            height = std::min(height, combo->sizeHint().height());
        }
        control->setGeometry(r.left, r.top, std::max(0, r.Width()), height);
        // A label's "&" marks the key that moves to the control after it, as dialog templates mean it.
        if (waitingForBuddy) {
            // A label noted in the previous round gets this control as its buddy. This runs before
            // the current item is examined, because that item may be a label that waits in its
            // turn. With "&Driver:" followed by a combo box, Alt+D reaches the combo box.
            waitingForBuddy->setBuddy(control);
            waitingForBuddy = nullptr;
        }
        auto* label = qobject_cast<QLabel*>(control);
        // The class is checked besides the widget type, and labels whose style turns prefixes off
        // keep their "&" as ordinary text.
        if (label && ClassOrdinal(item.GetClass()) == kStaticClass && !(item.GetStyle() & kSsNoPrefix) &&
            label->text().contains(QLatin1Char('&'))) {
            waitingForBuddy = label;
        }
        const std::uint32_t style = item.GetStyle();
        // Without the tab-stop style a control leaves the tab order but can still be clicked into.
        // Widgets that take no focus at all are skipped, as this would otherwise give them click
        // focus.
        if (!(style & kWsTabStop) && control->focusPolicy() != Qt::NoFocus) {
            control->setFocusPolicy(Qt::ClickFocus);
        }
        control->setEnabled(!(style & kWsDisabled));
        control->setVisible(style & kWsVisible);
    }
    if (waitingForBuddy) {
        // Nothing follows: the marks go, a doubled one stays as one.
        QString text = waitingForBuddy->text();
        // The doubled marks are parked as a private-use character while the single ones are
        // removed, then come back as one "&": "&Last && least" ends as "Last & least".
        text.replace(QLatin1String("&&"), QString(QChar(0xE000))).remove(QLatin1Char('&')).replace(QChar(0xE000), QLatin1Char('&'));
        waitingForBuddy->setText(text);
    }
    // Just the size of the template's rectangle counts here, not its position. A template of 200 x
    // 100 units gives 350 x 200 pixels.
    const Rect client = MapDialogRect({0, 0, dialogTemplate.GetRect().Width(), dialogTemplate.GetRect().Height()});
    dialog->resize(client.Width(), client.Height());
    // Without the sizing frame style the size is fixed as both minimum and maximum.
    if (!(dialogTemplate.GetStyle() & kWsThickFrame)) {
        dialog->setFixedSize(client.Width(), client.Height());
    }
    return dialog;
}

}  // namespace UL::Internal

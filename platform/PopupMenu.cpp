#include "platform/PopupMenu.h"

#include "platform/Installed.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace Platform {

namespace {

void Fill(QMenu& menu, const std::vector<MenuEntry>& entries) {
    // Marks of one level are exclusive, as radio items are.
    auto* group = new QActionGroup(&menu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    QAction* checkedCommand = nullptr;
    for (const MenuEntry& entry : entries) {
        const QString text = QString::fromStdString(entry.text);
        QAction* action = nullptr;
        switch (entry.kind) {
        case MenuEntry::EKind::Separator:
            menu.addSeparator();
            continue;
        case MenuEntry::EKind::Submenu: {
            QMenu* sub = menu.addMenu(text);
            Fill(*sub, entry.children);
            action = sub->menuAction();
            break;
        }
        case MenuEntry::EKind::Command:
            action = menu.addAction(text);
            action->setData(entry.command);
            break;
        }
        action->setEnabled(entry.enabled);
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(true);
            group->addAction(action);
            if (!checkedCommand && entry.kind == MenuEntry::EKind::Command && entry.enabled) {
                checkedCommand = action;
            }
        }
    }
    // A list opens on its checked row: Up and Down move from there, Return keeps it.
    if (checkedCommand) {
        menu.setActiveAction(checkedCommand);
    }
}

// Keeps a list's current row while the pointer has not come into the list: the window system reports
// the pointer where it rests as the list opens (opened with Return, away from the pointer), which the
// menu would take for a move off every row.
class CRowKeeper final : public QObject {
public:
    explicit CRowKeeper(QMenu& menu) : QObject(&menu), m_menu(menu) { menu.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &m_menu || event->type() != QEvent::MouseMove || m_entered) {
            return false;
        }
        m_entered = m_menu.rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        return !m_entered;
    }

private:
    QMenu& m_menu;
    bool m_entered = false;
};

}  // namespace

std::int32_t CQtPopupMenu::Track(const std::vector<MenuEntry>& entries, Point screenPoint) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return -1;
    }
    QMenu menu;
    Fill(menu, entries);
    // A menu without one visible entry would not show and leave exec waiting.
    if (menu.isEmpty()) {
        return -1;
    }
    new CRowKeeper(menu);
    QPointer<QAction> chosen = menu.exec(QPoint(screenPoint.x, screenPoint.y));
    if (!chosen || chosen->menu() || !chosen->data().isValid()) {
        return -1;
    }
    return chosen->data().toInt();
}

IPopupMenu& GetPopupMenu() { return InstalledOr<IPopupMenu, CQtPopupMenu>(); }
void InstallPopupMenu(IPopupMenu* menu) { InstalledSlot<IPopupMenu>() = menu; }

}  // namespace Platform

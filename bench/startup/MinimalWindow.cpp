// The baseline of the start-up benchmark: the least a Qt program does to show a
// window of the editor's size (a menu bar, a painted client, a status bar) and
// paint it once, then end.
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <iostream>

namespace {

class CClient final : public QWidget {
public:
    CClient(int width, int height) { setFixedSize(width, height); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 44, 52));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("ZT-315MX"));
        if (!m_painted) {
            m_painted = true;
            std::cout << "painted" << std::endl;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 1000;
    const int height = argc > 2 ? std::atoi(argv[2]) : 680;
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* menu = new QMenuBar(&frame);
    menu->setNativeMenuBar(false);
    menu->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    layout->setMenuBar(menu);
    layout->addWidget(new CClient(width, height));
    layout->addWidget(new QStatusBar(&frame));
    frame.show();
    return QApplication::exec();
}

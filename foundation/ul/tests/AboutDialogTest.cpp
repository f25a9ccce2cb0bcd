/*
 * Checks the about dialog against the version texts of the running program: its caption and
 * labels, the choice of icon, the modal run ended by OK, and the formatting of the version line.
 * CEditorAbout supplies the standard control ids and gives the tests access to the texts and the
 * icon. Most tests create the dialog without a modal loop, read its controls and destroy it again.
 */
#include "foundation/gt/Version.h"
#include "foundation/ul/AboutDialog.h"
#include "foundation/ul/DialogResources.h"
#include "foundation/ul/WindowServices.h"
#include "platform/QtWindow.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class CEditorAbout final : public UL::CAboutDialogA {
public:
    explicit CEditorAbout(std::int32_t iconId)
        : CAboutDialogA(iconId, UL::kAboutBoxTemplateId, UL::kAboutBoxIconId, UL::kAboutBoxDescriptionId,
                        UL::kAboutBoxVersionId, UL::kAboutBoxLegalNoticeId) {}
    bool HasIcon() const {
        // The cast gives null when the control is missing or is not a label, so both count as
        // having no icon.
        auto* label = qobject_cast<QLabel*>(Platform::ToWidget(GetDlgItem(UL::kAboutBoxIconId)));
        return label && !label->pixmap().isNull();
    }
    std::string Text(std::int32_t id) const { return UL::GetDlgItemText(GetSafeHwnd(), id); }
};

TEST(AboutDialogTest, TextsComeFromTheVersionTexts) {
    CEditorAbout about(-1);
    ASSERT_TRUE(about.Create());
    const std::string description = GT::GetInstanceVersionString("FileDescription");
    // An empty description would let the comparisons below hold for a dialog that shows nothing.
    ASSERT_FALSE(description.empty());
    EXPECT_EQ(UL::GetWindowText(about.GetSafeHwnd()), "About " + description);
    EXPECT_EQ(about.Text(UL::kAboutBoxDescriptionId), description);
    EXPECT_EQ(about.Text(UL::kAboutBoxVersionId), "Version " + GT::GetInstanceVersionString("FileVersion"));
    EXPECT_EQ(about.Text(UL::kAboutBoxLegalNoticeId), GT::GetInstanceVersionString("LegalCopyright"));
    EXPECT_EQ(about.Text(UL::kIdOk), "OK");
    about.DestroyWindow();
}

TEST(AboutDialogTest, IconByIdOrTheApplicationsOwnOrNone) {
    // The directory and the picture in it are removed when this object goes out of scope, so it
    // has to live as long as the dialogs that load the icon.
    QTemporaryDir dir(QString::fromUtf8(ZTE_BINARY_DIR) + QStringLiteral("/ul-about-XXXXXX"));
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath("icon.png");
    ASSERT_TRUE(image.save(path));
    UL::RegisterIconResource(3072, path.toStdString());

    CEditorAbout registered(3072);
    ASSERT_TRUE(registered.Create());
    EXPECT_TRUE(registered.HasIcon());
    registered.DestroyWindow();

    // No icon is registered under 3999 in this test, and the dialog must still open, just without
    // a picture.
    CEditorAbout missing(3999);
    ASSERT_TRUE(missing.Create());
    EXPECT_FALSE(missing.HasIcon());
    missing.DestroyWindow();

    QApplication::setWindowIcon(QIcon(path));
    // An icon id of -1 selects the application's window icon, set on the line above.
    CEditorAbout own(-1);
    ASSERT_TRUE(own.Create());
    EXPECT_TRUE(own.HasIcon());
    own.DestroyWindow();
    // The window icon is shared by the whole process, so it is reset for the tests that follow.
    QApplication::setWindowIcon(QIcon());
}

TEST(AboutDialogTest, RunsModallyUntilOk) {
    CEditorAbout about(-1);
    // Queued before DoModal blocks; the click runs once the modal loop handles events, by which
    // time the button exists.
    QTimer::singleShot(0, [&about] {
        static_cast<QPushButton*>(Platform::ToWidget(about.GetDlgItem(UL::kIdOk)))->click();
    });
    EXPECT_EQ(about.DoModal(), UL::kIdOk);
}

TEST(AboutDialogTest, ProductNumbersFollowTheVersionWhenAsked) {
    struct Case {
        const char* product;
        bool asked;
        const char* text;
    };
    // The product numbers are joined without separators and filled up with zeros to four: "1, 0,
    // 2, 0" gives 1020, "3" gives 3000 and an empty text 0000. When not asked for, the bracket is
    // left out altogether.
    for (const Case& c : {Case{"1, 0, 2, 0", true, "Version 1.0.2.0 (1020)"}, Case{"3", true, "Version 1.0.2.0 (3000)"},
                          Case{"", true, "Version 1.0.2.0 (0000)"}, Case{"1, 0, 2, 0", false, "Version 1.0.2.0"}}) {
        EXPECT_EQ(UL::MakeAboutVersionText("1.0.2.0", c.product, c.asked), c.text) << c.product;
    }
    EXPECT_EQ(UL::MakeAboutVersionText("", "", false), "Version ");
}

}  // namespace

// The small pieces of the shell: list choice, language, resource look-up, menu
// tables, the main frame's input as user actions, the audio dialog's template.
#include "Editor/shell/App.h"
#include "Editor/shell/AudioSettings.h"
#include "Editor/shell/EditorFrames.h"
#include "Editor/shell/GrooveDialog.h"
#include "Editor/shell/KeyTable.h"
#include "Editor/shell/MainMenu.h"
#include "Editor/shell/MidiInput.h"
#include "Editor/shell/RenderDialog.h"
#include "Editor/shell/ShellResources.h"
#include "foundation/ul/DialogTemplate.h"
#include "framework/core/tests/EnvironmentScope.h"
#include "platform/fakes/FakeWindowHost.h"
#include "platform/fakes/QuietFrameClient.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(ChooseListEntry, PicksTheLastExactMatchElseTheFirst) {
    using Names = std::vector<std::string>;
    struct SCase {
        Names names;
        std::string wanted;
        int expected;
    };
    const SCase cases[] = {
        {{"default", "hw:0", "hw:1"}, "hw:1", 2},
        {{"Card", "Mono", "Card"}, "Card", 2},  // two devices of one name: the last
        {{"default", "hw:0"}, "gone", 0},       // a vanished name: the first entry
        {{"default", "hw:0"}, "", 0},
        {{"Hw:0"}, "hw:0", 0},                  // exact comparison only
        {{}, "anything", -1},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(ChooseListEntry(c.names, c.wanted), c.expected) << "wanted '" << c.wanted << "'";
    }
}

TEST(LanguageName, FollowsTheMessagesLocale) {
    EXPECT_EQ(GetLanguageName("ja_JP.UTF-8"), "Japanese");
    EXPECT_EQ(GetLanguageName("ja"), "Japanese");
    EXPECT_EQ(GetLanguageName("en_US.UTF-8"), "English");
    EXPECT_EQ(GetLanguageName("C"), "English");
    EXPECT_EQ(GetLanguageName("jv_ID"), "English");
    EXPECT_EQ(GetLanguageName(nullptr), "English");
}

TEST(LanguageName, TheMessagesLocaleIsTakenInTheLibrarysOrder) {
    struct SCase {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const SCase cases[] = {
        {"de_DE.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8"},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "ja_JP.UTF-8"},
        {"", "", "ja_JP.eucJP", "ja_JP.eucJP"},
        {nullptr, nullptr, nullptr, "C"},
    };
    CTestEnvironmentScope environment;
    for (const SCase& c : cases) {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[] = {c.all, c.messages, c.lang};
        for (std::size_t i = 0; i < 3; ++i) {
            values[i] ? environment.Set(names[i], values[i]) : environment.Unset(names[i]);
        }
        EXPECT_EQ(GetMessagesLocale(), c.expected);
    }
}

TEST(Resources, AreFoundByKindAndIdInTheIndex) {
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "resources");
    folder.Write("resources.txt",
                 "# kind, id, file, fields\n"
                 "cursor\t3079\tcursor-3079.png\t8\t7\n"
                 "icon\t3072\ticon-16.png\n"
                 "icon\t3072\ticon-48.png\r\n"
                 "bitmap\t3074\tsplash-3074.png\n"
                 "dialog\t3099\tdialog-en.bin\ten\n"
                 "cursor\t3101\t../outside.png\t7\t5\n"  // never outside the folder
                 "cursor\t3102\t/etc/passwd\t7\t5\n"
                 "cursor\t3087x\tbad-id.png\n"
                 "cursor\t3088\n"                         // too short
                 "\n");
    SetResourceFolder(folder.Path());
    const std::string base = folder.Path() + "/";
    EXPECT_EQ(FindResourceImage(3079), base + "cursor-3079.png");
    EXPECT_EQ(FindResourceImage(3072), base + "icon-48.png");  // the largest, listed last
    EXPECT_EQ(FindResourceImage(3074), base + "splash-3074.png");
    for (std::int32_t missing : {3101, 3102, 3087, 3088, 3099, 79}) {
        EXPECT_EQ(FindResourceImage(missing), "") << missing;
    }
    const std::vector<SResourceEntry> cursors = FindResources("cursor", 3079);
    ASSERT_EQ(cursors.size(), 1u);
    EXPECT_EQ(cursors[0].fields, (std::vector<std::string>{"8", "7"}));
    EXPECT_EQ(FindResources("icon", 3072).size(), 2u);
    EXPECT_EQ(FindResources("dialog", 3099).at(0).fields, std::vector<std::string>{"en"});

    SetResourceFolder(folder / "missing");
    EXPECT_EQ(FindResourceImage(3079), "");
    SetResourceFolder("");
}

TEST(MainMenu, BothLanguagesCarryTheSameCommandsAndNoToolMenu) {
    const std::vector<std::int32_t> expected = {
        kCommandExportPattern, kCommandExportArrange,    kCommandExportPatternWav, kCommandExportArrangeWav,
        kMenuSeparator,        kCommandExit,             kCommandUndo,             kCommandRedo,
        kMenuSeparator,        kCommandCut,              kCommandCopy,             kCommandPaste,
        kCommandPastePattern,  kCommandDuplicate,        kCommandDelete,           kMenuSeparator,
        kCommandSelectAll,     kMenuSeparator,           kCommandInsertMeasures,   kCommandDeleteMeasures,
        kMenuSeparator,        kCommandRecordMidi,       kCommandStepInput,        kCommandStepBack,
        kCommandZoomIn,        kCommandZoomOut,          kCommandZoomFit,          kMenuSeparator,
        kCommandVelocityLane,  kCommandFollowPlay,
        kCommandSwing,         kCommandQuantize,         kCommandHumanize,         kMenuSeparator,
        kCommandSetVelocity,   kCommandScaleVelocity,    kCommandVelocityRamp,     kCommandAccent,
        kCommandRandomVelocity, kMenuSeparator,          kCommandNudgeEarlier,     kCommandNudgeLater,
        kCommandNudgeTickEarlier, kCommandNudgeTickLater, kMenuSeparator,          kCommandRoll,
        kCommandFlam,
        kCommandSetUpAudioDevice, kCommandMidiInput,     kMenuSeparator,           kCommandCountInNone,
        kCommandCountInOne,    kCommandCountInTwo,       kMenuSeparator,           kCommandClickSoft,
        kCommandClickMedium,   kCommandClickLoud,        kCommandManual,           kCommandAbout};
    for (int language : {0, 1}) {
        std::vector<std::int32_t> commands;
        for (const SMenuPopup& popup : GetMainMenu(language)) {
            EXPECT_EQ(std::string(popup.text).find("Tool"), std::string::npos);
            for (const SMenuItem& item : popup.items) {
                commands.push_back(item.command);
            }
        }
        EXPECT_EQ(commands, expected) << "language " << language;
    }
    EXPECT_STREQ(GetMainMenu(0)[4].items[0].text, "&Set Up Audio Device...");
}

// Alt+P opens the Pattern menu in both languages; its items have mnemonics of their own (S
// for Swing), each Pattern command is one of its items, the nudges show their keys.
TEST(MainMenu, ThePatternMenuHasItsMnemonicsAndKeys) {
    const auto mnemonic = [](const std::string& text) {
        const std::size_t at = text.find('&');
        return at == std::string::npos || at + 1 >= text.size() ? '\0'
                                                                 : static_cast<char>(std::toupper(text[at + 1]));
    };
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        const std::vector<SMenuPopup> menu = GetMainMenu(language);
        std::set<char> menus;
        for (const SMenuPopup& popup : menu) {
            EXPECT_TRUE(menus.insert(mnemonic(popup.text)).second) << popup.text;
        }
        const SMenuPopup& pattern = menu.at(3);
        EXPECT_EQ(mnemonic(pattern.text), 'P');
        EXPECT_EQ(mnemonic(pattern.items.at(0).text), 'S');
        std::set<char> letters;
        std::size_t items = 0;
        for (const SMenuItem& item : pattern.items) {
            if (item.command == kMenuSeparator) {
                continue;
            }
            ++items;
            EXPECT_TRUE(letters.insert(mnemonic(item.text)).second) << item.text;
            EXPECT_GE(item.command, 34000);
            EXPECT_LE(item.command, 34099);
        }
        std::size_t rows = 0;
        for (const SKeyRow& row : GetKeyRows()) {
            rows += row.pattern ? 1 : 0;
        }
        EXPECT_EQ(items, rows);
    }
}

// An item with a key shows it after a tab, the same key in both languages.
TEST(MainMenu, ItemsShowTheirKeysInBothLanguages) {
    const auto keyOf = [](int language, std::int32_t command) {
        for (const SMenuPopup& popup : GetMainMenu(language)) {
            for (const SMenuItem& item : popup.items) {
                if (item.command == command) {
                    const std::string text = item.text;
                    const std::size_t tab = text.find('\t');
                    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
                }
            }
        }
        return std::string("missing");
    };
    struct Case {
        std::int32_t command;
        const char* key;
    };
    for (const Case c : {Case{kCommandExit, "Ctrl+Q"}, Case{kCommandManual, "F1"}, Case{kCommandAbout, ""},
                         Case{kCommandExportPattern, ""}, Case{kCommandZoomIn, "Ctrl++"}, Case{kCommandZoomOut, "Ctrl+-"},
                         Case{kCommandZoomFit, "Ctrl+0"}, Case{kCommandVelocityLane, ""}}) {
        EXPECT_EQ(keyOf(0, c.command), c.key) << c.command;
        EXPECT_EQ(keyOf(1, c.command), c.key) << c.command;
    }
}

// Undo and Redo name the working copy they change, in both languages, with their keys.
TEST(MainMenu, UndoAndRedoNameTheCopyTheyChange) {
    EXPECT_EQ(GetEditItemText(0, kCommandUndo, 0), "&Undo Pattern Edit\tCtrl+Z");
    EXPECT_EQ(GetEditItemText(0, kCommandRedo, 2), "&Redo Drum Kit Edit\tCtrl+Shift+Z");
    EXPECT_EQ(GetEditItemText(0, kCommandUndo, 1), "&Undo Arrangement Edit\tCtrl+Z");
    EXPECT_EQ(GetEditItemText(0, kCommandUndo, -1), "&Undo\tCtrl+Z");
    EXPECT_EQ(GetEditItemText(1, kCommandUndo, 0), "パターンの編集を元に戻す(&U)\tCtrl+Z");
    EXPECT_EQ(GetEditItemText(1, kCommandRedo, -1), "やり直し(&R)\tCtrl+Shift+Z");
    for (int language : {0, 1}) {
        std::set<std::string> texts;
        for (std::int32_t command : {kCommandUndo, kCommandRedo}) {
            for (int copy = -1; copy <= 2; ++copy) {
                texts.insert(GetEditItemText(language, command, copy));
            }
        }
        EXPECT_EQ(texts.size(), 8u) << "language " << language;
    }
}

// The main frame tells each report's input as one user action, a left press to its release as
// one that holds the moves between, notches of the wheel in a row at one place as one turn, and
// a key from its press to its release;
// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y are the Edit menu's commands and reach no panel.
TEST(MainFrameInput, APressToItsReleaseIsOneUserActionAndTheUndoKeysAreCommands) {
    Platform::CFakeWindowHost inner;
    CEditorFrameHost host(inner);
    std::string told;
    std::vector<std::int32_t> commands;
    CEditorFrameHost::SMainFrameHooks hooks;
    hooks.onUserAction = [&](bool begin) { told += begin ? "(" : ")"; };
    hooks.onCommand = [&](std::int32_t command) { commands.push_back(command); };
    host.SetMainFrameHooks(std::move(hooks));
    struct CPanel final : Platform::CQuietFrameClient {
        void OnFrameMouse(std::int32_t, Platform::Point, unsigned) override { *told += "m"; }
        void OnFrameWheel(std::int32_t, Platform::Point, unsigned, double) override { *told += "w"; }
        void OnFrameTimer() override { *told += "t"; }
        void OnFrameKey(std::int32_t, std::int32_t key, unsigned) override { keys.push_back(key); }
        std::string* told = nullptr;
        std::vector<std::int32_t> keys;
    } panel;
    panel.told = &told;
    Platform::FrameSpec spec;
    spec.kind = Platform::FrameSpec::kMain;
    ASSERT_NE(host.CreateFrame(spec, panel), nullptr);
    Platform::IFrameClient* frame = inner.frames.back()->client;
    ASSERT_NE(frame, &panel);

    frame->OnFrameMouse(0, {5, 5}, 0);
    for (int x = 6; x < 26; ++x) {
        frame->OnFrameMouse(3, {x, 5}, 0);
    }
    frame->OnFrameMouse(1, {26, 5}, 0);
    std::string drag = "((m)";
    for (int i = 0; i < 20; ++i) {
        drag += "(m)";
    }
    EXPECT_EQ(told, drag + "(m))") << "one action holds the press, the moves and the release";

    told.clear();
    frame->OnFrameMouse(3, {30, 5}, 0);
    frame->OnFrameMouse(2, {30, 5}, 0);
    EXPECT_EQ(told, "(m)(m)") << "without a press each report is an action of its own";

    // A press whose release another window took ends with the next press, or with a key
    // while no button is down.
    told.clear();
    frame->OnFrameMouse(0, {5, 5}, 0);
    frame->OnFrameMouse(0, {5, 5}, 0);
    frame->OnFrameKey(1, 'A', 0);
    frame->OnFrameKey(2, 'A', 0);
    EXPECT_EQ(told, "((m))((m))(()())");

    // A key held down is one action from its press to its release, with the steps the panel
    // repeats on its timer meanwhile; a mouse report or the window losing the focus ends it.
    told.clear();
    frame->OnFrameKey(1, 0x26, 0);
    for (int tick = 0; tick < 3; ++tick) {
        frame->OnFrameTimer();
    }
    frame->OnFrameKey(2, 0x26, 0);
    frame->OnFrameTimer();
    frame->OnFrameKey(1, 0x28, 0);
    frame->OnFrameTimer();
    frame->OnFrameActivate(false);
    frame->OnFrameKey(1, 0x25, 0);
    frame->OnFrameMouse(3, {5, 5}, 0);
    EXPECT_EQ(told, "(()ttt())t(()t)(())(m)");

    // A turn of the wheel ends with a notch elsewhere, or with any other report.
    told.clear();
    for (int notch = 0; notch < 3; ++notch) {
        frame->OnFrameWheel(0, {40, 5}, 0, 1000.0);
    }
    frame->OnFrameWheel(0, {41, 5}, 0, 1000.0);
    frame->OnFrameMouse(3, {41, 5}, 0);
    frame->OnFrameWheel(0, {41, 5}, 0, -1000.0);
    frame->OnFrameMouse(0, {41, 5}, 0);
    frame->OnFrameMouse(1, {41, 5}, 0);
    EXPECT_EQ(told, "((w)(w)(w))((w))(m)((w))((m)(m))");
    told.clear();
    frame->OnFrameWheel(0, {40, 5}, 0, 1000.0);
    frame->OnFrameWheel(0, {40, 5}, 0, 1000.0);
    frame->OnFrameKey(1, 'B', 0);
    frame->OnFrameKey(2, 'B', 0);
    frame->OnFrameWheel(0, {40, 5}, 0, 1000.0);
    frame->OnFrameMouse(3, {40, 5}, 0);
    EXPECT_EQ(told, "((w)(w))(()())((w))(m)") << "a key ends the turn, as any other report";

    told.clear();
    frame->OnFrameKey(1, 'Z', Platform::kControlKey);
    frame->OnFrameKey(2, 'Z', Platform::kControlKey);
    frame->OnFrameKey(1, 'Z', Platform::kControlKey | Platform::kShiftKey);
    frame->OnFrameKey(1, 'Y', Platform::kControlKey);
    frame->OnFrameKey(1, 'Z', 0);
    frame->OnFrameKey(2, 'Z', 0);
    EXPECT_EQ(commands, (std::vector<std::int32_t>{kCommandUndo, kCommandRedo, kCommandRedo}));
    // The clipboard's keys go to the menu's commands too.
    commands.clear();
    frame->OnFrameKey(1, 'C', Platform::kControlKey);
    frame->OnFrameKey(1, 'V', Platform::kControlKey | Platform::kShiftKey);
    frame->OnFrameKey(1, 'I', Platform::kControlKey | Platform::kShiftKey);
    frame->OnFrameKey(1, 'D', Platform::kControlKey);
    EXPECT_EQ(commands, (std::vector<std::int32_t>{kCommandCopy, kCommandPastePattern, kCommandDeleteMeasures,
                                                   kCommandDuplicate}));
    EXPECT_EQ(panel.keys, (std::vector<std::int32_t>{'A', 'A', 0x26, 0x26, 0x28, 0x25, 'B', 'B', 'Z', 'Z'})) << "a plain Z is the panel's";
    host.DestroyFrame(inner.frames.back()->handle);
}

TEST(AudioDeviceTemplate, ParsesInBothLanguagesWithItsControls) {
    const struct {
        int language;
        const char* caption;
        const char* cancel;
    } cases[] = {{0, "Set Up Audio Device", "Cancel"}, {1, "オーディオデバイスの設定", "キャンセル"}};
    for (const auto& c : cases) {
        CAudioDeviceDialog::RegisterTemplate(c.language);
        UL::CDialogTemplate dialog;
        ASSERT_TRUE(dialog.Load(CAudioDeviceDialog::kTemplateId));
        EXPECT_EQ(dialog.GetCaption(), c.caption);
        std::vector<std::uint32_t> ids;
        std::string cancel;
        for (const auto& item : dialog.GetItems()) {
            ids.push_back(item.GetId());
            if (item.GetId() == 2) {
                cancel = item.GetTitle().text;
            }
        }
        EXPECT_EQ(ids, (std::vector<std::uint32_t>{0xFFFF, 4104, 0xFFFF, 4103, 1, 2}));
        EXPECT_EQ(cancel, c.cancel);
    }
    CAudioDeviceDialog::RegisterTemplate(0);
}

}  // namespace

namespace {

// Types into the modal dialog's focused field, after its text, then presses `key` there.
void TypeIntoTheDialog(const QString& text, int key, QString& seen)
{
    QTimer::singleShot(0, [text, key, &seen] {
        QWidget* dialog = QApplication::activeModalWidget();
        QWidget* focused = dialog ? dialog->focusWidget() : nullptr;
        auto* field = qobject_cast<QLineEdit*>(focused);
        seen = field ? field->text() : QString("no field focused");
        if (!focused) {
            return;
        }
        if (field) {
            field->selectAll();
        }
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(focused, &press);
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(focused, &press);
    });
}

}  // namespace

// A groove dialog opens on the settings given (the ones used last), its first field (Swing's
// amount) focused; Return applies what was typed, Escape leaves the settings as they were.
TEST(GrooveDialog, FirstFieldFocusedReturnAppliesEscapeCancels) {
    // The application's own Qt application, or one of the test's while none runs.
    static int argc = 1;
    static char name[] = "editor_shell_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    if (!QCoreApplication::instance()) {
        application = std::make_unique<QApplication>(argc, argv);
    }
    // An application that ended before may have ended the loops outside any loop, which
    // ends every later one at once; the application's own loop run and ended clears that.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    CGrooveSettings settings;
    settings.swing = {58, 24};
    QString seen;
    TypeIntoTheDialog("62", Qt::Key_Return, seen);
    EXPECT_TRUE(CGrooveDialog::Ask(EPatternCommand::kSwing, settings, 0));
    EXPECT_EQ(seen.toStdString(), "58");
    EXPECT_EQ(settings.swing.amount, 62);
    EXPECT_EQ(settings.swing.gridTicks, 24) << "the grid kept";

    TypeIntoTheDialog("70", Qt::Key_Escape, seen);
    EXPECT_FALSE(CGrooveDialog::Ask(EPatternCommand::kSwing, settings, 1));
    EXPECT_EQ(seen.toStdString(), "62");
    EXPECT_EQ(settings.swing.amount, 62);

    // A number past its field's range takes the bound.
    settings.flam = {6, 60};
    TypeIntoTheDialog("30", Qt::Key_Return, seen);
    EXPECT_TRUE(CGrooveDialog::Ask(EPatternCommand::kFlam, settings, 0));
    EXPECT_EQ(seen.toStdString(), "6");
    EXPECT_TRUE(settings.flam.ticks == 3 || settings.flam.ticks == 24) << settings.flam.ticks;
}

// Each dialog the shell builds registers its template under an id of its own: with two under one
// id the later one is what the other's question opens (the render's format was asked with the
// MIDI input's window).
TEST(ShellDialogs, EachTemplateHasAnIdOfItsOwn) {
    const std::int32_t ids[] = {CAudioDeviceDialog::kTemplateId, CGrooveDialog::kTemplateId,
                                CMidiInputDialog::kTemplateId, CRenderDialog::kTemplateId};
    EXPECT_EQ(std::set<std::int32_t>(std::begin(ids), std::end(ids)).size(), std::size(ids));
}

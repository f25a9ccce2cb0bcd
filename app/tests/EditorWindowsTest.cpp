// The program under a real window manager (openbox on Xvfb), driven by real X input (xdotool,
// through XTest) and judged by what the X server reports (xwininfo, xprop, xev): where its windows
// open, title bar and border included, that a chooser stays above the main window, and which
// window has the focus. The program runs from a folder of its own with a fixture script (a main
// panel that is one READ SONG button, and a modal chooser) or the editor's own script, a device
// folder from the generator and a home of its own.
#include "Editor/domain/tests/ValueScript.h"
#include "app/tests/TimedKeys.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/TempFolder.h"

#include <QCoreApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// How long a reaction of a running program is waited for (a window shown, activated or gone, a
// key taken, a sound heard): it takes a fraction of a second even on a small machine loaded to
// four times its cores, so a program that never reacts fails its case within seconds.
constexpr int kReactionMs = 20000;
// How long a program (the editor, an X tool, the window manager, a sound server) is given to
// start and show its window, or to end: under the sanitizers and that load, seconds. The same
// goes for the editor's first sound on the ALSA file sink below: its slave has no bound on the
// buffer, so each question PortAudio asks the device has ALSA allocate gigabytes, whose shadow
// the address sanitizer writes: 3 to 5 s beside other builds, about 20 s at that load.
constexpr int kProgramMs = 90000;

const char kMainTitle[] = "^ZT-315MX Rhythm Editor - ";  // once a device is connected
const char kChooserTitle[] = "^Read Song$";
// How far the middle of the close box lies from the right end of openbox's title bar.
constexpr int kCloseBoxFromRight = 10;

// Runs an X tool to its end; its standard output (empty when it fails).
std::string RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kProgramMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
               ? process.readAllStandardOutput().toStdString()
               : std::string();
}

// Waits for the condition, handling this process's own events meanwhile. Each try runs X
// tools, so tries are spaced rather than back to back.
bool WaitFor(const std::function<bool()>& done, int ceilingMs = kReactionMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ceilingMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The numbers after "label" in a tool's text ("Width: 420", "= 1, 1, 20, 1").
std::vector<int> NumbersAfter(const std::string& text, const std::string& label, std::size_t count) {
    std::vector<int> numbers;
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        return numbers;
    }
    std::istringstream rest(text.substr(at + label.size()));
    for (std::size_t i = 0; i < count; ++i) {
        int number = 0;
        rest >> number;
        if (!rest) {
            return {};
        }
        numbers.push_back(number);
        if (rest.peek() == ',') {
            rest.get();
        }
    }
    return numbers;
}

// A window as a person sees it: its frame (title bar and border included) on the screen.
struct SFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const SFrame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SFrame& frame) {
    return out << frame.width << "x" << frame.height << " at " << frame.left << "," << frame.top;
}

// The frame of a shown window, once the window manager has framed it.
std::optional<SFrame> FrameOf(const std::string& window) {
    const std::string info = RunTool("xwininfo", {"-id", QString::fromStdString(window)});
    if (info.find("Map State: IsViewable") == std::string::npos) {
        return std::nullopt;
    }
    const std::vector<int> extents =
        NumbersAfter(RunTool("xprop", {"-id", QString::fromStdString(window), "_NET_FRAME_EXTENTS"}), "=", 4);
    const std::vector<int> x = NumbersAfter(info, "Absolute upper-left X:", 1);
    const std::vector<int> y = NumbersAfter(info, "Absolute upper-left Y:", 1);
    const std::vector<int> width = NumbersAfter(info, "Width:", 1);
    const std::vector<int> height = NumbersAfter(info, "Height:", 1);
    if (extents.size() != 4 || x.empty() || y.empty() || width.empty() || height.empty()) {
        return std::nullopt;
    }
    // Extents: left, right, top, bottom.
    return SFrame{x[0] - extents[0], y[0] - extents[2], width[0] + extents[0] + extents[1],
                  height[0] + extents[2] + extents[3]};
}

// Where the window's own area (inside the window manager's frame) starts on the screen.
std::optional<QPoint> OriginOf(const std::string& window) {
    const std::string info = RunTool("xwininfo", {"-id", QString::fromStdString(window)});
    const std::vector<int> x = NumbersAfter(info, "Absolute upper-left X:", 1);
    const std::vector<int> y = NumbersAfter(info, "Absolute upper-left Y:", 1);
    if (x.empty() || y.empty()) {
        return std::nullopt;
    }
    return QPoint(x[0], y[0]);
}

// The screen less what panels take: the window manager's work area.
SFrame WorkArea() {
    const std::vector<int> area = NumbersAfter(RunTool("xprop", {"-root", "_NET_WORKAREA"}), "=", 4);
    return area.size() == 4 ? SFrame{area[0], area[1], area[2], area[3]} : SFrame{};
}

bool Inside(const SFrame& frame, const SFrame& area) {
    return frame.left >= area.left && frame.top >= area.top && frame.left + frame.width <= area.left + area.width &&
           frame.top + frame.height <= area.top + area.height;
}

std::string ActiveWindow() {
    std::string active = RunTool("xdotool", {"getactivewindow"});
    while (!active.empty() && active.back() == '\n') {
        active.pop_back();
    }
    return active;
}

// The first shown window of the process whose title matches, or empty.
std::string FindWindow(qint64 pid, const char* title) {
    std::istringstream found(RunTool("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                                                 QString::fromUtf8(title)}));
    std::string window;
    found >> window;
    return window;
}

// The client windows from the bottom of the stack to its top, as the window manager keeps them.
std::vector<unsigned long> Stacking() {
    const std::string text = RunTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<unsigned long> windows;
    const std::size_t at = text.find('#');
    if (at == std::string::npos) {
        return windows;
    }
    std::istringstream rest(text.substr(at + 1));
    std::string id;
    while (rest >> id) {
        if (!id.empty() && id.back() == ',') {
            id.pop_back();
        }
        windows.push_back(std::stoul(id, nullptr, 16));
    }
    return windows;
}

// True when the window manager stacks upper above lower (both shown).
bool IsAbove(const std::string& upper, const std::string& lower) {
    const std::vector<unsigned long> windows = Stacking();
    const auto upperAt = std::find(windows.begin(), windows.end(), std::stoul(upper));
    const auto lowerAt = std::find(windows.begin(), windows.end(), std::stoul(lower));
    return upperAt != windows.end() && lowerAt != windows.end() && upperAt > lowerAt;
}

// A pair of numbers the script gives a control or a panel between its name and the next name:
// its place in its parent panel ("<position>x,y</position>") or its size ("<size>"). Values of
// the same name (which have neither) are passed over.
std::optional<QPoint> ScriptPair(const std::string& script, const std::string& name, const std::string& tag) {
    const std::string named = "<name>" + name + "</name>";
    const std::regex pair("<" + tag + ">(-?\\d+),(-?\\d+)</" + tag + ">");
    for (std::size_t at = script.find(named); at != std::string::npos; at = script.find(named, at + 1)) {
        const std::size_t next = script.find("<name>", at + 1);
        const std::string own = script.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::smatch match;
        if (std::regex_search(own, match, pair)) {
            return QPoint(std::stoi(match[1]), std::stoi(match[2]));
        }
    }
    return std::nullopt;
}

// Gives the window the focus the way a click on it would and waits until it has it.
bool Activate(const std::string& window) {
    RunTool("xdotool", {"windowactivate", QString::fromStdString(window)});
    return WaitFor([&] { return ActiveWindow() == window; });
}

// Where the close box of a shown window is: at the right end of the title bar the window manager
// puts above it.
std::optional<QPoint> CloseBoxOf(const std::string& window) {
    const std::optional<SFrame> frame = FrameOf(window);
    // Left, right, top, bottom; the top one is the title bar's height.
    const std::vector<int> extents =
        NumbersAfter(RunTool("xprop", {"-id", QString::fromStdString(window), "_NET_FRAME_EXTENTS"}), "=", 4);
    if (!frame || extents.size() != 4) {
        return std::nullopt;
    }
    return QPoint(frame->left + frame->width - extents[1] - kCloseBoxFromRight, frame->top + extents[2] / 2);
}

// The focus changes of one window as the X server reports them to xev, one by one: a window that
// has the focus only for a moment is seen to get it and lose it.
class CFocusSpy {
public:
    explicit CFocusSpy(const std::string& window) {
        m_xev.start("xev", {"-id", QString::fromStdString(window), "-event", "focus", "-event", "property"});
        // It listens once a property change of our own comes back through it.
        const auto listening = [&] {
            RunTool("xprop", {"-id", QString::fromStdString(window), "-f", "ZTE_FOCUS_SPY", "8s", "-set",
                              "ZTE_FOCUS_SPY", "listening"});
            Read();
            return m_listening;
        };
        m_started = m_xev.waitForStarted(kProgramMs) && WaitFor(listening, kProgramMs);
    }
    ~CFocusSpy() {
        m_xev.kill();
        m_xev.waitForFinished(kProgramMs);
    }
    CFocusSpy(const CFocusSpy&) = delete;
    CFocusSpy& operator=(const CFocusSpy&) = delete;

    bool IsStarted() const { return m_started; }
    // From now on only what comes next counts.
    void Forget() {
        Read();
        m_changes.clear();
    }
    // Waits until the window got the focus and lost it again since Forget.
    bool WaitForFocusAndLoss() {
        return WaitFor([&] {
            Read();
            const std::size_t in = m_changes.find('i');
            return in != std::string::npos && m_changes.find('o', in) != std::string::npos;
        });
    }
    // True when the window got the focus since Forget.
    bool GotFocus() {
        Read();
        return m_changes.find('i') != std::string::npos;
    }

private:
    // A focus event is a line naming it and a line with its mode and detail. Only the window's own
    // focus counts, not the pointer's nor a child's.
    void Read() {
        m_text += m_xev.readAllStandardOutput().toStdString();
        for (std::size_t end = m_text.find('\n'); end != std::string::npos; end = m_text.find('\n')) {
            const std::string line = m_text.substr(0, end);
            m_text.erase(0, end + 1);
            m_listening = m_listening || line.find("ZTE_FOCUS_SPY") != std::string::npos;
            if (line.rfind("FocusIn event", 0) == 0 || line.rfind("FocusOut event", 0) == 0) {
                m_pending = line[5] == 'I' ? 'i' : 'o';
            } else if (m_pending && line.find("mode ") != std::string::npos) {
                if (line.find("NotifyPointer") == std::string::npos && line.find("NotifyInferior") == std::string::npos &&
                    line.find("NotifyGrab") == std::string::npos && line.find("NotifyUngrab") == std::string::npos) {
                    m_changes += m_pending;
                }
                m_pending = 0;
            }
        }
    }

    QProcess m_xev;
    bool m_started = false;
    bool m_listening = false;
    std::string m_text;
    // 'i' for each focus in, 'o' for each focus out, in order; the kind of an event whose mode
    // line is still to come.
    std::string m_changes;
    char m_pending = 0;
};

// Makes the folder (and those above it) where it is missing; its path.
fs::path MadeFolder(const fs::path& path) {
    fs::create_directories(path);
    return path;
}

// A part of the screen as it shows now.
QImage Grab(QPoint at, QPoint size) {
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), size.x(), size.y()).toImage();
}

// Waits until what `now` grabs is the same twice in a row; `still` is then what it shows.
bool WaitForStill(const std::function<QImage()>& now, QImage& still, int ceilingMs = kReactionMs) {
    still = QImage();
    return WaitFor(
        [&] {
            const QImage image = now();
            const bool settled = !still.isNull() && image == still;
            still = image;
            return settled;
        },
        ceilingMs);
}

// The inside of a shown window on the screen: its place and size, title bar and border left out.
std::optional<QRect> InsideOf(const std::string& window) {
    const std::string info = RunTool("xwininfo", {"-id", QString::fromStdString(window)});
    const std::optional<QPoint> origin = OriginOf(window);
    const std::vector<int> width = NumbersAfter(info, "Width:", 1);
    const std::vector<int> height = NumbersAfter(info, "Height:", 1);
    if (!origin || width.empty() || height.empty()) {
        return std::nullopt;
    }
    return QRect(*origin, QSize(width[0], height[0]));
}

class EditorUnderAWindowManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new QProcess;
        s_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_windowManager->start("openbox", {});
        ASSERT_TRUE(s_windowManager->waitForStarted(kProgramMs));
        ASSERT_TRUE(WaitFor(
            [] { return RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos; },
            kProgramMs))
            << "openbox did not come up";
    }
    static void TearDownTestSuite() {
        s_windowManager->terminate();
        if (!s_windowManager->waitForFinished(kProgramMs)) {
            s_windowManager->kill();
            s_windowManager->waitForFinished();
        }
        delete s_windowManager;
        s_windowManager = nullptr;
    }

    EditorUnderAWindowManager() {
        fs::create_directories(program);
        fs::copy_file(ZTE_EDITOR_PATH, program / "zte-editor");
        fs::copy(built / "Script", program / "Script", fs::copy_options::recursive);
        fs::copy(built / "Resources", program / "Resources", fs::copy_options::recursive);
        // A main panel as large as the editor's, at the top-left corner, that is all one
        // READ SONG button (a button is as large as its picture of three states), so that a
        // click in the middle of the window reaches it; the chooser it opens, modal, at the
        // editor's place for it.
        QImage button(1000, 3 * 680, QImage::Format_RGB32);
        button.fill(QColor(70, 80, 100));
        EXPECT_TRUE(button.save(QString::fromStdString(script / "wholePanel.png")));
        folder.Write("program/Script/ZTE/Script.xml",
                     "<script>" + EditorValueScript() +
                         "<bitmap><name>wholePanel.png</name><stateCount>3</stateCount></bitmap>"
                         "<panelType><type>mainPanel</type><name>main</name><size>1000,680</size>"
                         "<windowPosition>0,0</windowPosition>"
                         "<control><type>commandButton</type><name>readSong</name><position>0,0</position>"
                         "<bitmapRef>wholePanel.png</bitmapRef><function>ReadSongPanel</function></control>"
                         "</panelType>"
                         "<panelType><type>chooser</type><name>readSongPanel</name><size>420,300</size>"
                         "<windowPosition>200,160</windowPosition><openCondition>wq.panel.readSong</openCondition>"
                         "<closeValueRef>wq.panel.readSong</closeValueRef><modal>1</modal></panelType>"
                         "<panel><type>mainPanel</type></panel><panel><type>chooser</type></panel></script>");
        // Sound goes to a file, so that no box about the audio device gets in the way.
        folder.Write("home/.asoundrc", "pcm.!default { type file slave.pcm \"null\" file \"" +
                                           (folder / "sound.raw") + "\" format \"raw\" }\n");
        ::mkdir((folder / "run").c_str(), 0700);
        QProcess generator;
        generator.start(ZTE_DEVICEGEN_PATH, {QString::fromStdString(folder / "device"),
                                             QString::fromStdString(script / "zt315wavE.dat")});
        EXPECT_TRUE(generator.waitForFinished(kProgramMs) && generator.exitCode() == 0) << "no device folder";
    }
    ~EditorUnderAWindowManager() override {
        for (QProcess* editor : {&first, &second}) {
            if (editor->state() != QProcess::NotRunning) {
                editor->kill();
                editor->waitForFinished(kProgramMs);
            }
        }
    }

    void Start(QProcess& editor) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "LC_MESSAGES", "LANG"}) {
            environment.remove(name);
        }
        environment.insert("HOME", QString::fromStdString(folder / "home"));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder / "run"));
        environment.insert("ZTE_DEVICE_FOLDER", QString::fromStdString(folder / "device"));
        environment.insert("LC_ALL", "C.UTF-8");
        for (const QString& name : extraEnvironment.keys()) {
            environment.insert(name, extraEnvironment.value(name));
        }
        editor.setProcessEnvironment(environment);
        editor.setProcessChannelMode(QProcess::SeparateChannels);
        editor.start(QString::fromStdString(program / "zte-editor"), {});
        ASSERT_TRUE(editor.waitForStarted(kProgramMs));
    }

    // The process's window of that title once it is framed as wanted; the last frame seen
    // of it when it never is (the caller's checks then say how it differs).
    struct SFound {
        std::string window;
        std::optional<SFrame> frame;
    };
    static SFound WaitForWindow(const QProcess& editor, const char* title,
                                const std::function<bool(const SFrame&)>& wanted, int ceilingMs = kReactionMs) {
        SFound found;
        WaitFor(
            [&] {
                found.window = FindWindow(editor.processId(), title);
                found.frame = found.window.empty() ? std::nullopt : FrameOf(found.window);
                return found.frame && wanted(*found.frame);
            },
            ceilingMs);
        return found;
    }

    // Starts the editor and waits for its main window, framed as wanted.
    SFound StartAndWaitForMain(QProcess& editor, const std::function<bool(const SFrame&)>& wanted) {
        Start(editor);
        SFound main = WaitForWindow(editor, kMainTitle, wanted, kProgramMs);
        EXPECT_TRUE(main.frame) << "no main window";
        return main;
    }

    // Alt+F4 on the keyboard, which the window manager makes a close of the active window, until the
    // window is gone or its program has ended. The key goes once the window is active. When another
    // window is active after it and the window is still shown, the key may have gone there (the
    // window manager can hand the focus to the main window for a moment, and the program drops a
    // close of the main window under a chooser on purpose): it goes once more. A failure says which
    // window was active.
    static ::testing::AssertionResult CloseWithTheKeyboard(const QProcess& editor, const std::string& window,
                                                           int ceilingMs = kReactionMs) {
        const auto gone = [&] {
            return editor.state() == QProcess::NotRunning ||
                   RunTool("xwininfo", {"-id", QString::fromStdString(window)}).find("Map State: IsViewable") ==
                       std::string::npos;
        };
        std::string activeAfterKey;
        for (int sent = 0; sent < 2; ++sent) {
            if (!Activate(window)) {
                if (gone()) {
                    return ::testing::AssertionSuccess();
                }
                return ::testing::AssertionFailure() << "cannot focus " << window << "; active: " << ActiveWindow();
            }
            RunTool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
            activeAfterKey = ActiveWindow();
            if (activeAfterKey == window || gone()) {
                break;
            }
        }
        if (WaitFor(gone, ceilingMs)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << window << " stays after Alt+F4; active after the key: " << activeAfterKey
                                             << ", now: " << ActiveWindow();
    }

    void CloseAndWaitForTheEnd(QProcess& editor, const std::string& main) {
        ASSERT_TRUE(CloseWithTheKeyboard(editor, main, kProgramMs));
        ASSERT_TRUE(editor.waitForFinished(kProgramMs)) << "still running";
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();
    }

    // Clicks the READ SONG button (the whole main panel), waits for the chooser framed as
    // wanted and closes it with the keyboard; the chooser's frame as it was.
    std::optional<SFrame> OpenAndCloseChooser(const QProcess& editor, const std::string& main,
                                              const std::function<bool(const SFrame&)>& wanted) {
        const std::optional<SFrame> frame = FrameOf(main);
        if (!frame) {
            return std::nullopt;
        }
        RunTool("xdotool", {"mousemove", QString::number(frame->left + frame->width / 2),
                            QString::number(frame->top + frame->height / 2), "click", "1"});
        const SFound chooser = WaitForWindow(editor, kChooserTitle, wanted);
        if (!chooser.frame) {
            return std::nullopt;
        }
        EXPECT_TRUE(CloseWithTheKeyboard(editor, chooser.window)) << "the chooser stays";
        return chooser.frame;
    }

    // Puts the editor's own script in place of the fixture's; its text.
    std::string UseTheEditorsScript() {
        fs::copy_file(built / "Script/ZTE/Script.xml", script / "Script.xml", fs::copy_options::overwrite_existing);
        std::ifstream file(script / "Script.xml", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    // Where the main panel starts on the screen: it lies below the menu bar and above the status
    // bar of the main window, the bars taken as equally high (a click lands well inside its target
    // either way).
    static std::optional<QPoint> MainPanelOrigin(const std::string& main, int panelHeight) {
        const std::optional<QPoint> origin = OriginOf(main);
        const std::vector<int> height =
            NumbersAfter(RunTool("xwininfo", {"-id", QString::fromStdString(main)}), "Height:", 1);
        if (!origin || height.empty()) {
            return std::nullopt;
        }
        return *origin + QPoint(0, (height[0] - panelHeight) / 2);
    }

    // Starts the editor (with its own script, `text`) and waits for its main window; where the
    // main panel starts on the screen.
    std::optional<QPoint> StartWithTheMainPanel(const std::string& text, SFound& main) {
        const std::optional<QPoint> size = ScriptPair(text, "main", "size");
        main = StartAndWaitForMain(first, [](const SFrame&) { return true; });
        return size && main.frame ? MainPanelOrigin(main.window, size->y()) : std::nullopt;
    }

    // Alt+F4 on the main window of an editor with edits not written: the close asks first, and OK (Return) ends
    // the program.
    void CloseTheEditedAndWaitForTheEnd(const std::string& main) {
        ASSERT_TRUE(Activate(main));
        RunTool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
        const SFound close = WaitForWindow(first, "^ZT-315MX Rhythm Editor$", [](const SFrame&) { return true; });
        ASSERT_TRUE(close.frame) << "the close asks nothing";
        ASSERT_TRUE(Activate(close.window));
        RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
        ASSERT_TRUE(first.waitForFinished(kProgramMs)) << "still running";
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    }

    // What a shown window shows now, its frame included.
    static QImage Shown(const SFound& window) {
        return Grab(QPoint(window.frame->left, window.frame->top), QPoint(window.frame->width, window.frame->height));
    }

    // As StartWithTheMainPanel, and waits until the song is read and drawn (the window stops changing).
    std::optional<QPoint> StartWithTheSongShown(const std::string& text, SFound& main) {
        const std::optional<QPoint> panel = StartWithTheMainPanel(text, main);
        QImage still;
        return panel && WaitForStill([&] { return Shown(main); }, still, kProgramMs) ? panel : std::nullopt;
    }

    // As StartWithTheSongShown, then the pointer off the window (where no tip comes up) and the main window
    // active, for the keys.
    std::optional<QPoint> StartForTheKeys(const std::string& text, SFound& main) {
        const std::optional<QPoint> panel = StartWithTheSongShown(text, main);
        RunTool("xdotool", {"mousemove", "1020", "760"});
        return panel && Activate(main.window) ? panel : std::nullopt;
    }

    // Clicks READ SONG in the main panel and waits for its chooser.
    SFound OpenReadSong(const std::string& text, const std::string& main, QPoint panel) {
        const std::optional<QPoint> readSong = ScriptPair(text, "readSong", "position");
        if (!readSong || !Activate(main)) {
            return {};
        }
        Click(panel + *readSong + QPoint(8, 8));
        return WaitForWindow(first, kChooserTitle, [](const SFrame&) { return true; });
    }

    // Shows the window as another program's and makes it the active one, as a user working in it.
    static bool WorkIn(QWidget& other) {
        other.setWindowTitle("another program");
        other.resize(300, 200);
        other.show();
        const std::string window = std::to_string(other.winId());
        return WaitFor([&] { return FrameOf(window).has_value(); }) && Activate(window);
    }

    std::string SavedPositions() const {
        std::ifstream file(folder / "home/.local/share/KELP/ZT-315MX Rhythm Editor/WindowPosition.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Clicks the screen point with the left button.
    static void Click(QPoint at) {
        RunTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

    // Clicks WRITE of the pattern (its top-left on the screen) and OK (its place in the chooser)
    // in the chooser that opens; false when none opens.
    bool WritePatternWithTheChooser(QPoint write, QPoint okInChooser) {
        const QPoint inside(8, 8);
        Click(write + inside);
        const SFound chooser = WaitForWindow(first, "^Write Pattern$", [](const SFrame&) { return true; });
        const std::optional<QPoint> chooserOrigin = chooser.frame ? OriginOf(chooser.window) : std::nullopt;
        if (!chooserOrigin) {
            return false;
        }
        Click(*chooserOrigin + okInChooser + inside);
        return true;
    }

    // Opens the main window's File menu (Alt+F), calls `whileOpen` and chooses the item of `key`; false unless
    // another window (the item's question) is then the active one.
    bool ChooseInTheFileMenu(const SFound& main, const char* key, const std::function<void()>& whileOpen = {}) {
        const auto mainNow = [&] {
            return Grab(QPoint(main.frame->left, main.frame->top), QPoint(main.frame->width, main.frame->height));
        };
        if (!Activate(main.window)) {
            return false;
        }
        const QImage shown = mainNow();
        RunTool("xdotool", {"key", "--clearmodifiers", "alt+f"});
        if (!WaitFor([&] { return mainNow() != shown; })) {
            return false;
        }
        if (whileOpen) {
            whileOpen();
        }
        RunTool("xdotool", {"key", "--clearmodifiers", key});
        return WaitFor([&] { return !ActiveWindow().empty() && ActiveWindow() != main.window; });
    }

    // File > Export Arrangement (key "v") or Pattern ("w") as WAV File...: the menu shows both items; the save
    // question takes a path, then the render dialog its format: `keys` in it before Return (none keeps what it
    // offers). The menu, the question and the dialog are pictured in `pictures`, named after `picture`.
    bool ExportWithTheMenu(const SFound& main, const char* key, const fs::path& path, const fs::path& pictures,
                           const char* picture, const std::vector<QString>& keys = {}) {
        const auto mainNow = [&] {
            return Grab(QPoint(main.frame->left, main.frame->top), QPoint(main.frame->width, main.frame->height));
        };
        QImage behind;
        const bool asked = ChooseInTheFileMenu(main, key, [&] {
            QThread::msleep(300);
            mainNow().save(QString::fromStdString(pictures / picture));
            const QSize screen = QGuiApplication::primaryScreen()->size();
            behind = Grab(QPoint(0, 0), QPoint(screen.width(), screen.height()));
        });
        if (!asked) {
            return false;
        }
        // The question once it is drawn over what was there: it offers the item's name.
        const std::string question = ActiveWindow();
        const std::optional<QRect> inside = InsideOf(question);
        const auto questionNow = [&] {
            return inside ? Grab(inside->topLeft(), QPoint(inside->width(), inside->height())) : QImage();
        };
        QImage drawn;
        WaitFor([&] { return inside && questionNow() != behind.copy(*inside); });
        WaitForStill(questionNow, drawn);
        drawn.save(QString::fromStdString(pictures / (std::string("save-question-") + picture)));
        RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
        RunTool("xdotool", {"type", "--clearmodifiers", QString::fromStdString(path.string())});
        RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
        const SFound format = WaitForWindow(first, "^Sound File Format$", [](const SFrame&) { return true; });
        if (!format.frame || !WaitFor([&] { return ActiveWindow() == format.window; })) {
            return false;
        }
        for (const QString& k : keys) {
            RunTool("xdotool", {"key", "--clearmodifiers", k});
        }
        const std::optional<QRect> formatInside = InsideOf(format.window);
        const auto formatNow = [&] {
            return formatInside ? Grab(formatInside->topLeft(), QPoint(formatInside->width(), formatInside->height()))
                                : QImage();
        };
        QImage formatDrawn;
        WaitForStill(formatNow, formatDrawn);
        formatDrawn.save(QString::fromStdString(pictures / (std::string("render-dialog-") + picture)));
        RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
        return true;
    }

    static QProcess* s_windowManager;
    Platform::CTempFolder folder{ZTE_BINARY_DIR, "windows"};
    const fs::path built = fs::path(ZTE_BINARY_DIR) / "app";
    fs::path program = folder / "program";
    fs::path script = program / "Script/ZTE";
    QProcess first;
    QProcess second;
    // Given to the editor beside its own.
    QProcessEnvironment extraEnvironment;
};

QProcess* EditorUnderAWindowManager::s_windowManager = nullptr;

// Three starts and three choosers a start: every window opens where the last one of its kind
// was closed (the first time where the script puts it), title bar and border included, and
// all of it on the screen.
TEST_F(EditorUnderAWindowManager, WindowsReopenWhereTheyWereClosedAndOnTheScreen) {
    const SFrame area = WorkArea();
    ASSERT_GT(area.width, 0);
    SFrame mainPlace{0, 0, 0, 0};
    SFrame chooserPlace{200, 160, 0, 0};
    const auto at = [](const SFrame& place) {
        return [place](const SFrame& frame) {
            return place.width == 0 ? frame.left == place.left && frame.top == place.top : frame == place;
        };
    };
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const SFound main = StartAndWaitForMain(first, at(mainPlace));
        ASSERT_TRUE(main.frame);
        EXPECT_TRUE(at(mainPlace)(*main.frame)) << *main.frame;
        EXPECT_TRUE(Inside(*main.frame, area)) << *main.frame;
        mainPlace = *main.frame;
        for (int opening = 1; opening <= 3; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening));
            const std::optional<SFrame> chooser = OpenAndCloseChooser(first, main.window, at(chooserPlace));
            ASSERT_TRUE(chooser) << "no chooser";
            EXPECT_TRUE(at(chooserPlace)(*chooser)) << *chooser;
            EXPECT_TRUE(Inside(*chooser, area)) << *chooser;
            chooserPlace = *chooser;
        }
        CloseAndWaitForTheEnd(first, main.window);
        const std::string saved = "main\n0,0\nreadSongPanel\n200,160\n";
        EXPECT_EQ(SavedPositions().substr(0, saved.size()), saved);
    }
}

// Places saved on a larger screen, or with the title bar above the screen, come back on it.
TEST_F(EditorUnderAWindowManager, PlacesFromALargerScreenComeBackOnThisOne) {
    const SFrame area = WorkArea();
    ASSERT_GT(area.width, 0);
    folder.Write("home/.local/share/KELP/ZT-315MX Rhythm Editor/WindowPosition.txt",
                 "main\n1800,1200\nreadSongPanel\n-300,-60\n");
    const auto inside = [&](const SFrame& frame) { return Inside(frame, area); };
    const SFound main = StartAndWaitForMain(first, inside);
    ASSERT_TRUE(main.frame);
    EXPECT_TRUE(Inside(*main.frame, area)) << *main.frame;
    // As near to the saved place as the screen allows.
    EXPECT_EQ(main.frame->left + main.frame->width, area.left + area.width) << *main.frame;
    EXPECT_EQ(main.frame->top + main.frame->height, area.top + area.height) << *main.frame;
    const std::optional<SFrame> chooser = OpenAndCloseChooser(first, main.window, inside);
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(Inside(*chooser, area)) << *chooser;
    EXPECT_EQ(chooser->left, area.left);
    EXPECT_EQ(chooser->top, area.top);
    CloseAndWaitForTheEnd(first, main.window);
}

// Each chooser of the editor's own script stays above the main window while the user clicks the
// main window's grid and its title bar (the main window is disabled meanwhile, so a chooser under
// it would look like a hung program), and closes with its CANCEL.
TEST_F(EditorUnderAWindowManager, EveryChooserStaysAboveTheMainWindowUntilItIsCancelled) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> mainSize = ScriptPair(text, "main", "size");
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    const std::optional<QPoint> gridSize = ScriptPair(text, "patternEditor", "size");
    const std::optional<QPoint> buttons = ScriptPair(text, "buttons", "position");
    const std::optional<QPoint> cancel = ScriptPair(text, "cancel", "position");
    ASSERT_TRUE(mainSize && grid && gridSize && buttons && cancel) << "the script has no grid or no CANCEL";
    // Inside a button, clear of its edge.
    const QPoint inside(8, 8);

    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    CFocusSpy mainFocus(main.window);
    ASSERT_TRUE(mainFocus.IsStarted());

    struct SChooser {
        const char* button;
        const char* title;
    };
    const SChooser choosers[] = {
        {"readSong", "^Read Song$"},
        {"writePattern", "^Write Pattern$"},
        {"writeArrange", "^Write Arrangement$"},
        {"writeDrumKit", "^Write Drum Kit$"},
        {"copyTone", "^Copy Tone from Drum Kit$"},
    };
    for (const SChooser& kind : choosers) {
        SCOPED_TRACE(kind.title);
        const std::optional<QPoint> button = ScriptPair(text, kind.button, "position");
        ASSERT_TRUE(button) << "no such button in the script";
        ASSERT_TRUE(Activate(main.window));
        Click(panel + *button + inside);
        const SFound chooser = WaitForWindow(first, kind.title, [](const SFrame&) { return true; });
        ASSERT_TRUE(chooser.frame) << "no chooser";
        EXPECT_TRUE(IsAbove(chooser.window, main.window));
        EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == chooser.window; })) << "active: " << ActiveWindow();

        // The grid's cells near both ends (the chooser covers one end at the most), then the
        // title bar: each makes the main window the active one for a moment, the main window hands
        // the activation back to the chooser, and none may bury the chooser.
        const SFrame& over = *chooser.frame;
        const QPoint gridMiddle = panel + *grid + QPoint(0, gridSize->y() / 2);
        const QPoint clicks[] = {gridMiddle + QPoint(gridSize->x() / 8, 0), gridMiddle + QPoint(gridSize->x() - 20, 0),
                                 QPoint(main.frame->left + main.frame->width / 3, main.frame->top + 8)};
        bool gridClicked = false;
        for (const QPoint& at : clicks) {
            if (at.x() >= over.left && at.x() < over.left + over.width && at.y() >= over.top &&
                at.y() < over.top + over.height) {
                continue;
            }
            gridClicked = gridClicked || at.y() > main.frame->top + 8;
            SCOPED_TRACE("click at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
            mainFocus.Forget();
            Click(at);
            EXPECT_TRUE(mainFocus.WaitForFocusAndLoss()) << "the main window was not clicked or kept the focus";
            EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == chooser.window; })) << "active: " << ActiveWindow();
            EXPECT_TRUE(IsAbove(chooser.window, main.window)) << "the chooser is buried";
            EXPECT_TRUE(FrameOf(chooser.window).has_value()) << "the chooser is no longer shown";
        }
        EXPECT_TRUE(gridClicked) << "the chooser covers the whole grid";

        const std::optional<QPoint> chooserOrigin = OriginOf(chooser.window);
        ASSERT_TRUE(chooserOrigin);
        Click(*chooserOrigin + *buttons + *cancel + inside);
        EXPECT_TRUE(WaitFor([&] { return FindWindow(first.processId(), kind.title).empty(); }))
            << "CANCEL left the chooser open";
    }
    CloseAndWaitForTheEnd(first, main.window);
}

// The colour a text writer of the script fills its text's background with, as the screen shows it.
std::optional<QColor> ScriptBackground(const std::string& script, const std::string& writer) {
    const std::size_t at = script.find("<name>" + writer + "</name>");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::smatch match;
    const std::string own = script.substr(at, script.find("</textWriter>", at) - at);
    if (!std::regex_search(own, match, std::regex("<backgroundColor>(\\d+),(\\d+),(\\d+)</backgroundColor>"))) {
        return std::nullopt;
    }
    // Colours are 16 bits a channel.
    return QColor(std::stoi(match[1]) >> 8, std::stoi(match[2]) >> 8, std::stoi(match[3]) >> 8);
}

// A chooser's list as the script lays it out: its place in the chooser, its size, the height of a
// row, and the colour of the current row while the list has the keys (drawn otherwise without them).
struct SChooserList {
    QPoint position;
    QPoint size;
    int rowHeight = 0;
    QColor current;
};

std::optional<SChooserList> ChooserList(const std::string& script) {
    const std::optional<QPoint> position = ScriptPair(script, "list", "position");
    const std::optional<QPoint> size = ScriptPair(script, "list", "size");
    const std::optional<QColor> current = ScriptBackground(script, "listCurrent");
    std::smatch rowHeight;
    if (!position || !size || !current || !std::regex_search(script, rowHeight, std::regex("<rowHeight>(\\d+)</rowHeight>"))) {
        return std::nullopt;
    }
    return SChooserList{*position, *size, std::stoi(rowHeight[1]), *current};
}

// The row the chooser's list draws as the current one of a list with the keys (rows from 1 below
// the header), or 0.
int CurrentRow(const std::string& chooser, const SChooserList& list) {
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(std::stoul(chooser))).toImage();
    const int x = list.position.x() + list.size.x() - 8;  // clear of the texts
    for (int row = 1; (row + 1) * list.rowHeight <= list.size.y(); ++row) {
        const QPoint at(x, list.position.y() + row * list.rowHeight + list.rowHeight / 2);
        if (shot.valid(at) && shot.pixelColor(at) == list.current) {
            return row;
        }
    }
    return 0;
}

// The list has the keys: Down and Up move its current row at once. It moves one row away first
// (down from the first row, else up) and then back, so that it ends where it was.
void ExpectTheKeysMoveTheList(const std::string& chooser, const SChooserList& list) {
    int opened = 0;
    ASSERT_TRUE(WaitFor([&] { return (opened = CurrentRow(chooser, list)) != 0; })) << "the list does not have the keys";
    const bool down = opened == 1;
    RunTool("xdotool", {"key", "--clearmodifiers", down ? "Down" : "Up"});
    EXPECT_TRUE(WaitFor([&] { return CurrentRow(chooser, list) == opened + (down ? 1 : -1); }))
        << (down ? "Down" : "Up") << " did not move the list from row " << opened << "; row "
        << CurrentRow(chooser, list);
    RunTool("xdotool", {"key", "--clearmodifiers", down ? "Up" : "Down"});
    EXPECT_TRUE(WaitFor([&] { return CurrentRow(chooser, list) == opened; }))
        << "the list did not come back to row " << opened << "; row " << CurrentRow(chooser, list);
}

// READ SONG opens its chooser as the active window with the song list taking the keys, so that
// Down and Up move the current song without a click into the list first; after CANCEL the main
// window is the active one again.
TEST_F(EditorUnderAWindowManager, AChooserTakesTheKeysAsItOpensAndGivesThemBack) {
    const std::string text = UseTheEditorsScript();
    const std::optional<SChooserList> list = ChooserList(text);
    const std::optional<QPoint> buttons = ScriptPair(text, "buttons", "position");
    const std::optional<QPoint> cancel = ScriptPair(text, "cancel", "position");
    ASSERT_TRUE(list && buttons && cancel) << "the script has no list or no CANCEL";

    SFound main;
    const std::optional<QPoint> panel = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panel) << "no main window";
    const SFound chooser = OpenReadSong(text, main.window, *panel);
    ASSERT_TRUE(chooser.frame) << "no chooser";
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == chooser.window; }))
        << "the chooser is not the active window; active: " << ActiveWindow();
    // The list opens at the song read last.
    ExpectTheKeysMoveTheList(chooser.window, *list);

    const std::optional<QPoint> chooserOrigin = OriginOf(chooser.window);
    ASSERT_TRUE(chooserOrigin);
    Click(*chooserOrigin + *buttons + *cancel + QPoint(8, 8));
    EXPECT_TRUE(WaitFor([&] { return FindWindow(first.processId(), kChooserTitle).empty(); }))
        << "CANCEL left the chooser open";
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; }))
        << "the main window is not active again; active: " << ActiveWindow();
    CloseAndWaitForTheEnd(first, main.window);
}

// While READ SONG's chooser is open the main window under it takes no close and no keys: a click
// on its close box ends nothing, and neither that nor a click into it takes the keys from the
// chooser (the window manager makes the main window active for a moment, and it hands the
// activation straight back). A second start brings the chooser forward, never the main window.
TEST_F(EditorUnderAWindowManager, TheMainWindowUnderAChooserTakesNoCloseAndHandsTheKeysBack) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> mainSize = ScriptPair(text, "main", "size");
    const std::optional<SChooserList> list = ChooserList(text);
    ASSERT_TRUE(mainSize && list) << "the script has no list";
    SFound main;
    const std::optional<QPoint> panel = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panel) << "no main window";
    CFocusSpy mainFocus(main.window);
    ASSERT_TRUE(mainFocus.IsStarted());
    const SFound chooser = OpenReadSong(text, main.window, *panel);
    ASSERT_TRUE(chooser.frame) << "no chooser";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == chooser.window; })) << "active: " << ActiveWindow();

    // The close box at the right end of the title bar, and a point of the main window that the
    // chooser does not cover.
    const std::optional<QPoint> closeBox = CloseBoxOf(main.window);
    ASSERT_TRUE(closeBox);
    const SFrame& over = *chooser.frame;
    const auto covered = [&](QPoint at) {
        return at.x() >= over.left && at.x() < over.left + over.width && at.y() >= over.top &&
               at.y() < over.top + over.height;
    };
    QPoint clear = *panel + QPoint(20, mainSize->y() / 2);
    if (covered(clear)) {
        clear = *panel + QPoint(mainSize->x() - 20, mainSize->y() / 2);
    }
    ASSERT_FALSE(covered(clear)) << "the chooser covers the main window";
    const struct {
        const char* what;
        QPoint at;
    } clicks[] = {{"the close box", *closeBox}, {"a click into the main window", clear}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.what);
        mainFocus.Forget();
        Click(click.at);
        EXPECT_TRUE(mainFocus.WaitForFocusAndLoss()) << "the main window was not clicked or kept the focus";
        EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == chooser.window; })) << "active: " << ActiveWindow();
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_FALSE(FindWindow(first.processId(), kChooserTitle).empty()) << "the chooser is gone";
        ExpectTheKeysMoveTheList(chooser.window, *list);
    }

    // The user works in another window and starts the editor once more.
    QWidget other;
    ASSERT_TRUE(WorkIn(other));
    mainFocus.Forget();
    Start(second);
    ASSERT_TRUE(second.waitForFinished(kProgramMs)) << "the second copy keeps running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == chooser.window; })) << "active: " << ActiveWindow();
    ExpectTheKeysMoveTheList(chooser.window, *list);
    EXPECT_FALSE(mainFocus.GotFocus()) << "the main window was given the focus";
    other.hide();

    // Answered, the chooser gives the keys back, and the main window closes as before.
    EXPECT_TRUE(CloseWithTheKeyboard(first, chooser.window)) << "the chooser stays";
    CloseAndWaitForTheEnd(first, main.window);
}

// While the user works in another window, a second start ends without a word and the running
// editor's window comes to the front with the focus.
TEST_F(EditorUnderAWindowManager, ASecondStartEndsSilentlyAndTheRunningEditorTakesTheFocus) {
    const SFound main = StartAndWaitForMain(first, [](const SFrame&) { return true; });
    ASSERT_TRUE(main.frame);
    QWidget other;
    ASSERT_TRUE(WorkIn(other));

    Start(second);
    ASSERT_TRUE(second.waitForFinished(kProgramMs)) << "the second copy keeps running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().toStdString(), "");
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    EXPECT_EQ(first.state(), QProcess::Running);
    other.hide();
    CloseAndWaitForTheEnd(first, main.window);
}

// The bytes and the file number of every pattern file of the device: a write replaces its file.
struct SPatternFile {
    std::string bytes;
    ino_t inode = 0;
    bool operator==(const SPatternFile&) const = default;
};

std::map<std::string, SPatternFile> PatternFiles(const fs::path& device) {
    std::map<std::string, SPatternFile> files;
    for (const auto& song : fs::directory_iterator(device / "QUORIX/ZT0")) {
        const fs::path file = song.path() / "PATTERN.ZT0";
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0) {
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        files[song.path().filename().string()] = {
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), status.st_ino};
    }
    return files;
}

// Three notes added by double clicks, the TEMPO knob dragged, CLEAR answered OK: five Ctrl+Z bring
// the grid back as it was (and the TEMPO with the steps), Ctrl+Y and Ctrl+Shift+Z redo, the Edit
// menu then offers only Redo, and WRITE writes a pattern file byte for byte the one read. Ctrl+Z
// in a NAME field being typed into is the field's own: were it the window's, the fifth Ctrl+Z
// would find nothing left to undo. The pictures of the steps (the Edit menu after the edits and
// after the Undos among them) stay in the build folder (app/tests/undo-pictures) for a person to
// look at.
TEST_F(EditorUnderAWindowManager, FiveUndosBringThePatternBackAndWriteStoresItAsRead) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    const std::optional<QPoint> gridSize = ScriptPair(text, "patternEditor", "size");
    const std::optional<QPoint> knob = ScriptPair(text, "tempoKnob", "position");
    const std::optional<QPoint> clear = ScriptPair(text, "clearPattern", "position");
    const std::optional<QPoint> write = ScriptPair(text, "writePattern", "position");
    const std::optional<QPoint> buttons = ScriptPair(text, "buttons", "position");
    const std::optional<QPoint> ok = ScriptPair(text, "ok", "position");
    const std::optional<QPoint> panelSize = ScriptPair(text, "main", "size");
    const std::optional<QPoint> name = ScriptPair(text, "patternName", "position");
    const std::optional<QPoint> nameSize = ScriptPair(text, "patternName", "size");
    ASSERT_TRUE(grid && gridSize && knob && clear && write && buttons && ok && panelSize && name && nameSize)
        << "the script lacks a control";
    const QPoint inside(8, 8);
    // The grid's first row (TOM4) below its ruler, right of the instrument names and their mute
    // and solo switches, in the script's default cells of 20 by 18 pixels: its cells are empty
    // in the generated songs.
    const QPoint firstCell(136 + 10, 20 + 9);
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/undo-pictures");

    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    ASSERT_TRUE(Activate(main.window));
    const auto files = PatternFiles(folder / "device");
    const QPoint gridAt = panel + *grid;
    const auto gridNow = [&] { return Grab(gridAt, *gridSize); };
    // The song is read and drawn once the grid stops changing.
    QImage before;
    ASSERT_TRUE(WaitForStill(gridNow, before));
    before.save(QString::fromStdString(pictures / "1-before.png"));

    for (int cell : {1, 3, 5}) {
        const QImage shown = gridNow();
        RunTool("xdotool", {"mousemove", QString::number(gridAt.x() + firstCell.x() + cell * 20),
                            QString::number(gridAt.y() + firstCell.y()), "click", "--repeat", "2", "--delay", "80",
                            "1"});
        EXPECT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "no note in cell " << cell;
    }
    const QPoint knobAt = panel + *knob + QPoint(14, 14);
    RunTool("xdotool", {"mousemove", QString::number(knobAt.x()), QString::number(knobAt.y()), "mousedown", "1"});
    for (int step = 0; step < 12; ++step) {
        RunTool("xdotool", {"mousemove_relative", "--", "0", "-4"});
    }
    RunTool("xdotool", {"mouseup", "1"});
    const QImage edited = gridNow();
    const auto window = [&] {
        return Grab(QPoint(main.frame->left, main.frame->top), QPoint(main.frame->width, main.frame->height));
    };
    window().save(QString::fromStdString(pictures / "2-edited.png"));
    EXPECT_NE(edited, before);
    // The Edit menu names the arrangement, changed last; Redo is greyed. It covers the place below
    // NAME, which must show the panel again before that place is taken as the picture without a
    // field: on a busy machine the closed menu stays on the screen for a moment.
    const QPoint belowName = panel + *name + QPoint(0, nameSize->y());
    const auto underName = [&] { return Grab(belowName, QPoint(nameSize->x() * 2, nameSize->y() + 8)); };
    const QImage noField = underName();
    RunTool("xdotool", {"key", "--clearmodifiers", "alt+e"});
    EXPECT_TRUE(WaitFor([&] { return underName() != noField; })) << "Alt+E opens no menu";
    QImage menuShown;
    WaitForStill(window, menuShown);
    menuShown.save(QString::fromStdString(pictures / "3-edit-menu-after-the-edits.png"));
    RunTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return underName() == noField; })) << "the menu stays";
    ASSERT_TRUE(Activate(main.window));

    // Typing into NAME, Ctrl+Z takes back the typing; Esc leaves the name as it was.
    Click(panel + *name + inside);
    EXPECT_TRUE(WaitFor([&] { return underName() != noField; })) << "no field to type into";
    RunTool("xdotool", {"type", "--delay", "50", "Zz"});
    RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+z"});
    RunTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return underName() == noField; })) << "the field stays";
    ASSERT_TRUE(Activate(main.window));

    Click(panel + *clear + inside);
    // The question of CLEAR: Return answers OK.
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() != main.window; })) << "CLEAR asked nothing";
    RunTool("xdotool", {"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window && gridNow() != edited; })) << "not cleared";
    gridNow().save(QString::fromStdString(pictures / "4-cleared.png"));

    for (int undo = 0; undo < 5; ++undo) {
        const QImage shown = Grab(panel, *panelSize);
        RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+z"});
        // Each Undo changes what the window shows: the grid, or the TEMPO and the steps.
        EXPECT_TRUE(WaitFor([&] { return Grab(panel, *panelSize) != shown; })) << "Undo " << undo + 1 << " changed nothing";
    }
    EXPECT_TRUE(WaitFor([&] { return gridNow() == before; })) << "the grid is not as it was";
    gridNow().save(QString::fromStdString(pictures / "5-undone.png"));
    // Both keys of Redo give the first note back, and Ctrl+Z takes it again.
    for (const char* redo : {"ctrl+y", "ctrl+shift+z"}) {
        SCOPED_TRACE(redo);
        RunTool("xdotool", {"key", "--clearmodifiers", redo});
        EXPECT_TRUE(WaitFor([&] { return gridNow() != before; })) << "nothing redone";
        RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+z"});
        EXPECT_TRUE(WaitFor([&] { return gridNow() == before; })) << "not undone again";
    }

    // The Edit menu: Undo greyed, Redo names the pattern.
    RunTool("xdotool", {"key", "--clearmodifiers", "alt+e"});
    QThread::msleep(500);
    window().save(QString::fromStdString(pictures / "6-edit-menu-after-the-undos.png"));
    RunTool("xdotool", {"key", "Escape"});

    ASSERT_TRUE(Activate(main.window));
    ASSERT_TRUE(WritePatternWithTheChooser(panel + *write, *buttons + *ok)) << "no chooser";
    std::map<std::string, SPatternFile> written;
    EXPECT_TRUE(WaitFor([&] { return (written = PatternFiles(folder / "device")) != files; })) << "nothing written";
    int replaced = 0;
    for (const auto& [song, file] : files) {
        SCOPED_TRACE(song);
        EXPECT_EQ(written[song].bytes, file.bytes);
        replaced += written[song].inode != file.inode ? 1 : 0;
    }
    EXPECT_EQ(replaced, 1) << "one pattern file is written";
    // Nothing is left unwritten: the window closes without a question.
    CloseAndWaitForTheEnd(first, main.window);
}

// Every pad shows the kit that plays, whatever changed it: SNARE's CHOKE switched, KICK made the
// current pad and Ctrl+Z: SNARE, no longer the current pad, shows its lamp as it was before. The
// pictures stay in the build folder (app/tests/pads-pictures) for a person to look at.
TEST_F(EditorUnderAWindowManager, UndoShowsThePadThatIsNotCurrentAsItWas) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> choke = ScriptPair(text, "choke", "position");
    ASSERT_TRUE(choke) << "the script lacks CHOKE";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/pads-pictures");
    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheSongShown(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    ASSERT_TRUE(Activate(main.window));
    // The pads' cells (KICK at 10,614, SNARE at 90,614), each pad 18 pixels into its cell; the
    // pointer rests away from them, so that no tip covers SNARE.
    const QPoint kick = panel + QPoint(10 + 18 + 16, 614 + 16);
    const QPoint snare = panel + QPoint(90 + 18 + 16, 614 + 16);
    const auto clickAndLeave = [&](QPoint at) {
        Click(at);
        RunTool("xdotool", {"mousemove", QString::number(panel.x() + 990), QString::number(panel.y() + 5)});
    };
    const auto snareNow = [&] { return Grab(panel + QPoint(90, 614), QPoint(76, 42)); };
    clickAndLeave(kick);
    QImage before;
    ASSERT_TRUE(WaitForStill(snareNow, before));
    before.save(QString::fromStdString(pictures / "1-snare-before.png"));
    clickAndLeave(snare);
    EXPECT_TRUE(WaitFor([&] { return snareNow() != before; })) << "SNARE does not become the current pad";
    clickAndLeave(panel + *choke + QPoint(8, 8));
    clickAndLeave(kick);
    QImage switched;
    EXPECT_TRUE(WaitFor([&] { return (switched = snareNow()) != before; }) && WaitForStill(snareNow, switched))
        << "SNARE's lamp does not change";
    switched.save(QString::fromStdString(pictures / "2-snare-choke-switched.png"));
    EXPECT_NE(switched, before);
    RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+z"});
    EXPECT_TRUE(WaitFor([&] { return snareNow() == before; })) << "SNARE keeps the undone lamp";
    snareNow().save(QString::fromStdString(pictures / "3-snare-after-undo.png"));
    // The kit is as it was read: the window closes without a question.
    CloseAndWaitForTheEnd(first, main.window);
}

// The lines check_medium.py prints for the device's pattern files, "song <folder> ..." lines
// left in, so that a changed pattern line says which song it is in.
std::vector<std::string> OutsidePatternLines(const fs::path& device) {
    const std::string printed = RunTool("/usr/bin/python3", {QString::fromUtf8(ZTE_SOURCE_DIR) + "/tools/devicegen/check_medium.py",
                                                             QString::fromStdString((device / "QUORIX/ZT0").string())});
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("pattern ", 0) == 0 || line.rfind("song ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Waits for a write to change the lines of OutsidePatternLines; the last line that changed,
// empty when nothing did.
std::string WrittenPatternLine(const fs::path& device, const std::vector<std::string>& before) {
    std::vector<std::string> after;
    if (!WaitFor([&] { return (after = OutsidePatternLines(device)) != before; })) {
        return {};
    }
    std::string written;
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
        if (after[i] != before[i]) {
            written = after[i];
        }
    }
    return written;
}

// The value of " name=" in such a line; empty without one.
std::string PatternField(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? std::string()
                                   : line.substr(at + name.size() + 2, line.find(' ', at + 1) - at - name.size() - 2);
}

// The notes of a written pattern line ("notes=tick:length:note:velocity,..."), by tick then as
// they come, as note number and velocity.
std::multimap<long, std::pair<int, int>> WrittenNotes(const std::string& line) {
    std::multimap<long, std::pair<int, int>> notes;
    std::istringstream list(PatternField(line, "notes"));
    for (std::string note; std::getline(list, note, ',');) {
        std::istringstream fields(note);
        std::string tick, length, number, velocity;
        std::getline(fields, tick, ':');
        std::getline(fields, length, ':');
        std::getline(fields, number, ':');
        std::getline(fields, velocity, ':');
        notes.emplace(std::stol(tick), std::make_pair(std::stoi(number), std::stoi(velocity)));
    }
    return notes;
}

// Kicks deleted from a rectangle of the first measure, then that measure selected on the ruler,
// copied, duplicated three times and written: the device's pattern file, read by
// check_medium.py, holds four equal measures and the fifth as it was. A run of two
// arrangement steps is selected with Shift+Right, copied and pasted. The Edit menu over each
// editor shows what applies there; the pictures stay in the build folder
// (app/tests/clipboard-pictures) for a person to look at.
TEST_F(EditorUnderAWindowManager, AMeasureDuplicatedThreeTimesIsWrittenAsFourAndStepsArePasted) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    const std::optional<QPoint> gridSize = ScriptPair(text, "patternEditor", "size");
    const std::optional<QPoint> arrange = ScriptPair(text, "arrangeEditor", "position");
    const std::optional<QPoint> arrangeSize = ScriptPair(text, "arrangeEditor", "size");
    const std::optional<QPoint> write = ScriptPair(text, "writePattern", "position");
    const std::optional<QPoint> buttons = ScriptPair(text, "buttons", "position");
    const std::optional<QPoint> ok = ScriptPair(text, "ok", "position");
    ASSERT_TRUE(grid && gridSize && arrange && arrangeSize && write && buttons && ok) << "the script lacks a control";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/clipboard-pictures");

    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    ASSERT_TRUE(Activate(main.window));
    const std::vector<std::string> before = OutsidePatternLines(folder / "device");
    const QPoint gridAt = panel + *grid;
    const auto gridNow = [&] { return Grab(gridAt, *gridSize); };
    const auto window = [&] {
        return Grab(QPoint(main.frame->left, main.frame->top), QPoint(main.frame->width, main.frame->height));
    };
    QImage shown;
    ASSERT_TRUE(WaitForStill(gridNow, shown));
    // The song's first pattern repeats one bar: the first four kicks of its first measure, a
    // rectangle from a click and a Shift+click, are deleted so that the bar differs.
    const QPoint kick(136 + 10, 20 + 11 * 18 + 9);
    Click(gridAt + kick);
    RunTool("xdotool", {"mousemove", QString::number(gridAt.x() + kick.x() + 3 * 20), QString::number(gridAt.y() + kick.y()),
                        "keydown", "shift", "click", "1", "keyup", "shift"});
    RunTool("xdotool", {"key", "Delete"});
    EXPECT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "no kicks deleted";
    ASSERT_TRUE(WaitForStill(gridNow, shown));
    window().save(QString::fromStdString(pictures / "0-kicks-deleted.png"));

    // The first measure on the ruler (above the cells, right of the names and their switches).
    Click(gridAt + QPoint(136 + 30, 10));
    EXPECT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "no selection drawn";
    RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+c"});
    for (int copy = 0; copy < 3; ++copy) {
        QImage still;
        WaitForStill(gridNow, still);
        RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+d"});
        EXPECT_TRUE(WaitFor([&] { return gridNow() != still; })) << "duplicate " << copy + 1 << " changed nothing";
    }
    QImage duplicated;
    WaitForStill(gridNow, duplicated);
    window().save(QString::fromStdString(pictures / "1-four-measures.png"));
    RunTool("xdotool", {"key", "--clearmodifiers", "alt+e"});
    QThread::msleep(500);
    window().save(QString::fromStdString(pictures / "2-edit-menu-over-the-grid.png"));
    RunTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(Activate(main.window));

    ASSERT_TRUE(WritePatternWithTheChooser(panel + *write, *buttons + *ok)) << "no chooser";
    const std::string written = WrittenPatternLine(folder / "device", before);
    ASSERT_FALSE(written.empty()) << "nothing written";
    SCOPED_TRACE(written);
    const auto field = [&](const std::string& name) { return PatternField(written, name); };
    const int code = std::stoi(field("ts"));
    const int denominators[] = {1, 2, 4, 8};
    const int measureTicks = (code % 8 + 1) * 384 / denominators[std::min(code / 8, 3)];
    EXPECT_GE(std::stoi(field("len")), 4);
    // tick:length:note:velocity, by measure.
    std::map<int, std::vector<std::string>> measures;
    std::istringstream notes(field("notes"));
    for (std::string note; std::getline(notes, note, ',');) {
        const long tick = std::stol(note.substr(0, note.find(':')));
        measures[static_cast<int>(tick / measureTicks)].push_back(std::to_string(tick % measureTicks) + note.substr(note.find(':')));
    }
    ASSERT_FALSE(measures[0].empty()) << "the first measure has notes";
    for (int measure = 1; measure < 4; ++measure) {
        EXPECT_EQ(measures[measure], measures[0]) << "measure " << measure + 1;
    }
    EXPECT_NE(measures[4], measures[0]) << "the fifth measure keeps its kicks";

    // Two steps of the arrangement copied and pasted before the second.
    ASSERT_TRUE(Activate(main.window));
    const QPoint arrangeAt = panel + *arrange;
    const auto stepsNow = [&] { return Grab(arrangeAt, *arrangeSize); };
    QImage steps;
    WaitForStill(stepsNow, steps);
    Click(arrangeAt + QPoint(60 + 10, 20 + 40));
    RunTool("xdotool", {"key", "--clearmodifiers", "shift+Right"});
    RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+c"});
    WaitForStill(stepsNow, steps);
    window().save(QString::fromStdString(pictures / "3-two-steps-selected.png"));
    RunTool("xdotool", {"key", "--clearmodifiers", "alt+e"});
    QThread::msleep(500);
    window().save(QString::fromStdString(pictures / "4-edit-menu-over-the-steps.png"));
    RunTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(Activate(main.window));
    RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+v"});
    EXPECT_TRUE(WaitFor([&] { return stepsNow() != steps; })) << "no steps pasted";
    window().save(QString::fromStdString(pictures / "5-steps-pasted.png"));
    first.kill();
    first.waitForFinished(kProgramMs);
}

// The velocity lane turned on from the View menu, eight cowbells entered with the keys on the
// eighths of the cleared pattern, and a line drawn in the lane from the first bar low to the
// last one high; the written pattern file, read by check_medium.py, holds them at rising
// velocities. The pictures stay in the build folder (app/tests/lane-pictures).
TEST_F(EditorUnderAWindowManager, ARampDrawnInTheVelocityLaneIsWrittenAsRisingVelocities) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    const std::optional<QPoint> gridSize = ScriptPair(text, "patternEditor", "size");
    const std::optional<QPoint> clear = ScriptPair(text, "clearPattern", "position");
    const std::optional<QPoint> write = ScriptPair(text, "writePattern", "position");
    const std::optional<QPoint> buttons = ScriptPair(text, "buttons", "position");
    const std::optional<QPoint> ok = ScriptPair(text, "ok", "position");
    ASSERT_TRUE(grid && gridSize && clear && write && buttons && ok) << "the script lacks a control";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/lane-pictures");

    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    ASSERT_TRUE(Activate(main.window));
    const std::vector<std::string> before = OutsidePatternLines(folder / "device");
    const QPoint gridAt = panel + *grid;
    const auto gridNow = [&] { return Grab(gridAt, *gridSize); };
    const auto window = [&] {
        return Grab(QPoint(main.frame->left, main.frame->top), QPoint(main.frame->width, main.frame->height));
    };
    QImage shown;
    ASSERT_TRUE(WaitForStill(gridNow, shown));
    RunTool("xdotool", {"key", "--clearmodifiers", "alt+v"});
    QThread::msleep(500);
    window().save(QString::fromStdString(pictures / "0-view-menu.png"));
    RunTool("xdotool", {"key", "v"});
    EXPECT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "no lane";
    ASSERT_TRUE(Activate(main.window));

    Click(panel + *clear + QPoint(8, 8));
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() != main.window; })) << "CLEAR asked nothing";
    RunTool("xdotool", {"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; }));
    ASSERT_TRUE(WaitForStill(gridNow, shown));
    // The focus into the grid, then Home (the first COWBELL cell); a note on every eighth.
    Click(gridAt + QPoint(136 + 10, 20 + 9));
    RunTool("xdotool", {"key", "Home"});
    for (int note = 0; note < 8; ++note) {
        RunTool("xdotool", {"key", "Return", "Right", "Right"});
    }
    EXPECT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "no notes";
    ASSERT_TRUE(WaitForStill(gridNow, shown));
    window().save(QString::fromStdString(pictures / "1-eight-cowbells.png"));

    // The lane is the bottom 72 pixels of the editor; its bars stand on the line 2 pixels
    // above its bottom, 67 pixels for 127. A bar an eighth (two cells of 20 pixels) after the
    // one before, from the contents' left edge at 136.
    const auto laneY = [&](int velocity) { return gridAt.y() + gridSize->y() - 2 - velocity * 67 / 127; };
    const auto barX = [&](int bar) { return gridAt.x() + 136 + 40 * bar + 2; };
    RunTool("xdotool", {"mousemove", QString::number(barX(0)), QString::number(laneY(20)), "mousedown", "1"});
    for (int step = 1; step <= 14; ++step) {
        const int x = barX(0) + (barX(7) - barX(0)) * step / 14;
        const int y = laneY(20) + (laneY(120) - laneY(20)) * step / 14;
        RunTool("xdotool", {"mousemove", QString::number(x), QString::number(y)});
    }
    RunTool("xdotool", {"mouseup", "1"});
    EXPECT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "the lane did not change";
    ASSERT_TRUE(WaitForStill(gridNow, shown));
    window().save(QString::fromStdString(pictures / "2-ramp-drawn.png"));

    ASSERT_TRUE(WritePatternWithTheChooser(panel + *write, *buttons + *ok)) << "no chooser";
    const std::string written = WrittenPatternLine(folder / "device", before);
    ASSERT_FALSE(written.empty()) << "nothing written";
    SCOPED_TRACE(written);
    std::map<long, int> cowbells;
    for (const auto& [tick, note] : WrittenNotes(written)) {
        EXPECT_EQ(note.first, 56) << "only the cowbells";
        cowbells[tick] = note.second;
    }
    ASSERT_EQ(cowbells.size(), 8u);
    int previous = 0;
    long tick = 0;
    for (const auto& [noteTick, velocity] : cowbells) {
        EXPECT_EQ(noteTick, tick);
        EXPECT_GT(velocity, previous) << "at tick " << noteTick;
        previous = velocity;
        tick += 48;
    }
    EXPECT_NEAR(cowbells.begin()->second, 20, 3);
    EXPECT_NEAR(cowbells.rbegin()->second, 120, 3);
    first.kill();
    first.waitForFinished(kProgramMs);
}

// The middle of a grid cell on the screen: cells of 20 x 18 pixels right of the names (136)
// and below the ruler (20), a 1/16 each.
QPoint GridCell(QPoint gridAt, int row, int column) {
    return gridAt + QPoint(136 + 20 * column + 10, 20 + 18 * row + 9);
}

constexpr int kClosedHiHatRow = 9;  // five rows below Home's COWBELL

// CLEAR (its top-left on the screen), its question answered with Return; false unless the question came and went and
// the grid then stands still (as `shown`).
bool ClearThePattern(const std::string& main, QPoint clear, const std::function<QImage()>& gridNow, QImage& shown) {
    WaitForStill(gridNow, shown);
    RunTool("xdotool", {"mousemove", QString::number(clear.x() + 8), QString::number(clear.y() + 8), "click", "1"});
    if (!WaitFor([&] { return ActiveWindow() != main; })) {
        return false;
    }
    RunTool("xdotool", {"key", "Return"});
    return WaitFor([&] { return ActiveWindow() == main; }) && WaitForStill(gridNow, shown);
}

// CLEAR (its question answered with Return), then with the keys a closed hi-hat on every
// `every`th 1/16 of the first measure, `count` of them; false when the grid showed none.
bool ClearAndEnterHiHats(const std::string& main, QPoint clear, QPoint gridAt, const std::function<QImage()>& gridNow,
                         int every, int count) {
    const auto click = [](QPoint at) {
        RunTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    };
    QImage shown;
    if (!ClearThePattern(main, clear, gridNow, shown)) {
        return false;
    }
    // The focus into the grid, Home (the first COWBELL cell), down to the hi-hats.
    click(GridCell(gridAt, 0, 0));
    RunTool("xdotool", {"key", "Home", "Down", "Down", "Down", "Down", "Down"});
    for (int note = 0; note < count; ++note) {
        RunTool("xdotool", {"key", "Return"});
        for (int step = 0; step < every; ++step) {
            RunTool("xdotool", {"key", "Right"});
        }
    }
    return WaitFor([&] { return gridNow() != shown; }) && WaitForStill(gridNow, shown);
}

// A straight row of sixteen 1/16 closed hi-hats swung to 66 % from the Pattern menu (Alt+P, S,
// the amount typed over the one the dialog shows, Return) and written: the pattern file, read
// by check_medium.py, holds each eighth's second 1/16 on its triplet, 24 + 8 ticks into the
// eighth, and the rest where they were. The pictures stay in the build folder
// (app/tests/groove-pictures).
TEST_F(EditorUnderAWindowManager, AHiHatRowSwungTo66PercentIsWrittenWithItsOffbeatsOnTheTriplet) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    const std::optional<QPoint> gridSize = ScriptPair(text, "patternEditor", "size");
    const std::optional<QPoint> clear = ScriptPair(text, "clearPattern", "position");
    const std::optional<QPoint> write = ScriptPair(text, "writePattern", "position");
    const std::optional<QPoint> buttons = ScriptPair(text, "buttons", "position");
    const std::optional<QPoint> ok = ScriptPair(text, "ok", "position");
    ASSERT_TRUE(grid && gridSize && clear && write && buttons && ok) << "the script lacks a control";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/groove-pictures");

    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    ASSERT_TRUE(Activate(main.window));
    const std::vector<std::string> before = OutsidePatternLines(folder / "device");
    const QPoint gridAt = panel + *grid;
    const auto gridNow = [&] { return Grab(gridAt, *gridSize); };
    ASSERT_TRUE(ClearAndEnterHiHats(main.window, panel + *clear, gridAt, gridNow, 1, 16)) << "no hi-hats";
    Shown(main).save(QString::fromStdString(pictures / "0-straight-hi-hats.png"));

    // The hi-hats' row, its first eight cells (left of where the dialog comes).
    const auto hatsNow = [&] { return Grab(GridCell(gridAt, kClosedHiHatRow, 0) - QPoint(10, 9), QPoint(8 * 20, 18)); };
    const QImage straight = hatsNow();
    const QImage window = Shown(main);
    RunTool("xdotool", {"key", "--clearmodifiers", "alt+p"});
    EXPECT_TRUE(WaitFor([&] { return Shown(main) != window; })) << "Alt+P opened no menu";
    QImage menu;
    WaitForStill([&] { return Shown(main); }, menu);
    menu.save(QString::fromStdString(pictures / "1-pattern-menu.png"));
    RunTool("xdotool", {"key", "s"});
    const SFound dialog = WaitForWindow(first, "^Swing$", [](const SFrame&) { return true; });
    ASSERT_TRUE(dialog.frame) << "S in the Pattern menu opened no Swing dialog";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == dialog.window; })) << "active: " << ActiveWindow();
    // The amount is the first field, focused with its text selected: typing replaces it.
    RunTool("xdotool", {"type", "66"});
    QThread::msleep(300);
    Shown(dialog).save(QString::fromStdString(pictures / "2-swing-dialog.png"));
    RunTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^Swing$").empty(); })) << "Return kept the dialog";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    // Each late 1/16 shows a line where it sits, a third into its cell.
    EXPECT_TRUE(WaitFor([&] { return hatsNow() != straight; })) << "the grid shows no swing";
    QImage swung;
    WaitForStill([&] { return Shown(main); }, swung);
    swung.save(QString::fromStdString(pictures / "3-swung-grid.png"));

    ASSERT_TRUE(WritePatternWithTheChooser(panel + *write, *buttons + *ok)) << "no chooser";
    const std::string written = WrittenPatternLine(folder / "device", before);
    ASSERT_FALSE(written.empty()) << "nothing written";
    SCOPED_TRACE(written);
    std::vector<long> expected;
    for (long eighth = 0; eighth < 384; eighth += 48) {
        expected.push_back(eighth);
        expected.push_back(eighth + 24 + 8);
    }
    std::vector<long> ticks;
    std::set<int> velocities;
    for (const auto& [tick, note] : WrittenNotes(written)) {
        EXPECT_EQ(note.first, 42) << "only the closed hi-hats, at " << tick;
        ticks.push_back(tick);
        velocities.insert(note.second);
    }
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(velocities.size(), 1u) << "the swing changed a velocity";
    first.kill();
    first.waitForFinished(kProgramMs);
}

// Four closed hi-hats on the beats; a rectangle over the first two (a click on the first, a
// Shift+click on the fifth 1/16), Alt+Right: those two are written a 1/16 (24 ticks) later,
// the others where they were. The picture of the moved selection stays in the build folder
// (app/tests/groove-pictures).
TEST_F(EditorUnderAWindowManager, AltRightMovesTheSelectedNotesOneGridStepLater) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    const std::optional<QPoint> gridSize = ScriptPair(text, "patternEditor", "size");
    const std::optional<QPoint> clear = ScriptPair(text, "clearPattern", "position");
    const std::optional<QPoint> write = ScriptPair(text, "writePattern", "position");
    const std::optional<QPoint> buttons = ScriptPair(text, "buttons", "position");
    const std::optional<QPoint> ok = ScriptPair(text, "ok", "position");
    ASSERT_TRUE(grid && gridSize && clear && write && buttons && ok) << "the script lacks a control";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/groove-pictures");

    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    ASSERT_TRUE(Activate(main.window));
    const std::vector<std::string> before = OutsidePatternLines(folder / "device");
    const QPoint gridAt = panel + *grid;
    const auto gridNow = [&] { return Grab(gridAt, *gridSize); };
    ASSERT_TRUE(ClearAndEnterHiHats(main.window, panel + *clear, gridAt, gridNow, 4, 4)) << "no hi-hats";

    QImage shown = gridNow();
    const QPoint from = GridCell(gridAt, kClosedHiHatRow, 0);
    const QPoint to = GridCell(gridAt, kClosedHiHatRow, 4);
    Click(from);
    RunTool("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y()), "keydown", "shift", "click", "1",
                        "keyup", "shift"});
    EXPECT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "no selection drawn";
    WaitForStill(gridNow, shown);
    Shown(main).save(QString::fromStdString(pictures / "4-two-hi-hats-selected.png"));
    RunTool("xdotool", {"key", "--clearmodifiers", "alt+Right"});
    EXPECT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "Alt+Right moved nothing";
    WaitForStill(gridNow, shown);
    Shown(main).save(QString::fromStdString(pictures / "5-moved-a-step-later.png"));

    ASSERT_TRUE(WritePatternWithTheChooser(panel + *write, *buttons + *ok)) << "no chooser";
    const std::string written = WrittenPatternLine(folder / "device", before);
    ASSERT_FALSE(written.empty()) << "nothing written";
    SCOPED_TRACE(written);
    std::vector<long> ticks;
    for (const auto& [tick, note] : WrittenNotes(written)) {
        EXPECT_EQ(note.first, 42) << "only the hi-hats";
        ticks.push_back(tick);
    }
    EXPECT_EQ(ticks, (std::vector<long>{24, 120, 192, 288}));
    first.kill();
    first.waitForFinished(kProgramMs);
}

// A JACK server of its own for a test, under a name no other run uses; its clients find it by
// that name (JACK_DEFAULT_SERVER) and none starts one of its own.
class CJackServer {
public:
    CJackServer() : m_name(QString("zte-%1-%2").arg(::getpid()).arg(++s_count)) {
        m_environment.Set("JACK_NO_START_SERVER", "1");
        const QString jackd = QStandardPaths::findExecutable("jackd");
        if (jackd.isEmpty()) {
            m_why = "there is no jackd (tools/setup.sh installs jackd2)";
            return;
        }
        // The program plays at 44.1 kHz, and JACK's host opens streams only at the server's rate.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(jackd, {"--no-realtime", "-n", m_name, "-d", "dummy", "--rate", "44100"});
        if (!m_server.waitForStarted(kProgramMs)) {
            m_why = "jackd does not start";
            return;
        }
        const bool up = WaitFor(
            [&] { return m_server.state() != QProcess::Running || Ports().find("system:playback_1") != std::string::npos; },
            kProgramMs);
        if (!up || m_server.state() != QProcess::Running) {
            m_why = "jackd -d dummy did not come up: " + m_server.readAll().toStdString();
        }
    }
    ~CJackServer() { Stop(); }
    CJackServer(const CJackServer&) = delete;
    CJackServer& operator=(const CJackServer&) = delete;

    // Empty once the server runs; otherwise why it does not.
    const std::string& WhyNot() const { return m_why; }
    const QString& Name() const { return m_name; }
    // The server's ports, each followed by those it is connected to (indented).
    std::string Ports() const { return RunTool("jack_lsp", {"-s", m_name, "-c"}); }
    // As a user stops it: SIGTERM, and it is gone.
    bool Stop() {
        if (m_server.state() == QProcess::NotRunning) {
            return true;
        }
        m_server.terminate();
        return m_server.waitForFinished(kProgramMs);
    }

private:
    static inline int s_count = 0;
    // First, so that it ends last, once the server has stopped.
    Platform::CEnvironmentVariablesScope m_environment;
    QString m_name;
    QProcess m_server;
    std::string m_why;
};

// The size of a file, 0 when there is none.
std::uintmax_t FileSize(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// Whether a sample other than silence lies in the 16-bit file past byte `from`.
bool HasSoundAfter(const fs::path& path, std::uintmax_t from) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from - from % 2));
    std::int16_t value = 0;
    while (in.read(reinterpret_cast<char*>(&value), sizeof value)) {
        if (value != 0) {
            return true;
        }
    }
    return false;
}

// The user stops the sound server while the editor runs, as when restarting it. The editor
// plays through JACK (with or without a pattern's preview playing): the program goes on, Set Up
// Audio Device opens, ALSA chosen there plays the pattern's preview (into the file that ALSA's
// default device writes) and is kept. The editor plays on ALSA while the server runs beside it:
// nothing changes for it. Either way the window's close ends the program with status 0.
TEST_F(EditorUnderAWindowManager, WhenTheSoundServerGoesTheEditorGoesOnAndEndsAsUsual) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> playPattern = ScriptPair(text, "playPattern", "position");
    ASSERT_TRUE(playPattern) << "the script has no pattern play button";
    const fs::path sound = folder / "sound.raw";
    const fs::path settings = folder / "home/.config/Quorix/ZT-315MX Rhythm Editor.ini";
    const struct {
        const char* name;
        bool onJack;
        bool previewing;
    } cases[] = {
        {"on JACK", true, false},
        {"on JACK, a preview playing", true, true},
        {"on ALSA beside the server", false, false},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.name);
        CJackServer jack;
        if (!jack.WhyNot().empty()) {
            GTEST_SKIP() << "No JACK server can start here, so the loss of one is not tried: " << jack.WhyNot();
        }
        fs::remove(sound);
        fs::remove(settings);
        if (run.onJack) {
            fs::create_directories(settings.parent_path());
            std::ofstream(settings) << "[AudioOutConnection]\nAudioOutDriver=JACK Audio Connection Kit\n"
                                       "AudioOutDevice=system\n";
        }
        extraEnvironment.insert("JACK_DEFAULT_SERVER", jack.Name());

        SFound main;
        const std::optional<QPoint> panel = StartWithTheMainPanel(text, main);
        ASSERT_TRUE(panel) << "no main window";
        if (run.onJack) {
            // The program's stream runs on the server: its ports are connected to the server's.
            ASSERT_TRUE(
                WaitFor([&] { return jack.Ports().find("\n   system:playback_1") != std::string::npos; }, kProgramMs))
                << jack.Ports();
        } else {
            ASSERT_TRUE(WaitFor([&] { return FileSize(sound) > 0; }, kProgramMs)) << "nothing plays on ALSA";
        }
        if (run.previewing) {
            ASSERT_TRUE(Activate(main.window));
            Click(*panel + *playPattern + QPoint(8, 8));
        }
        ASSERT_TRUE(jack.Stop()) << "the server did not end";

        if (run.onJack) {
            // Setup > Set Up Audio Device... opens its dialog: ALSA, then OK.
            ASSERT_TRUE(Activate(main.window));
            RunTool("xdotool", {"key", "--clearmodifiers", "alt+s"});
            RunTool("xdotool", {"key", "--clearmodifiers", "s"});
            const SFound dialog = WaitForWindow(first, "^Set Up Audio Device$", [](const SFrame&) { return true; });
            ASSERT_TRUE(dialog.frame) << "no dialog";
            ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == dialog.window; })) << "active: " << ActiveWindow();
            RunTool("xdotool", {"type", "--clearmodifiers", "ALSA"});
            RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
            ASSERT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^Set Up Audio Device$").empty(); }))
                << "the dialog stays";
            // ALSA's default device plays: the stream runs into the file, then the preview sounds there.
            // The device is asked and opened as at the start, so its first sound is given as long.
            ASSERT_TRUE(WaitFor([&] { return FileSize(sound) > 0; }, kProgramMs)) << "nothing plays on ALSA";
        }
        const std::uintmax_t before = FileSize(sound);
        ASSERT_TRUE(Activate(main.window));
        Click(*panel + *playPattern + QPoint(8, 8));
        EXPECT_TRUE(WaitFor([&] { return HasSoundAfter(sound, before); })) << "the preview is not heard on ALSA";
        if (run.onJack) {
            std::ifstream written(settings);
            const std::string kept((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
            EXPECT_NE(kept.find("AudioOutDriver=ALSA"), std::string::npos) << kept;
        }

        CloseAndWaitForTheEnd(first, main.window);
        if (HasFailure()) {
            return;
        }
    }
}

// The ports that `port` is connected to, by the server's list (jack_lsp -c: a port, then each of its connections
// indented).
std::vector<std::string> ConnectionsOf(const std::string& ports, const std::string& port) {
    std::vector<std::string> connections;
    std::istringstream lines(ports);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("   ", 0) != 0) {
            inside = line == port;
        } else if (inside) {
            connections.push_back(line.substr(3));
        }
    }
    return connections;
}

// A controller on the JACK server the editor finds (a sequencer of the test's, jack_midiseq, playing a kick on
// channel 1, which the editor's channel 10 leaves out, stands for it): Setup › MIDI Input lists its port, choosing it
// there with the keyboard and OK connects the editor to it and keeps it in the settings (in the test's own XDG
// folders), and the next start of the editor connects to it again and shows it chosen in the dialog, marked once the
// sequencer has gone. Pictures of the dialog: build/app/tests/midi-pictures.
TEST_F(EditorUnderAWindowManager, AMidiInputChosenInSetupIsTakenAgainAtTheNextStart) {
    CJackServer jack;
    if (!jack.WhyNot().empty()) {
        GTEST_SKIP() << "No JACK server can start here, so no port of one is chosen: " << jack.WhyNot();
    }
    const QString sequencer = QStandardPaths::findExecutable("jack_midiseq");
    ASSERT_FALSE(sequencer.isEmpty()) << "jack_midiseq, which jackd2 installs, is not there";
    QProcess pads;
    QProcessEnvironment padsEnvironment = QProcessEnvironment::systemEnvironment();
    padsEnvironment.insert("JACK_DEFAULT_SERVER", jack.Name());
    pads.setProcessEnvironment(padsEnvironment);
    pads.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pads.start(sequencer, {"zte-pads", "44100", "0", "36", "2000"});
    ASSERT_TRUE(pads.waitForStarted(kProgramMs));
    const std::string port = "zte-pads:out";
    ASSERT_TRUE(WaitFor([&] { return jack.Ports().find(port + "\n") != std::string::npos; }, kProgramMs))
        << jack.Ports();
    const auto takenByTheEditor = [&] {
        for (const std::string& to : ConnectionsOf(jack.Ports(), port)) {
            if (to.rfind("zte-editor", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    extraEnvironment.insert("JACK_DEFAULT_SERVER", jack.Name());
    const fs::path settings = folder / "home/.config/Quorix/ZT-315MX Rhythm Editor.ini";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/midi-pictures");

    // Setup › MIDI Input... from the keyboard (the menu opens on its first item); the dialog and what it shows once
    // it is drawn, the pointer out of the way (a list under it would be drawn lit).
    const auto openTheDialog = [&](const SFound& main, const char* picture, QImage& drawn) {
        SFound dialog;
        RunTool("xdotool", {"mousemove", "1020", "760"});
        if (!Activate(main.window)) {
            return dialog;
        }
        RunTool("xdotool", {"key", "--clearmodifiers", "alt+s"});
        RunTool("xdotool", {"key", "--clearmodifiers", "Down"});
        RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
        dialog = WaitForWindow(first, "^MIDI Input$", [](const SFrame&) { return true; });
        if (dialog.frame && WaitFor([&] { return ActiveWindow() == dialog.window; }) &&
            WaitForStill([&] { return Shown(dialog); }, drawn)) {
            drawn.save(QString::fromStdString(pictures / picture));
        }
        return dialog;
    };

    SFound main = StartAndWaitForMain(first, [](const SFrame&) { return true; });
    ASSERT_TRUE(main.frame);
    QImage opened;
    const SFound dialog = openTheDialog(main, "1-opened.png", opened);
    ASSERT_TRUE(dialog.frame && !opened.isNull()) << "no dialog; active: " << ActiveWindow();
    // The port list has the keys: its last entry is the only MIDI port on the server, the sequencer's.
    RunTool("xdotool", {"key", "--clearmodifiers", "End"});
    QImage chosen;
    ASSERT_TRUE(WaitFor([&] { return Shown(dialog) != opened; })) << "End chose nothing";
    ASSERT_TRUE(WaitForStill([&] { return Shown(dialog); }, chosen));
    chosen.save(QString::fromStdString(pictures / "2-chosen.png"));
    RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^MIDI Input$").empty(); })) << "the dialog stays";
    EXPECT_TRUE(WaitFor(takenByTheEditor)) << "the editor is not connected to the port chosen:\n" << jack.Ports();
    CloseAndWaitForTheEnd(first, main.window);
    std::ifstream written(settings);
    const std::string kept((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("Port=JACK: " + port + "\n"), std::string::npos) << kept;
    ASSERT_TRUE(WaitFor([&] { return !takenByTheEditor(); })) << "still connected after the end:\n" << jack.Ports();

    // The next start connects to it again, and the dialog shows it chosen as it was left.
    main = StartAndWaitForMain(first, [](const SFrame&) { return true; });
    ASSERT_TRUE(main.frame);
    EXPECT_TRUE(WaitFor(takenByTheEditor, kProgramMs)) << "the next start does not take the port:\n" << jack.Ports();
    QImage reopened;
    const SFound again = openTheDialog(main, "3-after-the-restart.png", reopened);
    ASSERT_TRUE(again.frame && !reopened.isNull()) << "no dialog after the restart";
    EXPECT_TRUE(reopened == chosen) << "the dialog shows another choice than the one made (" << pictures << ")";
    // The controller goes while the dialog is open: its port stays chosen, marked as not connected.
    pads.kill();
    pads.waitForFinished(kProgramMs);
    EXPECT_TRUE(WaitFor([&] { return Shown(again) != reopened; })) << "the dialog does not show that the port went";
    QImage gone;
    WaitForStill([&] { return Shown(again); }, gone);
    gone.save(QString::fromStdString(pictures / "4-port-gone.png"));
    RunTool("xdotool", {"key", "--clearmodifiers", "Escape"});
    ASSERT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^MIDI Input$").empty(); })) << "the dialog stays";
    CloseAndWaitForTheEnd(first, main.window);
}

// Writes `bytes` over a file's bytes from `offset` on.
bool Patch(const fs::path& path, std::streamoff offset, const std::string& bytes) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

// How far the progress dialog's bar is filled: the pixels of its middle row that differ from its empty right end.
// The bar lies at 7..193 by 20..31 of the dialog's 200 by 58 units. -1 when the dialog is not shown.
int BarFill(const std::string& dialog) {
    const std::optional<QRect> inside = InsideOf(dialog);
    if (!inside) {
        return -1;
    }
    const QImage image = Grab(inside->topLeft(), QPoint(inside->width(), inside->height()));
    const int y = inside->height() * 25 / 58;
    const int left = inside->width() * 10 / 200;
    const int right = inside->width() * 190 / 200;
    const QRgb empty = image.pixel(right, y);
    int filled = 0;
    for (int x = left; x < right; ++x) {
        filled += image.pixel(x, y) != empty ? 1 : 0;
    }
    return filled;
}

// The names in a folder.
std::vector<std::string> NamesIn(const fs::path& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The File menu's two WAV items under a window manager. The first arrangement of the song is two hours and a half
// of music: its bounce runs under the progress dialog, whose bar moves, and the dialog's Cancel stops it, leaving no
// file and no temporary; the editor goes on, and the pattern's item then writes its file, which sox plays into a
// file sink sample for sample. The pictures of the steps stay in the build folder (app/tests/wav-pictures) for a
// person to look at.
TEST_F(EditorUnderAWindowManager, BouncesToWavFilesUnderAProgressBarThatCancels) {
    const std::string text = UseTheEditorsScript();
    // The device's current song is SONG0001, whose first arrangement plays built-in pattern 1 for 998 measures at
    // 25.0 beats per minute before its closing step.
    const fs::path device = folder / "device/QUORIX/ZT0";
    ASSERT_TRUE(Patch(device / "DISKINF2.ZT0", 0x30, "0001"));
    // Steps of 12 bytes: start, tempo, a byte, bank, pattern, 4 bytes.
    ASSERT_TRUE(Patch(device / "SONG0001.ZT0/ARRANGE2.ZT0", 0x90,
                      std::string("\x00\x00\xfa\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                  "\xe6\x03\xfa\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                                  24)));
    const fs::path out = MadeFolder(folder / "bounces");
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/wav-pictures");

    SFound main;
    const std::optional<QPoint> panel = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panel) << "no main window";
    const auto mainNow = [&] {
        return Grab(QPoint(main.frame->left, main.frame->top), QPoint(main.frame->width, main.frame->height));
    };
    // The song is read and drawn once the window stops changing.
    QImage before;
    ASSERT_TRUE(WaitForStill(mainNow, before, kProgramMs));

    const auto ask = [&](const char* key, const fs::path& path, const char* picture,
                         const std::vector<QString>& keys = {}) {
        return ExportWithTheMenu(main, key, path, pictures, picture, keys);
    };
    ASSERT_TRUE(ask("v", out / "long.wav", "1-file-menu.png")) << "no save question";
    const SFound progress = WaitForWindow(first, "^Progress$", [](const SFrame&) { return true; }, kProgramMs);
    ASSERT_TRUE(progress.frame) << "no progress dialog";
    // The bar moves while the bounce runs, and the window behind it is painted.
    int filled = 0;
    EXPECT_TRUE(WaitFor([&] { return (filled = BarFill(progress.window)) > 0; })) << "the bar stays empty";
    EXPECT_TRUE(WaitFor([&] { return BarFill(progress.window) > filled + 2; })) << "the bar stands still at " << filled;
    mainNow().save(QString::fromStdString(pictures / "2-progress.png"));
    const std::optional<QRect> dialog = InsideOf(progress.window);
    ASSERT_TRUE(dialog) << "the dialog went away before Cancel";
    // Cancel lies at the dialog's bottom right: 143..193 by 37..51 of its 200 by 58 units.
    Click(dialog->topLeft() + QPoint(dialog->width() * 168 / 200, dialog->height() * 44 / 58));
    EXPECT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^Progress$").empty(); })) << "the dialog stays";
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    EXPECT_EQ(NamesIn(out), std::vector<std::string>{}) << "no file and no temporary";
    mainNow().save(QString::fromStdString(pictures / "4-cancelled.png"));

    // File > Export Pattern as WAV File...: a short pattern, written whole.
    ASSERT_TRUE(ask("w", out / "groove.wav", "5-file-menu-again.png")) << "no save question";
    EXPECT_TRUE(WaitFor([&] { return NamesIn(out) == std::vector<std::string>{"groove.wav"} && FileSize(out / "groove.wav") > 46; },
                        kProgramMs))
        << "no file";
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    std::ifstream wav(out / "groove.wav", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 46u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_TRUE(HasSoundAfter(out / "groove.wav", 46)) << "the pattern sounds";

    // sox plays the file into an ALSA file sink of its own: the sink gets the file's samples.
    const fs::path soxHome = MadeFolder(folder / "sox-home");
    std::ofstream(soxHome / ".asoundrc") << "pcm.!default { type file slave.pcm \"null\" file \""
                                        << (folder / "played.raw") << "\" format \"raw\" }\n";
    QProcess sox;
    QProcessEnvironment soxEnvironment = QProcessEnvironment::systemEnvironment();
    soxEnvironment.insert("HOME", QString::fromStdString(soxHome.string()));
    sox.setProcessEnvironment(soxEnvironment);
    // With its warnings shown (-V2): it has none to give.
    sox.start("sox", {"-V2", "-q", QString::fromStdString((out / "groove.wav").string()), "-t", "alsa", "default"});
    ASSERT_TRUE(sox.waitForFinished(kProgramMs));
    EXPECT_EQ(sox.exitCode(), 0);
    EXPECT_EQ(sox.readAllStandardError().toStdString(), "");
    // libsndfile reads it without a word of complaint, and counts the frames written.
    const std::string info = RunTool("sndfile-info", {QString::fromStdString((out / "groove.wav").string())});
    EXPECT_EQ(info.find("arning"), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    EXPECT_EQ(NumbersAfter(info, "Frames      :", 1), std::vector<int>{static_cast<int>((bytes.size() - 46) / 4)}) << info;
    std::ifstream played(folder / "played.raw", std::ios::binary);
    const std::string sunk((std::istreambuf_iterator<char>(played)), std::istreambuf_iterator<char>());
    ASSERT_GE(sunk.size(), bytes.size() - 46);
    EXPECT_TRUE(sunk.compare(0, bytes.size() - 46, bytes, 46) == 0) << "the sink got other samples";

    mainNow().save(QString::fromStdString(pictures / "6-after.png"));

    // Nothing was edited: the window closes without a question.
    CloseAndWaitForTheEnd(first, main.window);
}

// File > Export Pattern as WAV File... with 48000 Hz, 24-bit and stems chosen in the render dialog by the keyboard:
// beside the chosen name come one file per drum row the pattern plays ("groove - KICK.wav" ...) and no mix, each
// read by sox and libsndfile as a 48 kHz file of 24-bit samples. The dialog's picture stays in the build folder
// (app/tests/wav-pictures).
TEST_F(EditorUnderAWindowManager, StemsChosenInTheRenderDialogAreWrittenBesideTheName) {
    const std::string text = UseTheEditorsScript();
    // The device's current song is SONG0001, whose first pattern lasts seconds (the fixture's usual current song
    // opens with a pattern of 999 measures at 60 beats per minute: an hour of music in each stem).
    ASSERT_TRUE(Patch(folder / "device/QUORIX/ZT0/DISKINF2.ZT0", 0x30, "0001"));
    const fs::path out = MadeFolder(folder / "stems");
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/wav-pictures");
    SFound main;
    const std::optional<QPoint> panel = StartWithTheSongShown(text, main);
    ASSERT_TRUE(panel) << "no main window";
    const auto mainNow = [&] { return Shown(main); };
    const QImage read = mainNow();
    // The pattern holds one kick; a double click adds a snare on its second sixteenth (the SNARE row is the eleventh
    // of twelve, right of the names and their switches, in cells of 20 by 18 pixels).
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    ASSERT_TRUE(grid);
    const QPoint snare = *panel + *grid + QPoint(136 + 20 + 10, 20 + 10 * 18 + 9);
    RunTool("xdotool", {"mousemove", QString::number(snare.x()), QString::number(snare.y()), "click", "--repeat", "2",
                        "--delay", "80", "1"});
    EXPECT_TRUE(WaitFor([&] { return mainNow() != read; })) << "no snare added";

    // The rate list has the focus: Down to 48000 Hz; Tab, Down to 24-bit; Tab, Space checks the stems.
    ASSERT_TRUE(ExportWithTheMenu(main, "w", out / "groove.wav", pictures, "stems-file-menu.png",
                                  {"Down", "Tab", "Down", "Tab", "space"}))
        << "no save question";
    // Done once the progress dialog is gone and only finished stems lie there (a temporary's name starts with a dot).
    const auto stems = [&] {
        const std::vector<std::string> names = NamesIn(out);
        return !names.empty() && FindWindow(first.processId(), "^Progress$").empty() &&
               std::all_of(names.begin(), names.end(), [](const std::string& name) {
                   return name.starts_with("groove - ") && name.ends_with(".wav");
               });
    };
    if (!WaitFor(stems, kReactionMs)) {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        Grab(QPoint(0, 0), QPoint(screen.width(), screen.height()))
            .save(QString::fromStdString(pictures / "stems-failed.png"));
        FAIL() << "no stems; the folder holds " << ::testing::PrintToString(NamesIn(out)) << "; active: "
               << ActiveWindow() << "; the editor says: " << first.readAllStandardError().toStdString();
    }
    const std::vector<std::string> names = NamesIn(out);
    EXPECT_EQ(names, (std::vector<std::string>{"groove - KICK.wav", "groove - SNARE.wav"}));
    for (const std::string& name : names) {
        const QString path = QString::fromStdString((out / name).string());
        EXPECT_EQ(RunTool("soxi", {"-r", path}), "48000\n") << name;
        EXPECT_EQ(RunTool("soxi", {"-b", path}), "24\n") << name;
        EXPECT_EQ(RunTool("soxi", {"-t", path}), "wav\n") << name;
        const std::string info = RunTool("sndfile-info", {path});
        EXPECT_NE(info.find("Sample Rate : 48000"), std::string::npos) << info;
        EXPECT_EQ(info.find("arning"), std::string::npos) << info;
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    }
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    mainNow().save(QString::fromStdString(pictures / "stems-after.png"));
    // The snare is not written.
    CloseTheEditedAndWaitForTheEnd(main.window);
}

// How high the first sound in the 16-bit stereo file past byte `from` is, in Hz at 44100 frames a second: its left
// channel's crossings of zero over a tenth of a second, from its first sample that is not silence. 0 when the file
// holds less.
double PitchAfter(const fs::path& path, std::uintmax_t from) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from - from % 4));
    std::vector<std::int16_t> left;
    std::int16_t frame[2] = {};
    while (left.size() < 4410 && in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        if (!left.empty() || frame[0] != 0) {
            left.push_back(frame[0]);
        }
    }
    if (left.size() < 4410) {
        return 0;
    }
    int crossings = 0;
    for (std::size_t i = 1; i < left.size(); ++i) {
        crossings += (left[i - 1] < 0) != (left[i] < 0) ? 1 : 0;
    }
    return crossings / 2.0 * 10.0;
}

// LOAD TONE of the KICK pad, from a WAV file of a minute of a 1000 Hz sine at 48 kHz in 24 bits (made by sox): the
// file is too long for the kit, the question says so and is answered with Return, and the pad then sounds the sine
// (heard in ALSA's file sink), where it sounded the kick before. The pictures of the steps stay in the build folder
// (app/tests/tone-pictures) for a person to look at.
TEST_F(EditorUnderAWindowManager, ALongToneLoadedOntoAPadIsCutToFitAndHeard) {
    const std::string text = UseTheEditorsScript();
    const fs::path tone = folder / "sine.wav";
    const std::string made = RunTool("sox", {"-n", "-r", "48000", "-b", "24", "-c", "1",
                                             QString::fromStdString(tone.string()), "synth", "60", "sine", "1000",
                                             "vol", "0.8"});
    ASSERT_GT(FileSize(tone), 60u * 48000 * 3) << "sox made no tone";
    const fs::path sound = folder / "sound.raw";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/tone-pictures");
    const std::optional<QPoint> loadTone = ScriptPair(text, "loadTone", "position");
    ASSERT_TRUE(loadTone) << "the script lacks LOAD TONE";
    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheSongShown(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    const auto mainNow = [&] { return Shown(main); };
    ASSERT_TRUE(WaitFor([&] { return FileSize(sound) > 0; }, kProgramMs)) << "nothing plays on ALSA";

    // The KICK pad (its cell at 10,614, the pad 18 pixels into it) sounds and becomes the current pad.
    const QPoint kick = panel + QPoint(10 + 18 + 16, 614 + 16);
    const auto strike = [&] {
        const std::uintmax_t from = FileSize(sound);
        Click(kick);
        double pitch = 0;
        WaitFor([&] { return (pitch = PitchAfter(sound, from)) > 0; }, kProgramMs);
        return pitch;
    };
    ASSERT_TRUE(Activate(main.window));
    const double kickPitch = strike();
    EXPECT_GT(kickPitch, 0) << "the pad is not heard";
    EXPECT_LT(kickPitch, 500) << "the kick is a low sound";

    Click(panel + *loadTone + QPoint(8, 8));
    ASSERT_TRUE(WaitFor([&] { return !ActiveWindow().empty() && ActiveWindow() != main.window; }))
        << "LOAD TONE asks for no file";
    QImage asked;
    WaitForStill(mainNow, asked);
    RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
    RunTool("xdotool", {"type", "--clearmodifiers", QString::fromStdString(tone.string())});
    RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
    // The question is a message box of the program's title; Return takes its first answer, the cut.
    const SFound question =
        WaitForWindow(first, "^ZT-315MX Rhythm Editor$", [](const SFrame&) { return true; }, kProgramMs);
    ASSERT_TRUE(question.frame) << "no question about the tone's length";
    const std::optional<QRect> inside = InsideOf(question.window);
    ASSERT_TRUE(inside);
    QImage shown;
    WaitForStill([&] { return Grab(inside->topLeft(), QPoint(inside->width(), inside->height())); }, shown);
    shown.save(QString::fromStdString(pictures / "1-too-long-question.png"));
    ASSERT_TRUE(Activate(question.window));
    RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^ZT-315MX Rhythm Editor$").empty(); }))
        << "the question stays";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    QImage loaded;
    WaitForStill(mainNow, loaded);
    loaded.save(QString::fromStdString(pictures / "2-tone-loaded.png"));

    // The pad now sounds the sine, as high as it was made (the device's rate and the pad's tuning leave it near).
    const double tonePitch = strike();
    EXPECT_GT(tonePitch, 800) << "the pad sounds no sine";
    EXPECT_LT(tonePitch, 1250) << "the pad sounds no sine";
    // The kit is edited and not written.
    CloseTheEditedAndWaitForTheEnd(main.window);
}

// File > Export Pattern as WAV File... to a nearly full disk (a 64 KB tmpfs): the write fails while the render runs
// under its progress dialog, and the message box comes up over the dialog. The dialog's closing second passes under
// the box and the editor goes on; once the box is answered the dialog goes, the main window is active, the full disk
// holds no file and no temporary, and the same item then goes to a folder with room.
TEST_F(EditorUnderAWindowManager, AFailedBounceShowsItsMessageAndTheEditorGoesOn) {
    // The device's current song is SONG0001, whose first pattern lasts seconds: the fixture's usual current song
    // opens with a pattern of 999 measures at 60 beats per minute, an hour of music (700 MB) for the folder with room.
    ASSERT_TRUE(Patch(folder / "device/QUORIX/ZT0/DISKINF2.ZT0", 0x30, "0001"));
    const fs::path full = folder / "full";
    Platform::CTmpfsMount mount(full.string(), "size=64k");
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or a mount namespace)";
    }
    const std::string text = UseTheEditorsScript();
    SFound main;
    ASSERT_TRUE(StartWithTheMainPanel(text, main)) << "no main window";
    const auto mainNow = [&] {
        return Grab(QPoint(main.frame->left, main.frame->top), QPoint(main.frame->width, main.frame->height));
    };
    QImage read;
    ASSERT_TRUE(WaitForStill(mainNow, read, kProgramMs));
    // File > Export Pattern as WAV File..., the path typed into the save question, the render dialog's offer taken.
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/wav-pictures");
    const auto exportPattern = [&](const fs::path& path) {
        return ExportWithTheMenu(main, "w", path, pictures, "full-disk-file-menu.png");
    };
    ASSERT_TRUE(exportPattern(full / "groove.wav")) << "no save question";
    const SFound box = WaitForWindow(first, "^ZT-315MX Rhythm Editor$", [](const SFrame&) { return true; }, kProgramMs);
    ASSERT_TRUE(box.frame) << "no message";
    EXPECT_FALSE(FindWindow(first.processId(), "^Progress$").empty()) << "the box shows over the progress dialog";
    // The dialog's closing delay is a second: twice that under the box, and the editor still runs and shows both.
    QThread::msleep(2000);
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    EXPECT_FALSE(FindWindow(first.processId(), "^ZT-315MX Rhythm Editor$").empty()) << "the box went unanswered";
    ASSERT_TRUE(Activate(box.window));
    RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^Progress$").empty(); })) << "the dialog stays";
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    EXPECT_EQ(NamesIn(full), std::vector<std::string>{}) << "no file and no temporary";

    const fs::path roomy = MadeFolder(folder / "roomy");
    ASSERT_TRUE(exportPattern(roomy / "groove.wav")) << "no save question";
    EXPECT_TRUE(WaitFor([&] { return NamesIn(roomy) == std::vector<std::string>{"groove.wav"} && FileSize(roomy / "groove.wav") > 64 * 1024; },
                        kProgramMs))
        << "no file";
    // The progress dialog goes a second after the render, and the main window takes a close again.
    EXPECT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^Progress$").empty(); })) << "the dialog stays";
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    if (HasFailure()) {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        Grab(QPoint(0, 0), QPoint(screen.width(), screen.height()))
            .save(QString::fromStdString(fs::path(ZTE_BINARY_DIR) / "app/tests/failed-bounce.png"));
    }
    CloseAndWaitForTheEnd(first, main.window);
}

// What python3-mido reads in a MIDI file: its type and its count of sounding notes ("0 16"); empty when it refuses it.
std::string MidoReads(const fs::path& path) {
    return RunTool("/usr/bin/python3",
                   {"-c",
                    "import mido, sys\n"
                    "f = mido.MidiFile(sys.argv[1])\n"
                    "print(f.type, sum(1 for t in f.tracks for m in t if m.type == 'note_on' and m.velocity > 0))\n",
                    QString::fromStdString(path.string())});
}

// The File menu's two MIDI items under a window manager: each opens the save question, which takes a path, and
// writes a file python3-mido reads with its notes. A second export to the same name asks before it replaces the
// file: No leaves the file as it was, Yes writes it anew. To a full disk (a 64 KB tmpfs, filled), the message says
// why, the editor goes on and the disk holds no file and no temporary.
TEST_F(EditorUnderAWindowManager, ExportsToMidiFilesAndAsksBeforeItReplacesOne) {
    const std::string text = UseTheEditorsScript();
    const fs::path out = folder / "midi";
    fs::create_directories(out);
    SFound main;
    ASSERT_TRUE(StartWithTheMainPanel(text, main)) << "no main window";
    const auto mainNow = [&] {
        return Grab(QPoint(main.frame->left, main.frame->top), QPoint(main.frame->width, main.frame->height));
    };
    QImage read;
    ASSERT_TRUE(WaitForStill(mainNow, read, kProgramMs));
    // File > the item with that mnemonic; the save question comes up and takes the path. Its window's id.
    const auto ask = [&](const char* key, const fs::path& path) {
        if (!Activate(main.window)) {
            return std::string();
        }
        const QImage shown = mainNow();
        RunTool("xdotool", {"key", "--clearmodifiers", "alt+f"});
        if (!WaitFor([&] { return mainNow() != shown; })) {
            return std::string();
        }
        RunTool("xdotool", {"key", "--clearmodifiers", key});
        if (!WaitFor([&] { return !ActiveWindow().empty() && ActiveWindow() != main.window; })) {
            return std::string();
        }
        const std::string question = ActiveWindow();
        RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
        RunTool("xdotool", {"type", "--clearmodifiers", QString::fromStdString(path.string())});
        RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
        return question;
    };
    const auto mainIsActive = [&] { return WaitFor([&] { return ActiveWindow() == main.window; }); };

    // File > Export Pattern as MIDI File... and File > Export Arrangement as MIDI File...
    ASSERT_FALSE(ask("p", out / "groove.mid").empty()) << "no save question";
    ASSERT_TRUE(WaitFor([&] { return FileSize(out / "groove.mid") > 22; }, kProgramMs)) << "no file";
    EXPECT_TRUE(mainIsActive()) << "active: " << ActiveWindow();
    const std::string pattern = MidoReads(out / "groove.mid");
    EXPECT_TRUE(pattern.starts_with("0 ") && pattern != "0 0\n") << "mido reads: " << pattern;
    ASSERT_FALSE(ask("a", out / "song.mid").empty()) << "no save question";
    ASSERT_TRUE(WaitFor([&] { return FileSize(out / "song.mid") > 22; }, kProgramMs)) << "no file";
    EXPECT_TRUE(mainIsActive()) << "active: " << ActiveWindow();
    EXPECT_TRUE(MidoReads(out / "song.mid").starts_with("0 ")) << "mido refuses the arrangement's file";
    EXPECT_EQ(NamesIn(out), (std::vector<std::string>{"groove.mid", "song.mid"})) << "no temporary is left";

    // The same name again: the question asks before it replaces the file. No keeps it, and the save question stays.
    std::ofstream(out / "groove.mid", std::ios::binary | std::ios::trunc) << "kept";
    const std::string question = ask("p", out / "groove.mid");
    ASSERT_FALSE(question.empty()) << "no save question";
    ASSERT_TRUE(WaitFor([&] { return !ActiveWindow().empty() && ActiveWindow() != question && ActiveWindow() != main.window; }))
        << "no question before the file is replaced";
    RunTool("xdotool", {"key", "--clearmodifiers", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == question; })) << "active: " << ActiveWindow();
    RunTool("xdotool", {"key", "--clearmodifiers", "Escape"});
    EXPECT_TRUE(mainIsActive()) << "active: " << ActiveWindow();
    std::ifstream kept(out / "groove.mid", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "kept");
    // Yes replaces it.
    const std::string again = ask("p", out / "groove.mid");
    ASSERT_FALSE(again.empty()) << "no save question";
    ASSERT_TRUE(WaitFor([&] { return !ActiveWindow().empty() && ActiveWindow() != again && ActiveWindow() != main.window; }))
        << "no question before the file is replaced";
    RunTool("xdotool", {"key", "--clearmodifiers", "alt+y"});
    EXPECT_TRUE(WaitFor([&] { return MidoReads(out / "groove.mid") == pattern; }, kProgramMs)) << "the file is not replaced";
    EXPECT_TRUE(mainIsActive()) << "active: " << ActiveWindow();

    // A full disk: the message says why; once it is answered the editor goes on and the disk holds only its filler.
    const fs::path full = folder / "full";
    Platform::CTmpfsMount mount(full.string(), "size=64k");
    if (mount.Mounted()) {
        {
            std::ofstream filler(full / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        }
        ASSERT_FALSE(ask("p", full / "groove.mid").empty()) << "no save question";
        const SFound box = WaitForWindow(first, "^ZT-315MX Rhythm Editor$", [](const SFrame&) { return true; }, kProgramMs);
        ASSERT_TRUE(box.frame) << "no message";
        ASSERT_TRUE(Activate(box.window));
        RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
        EXPECT_TRUE(mainIsActive()) << "active: " << ActiveWindow();
        EXPECT_EQ(NamesIn(full), std::vector<std::string>{"filler"}) << "no file and no temporary";
        ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    }
    if (HasFailure()) {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        Grab(QPoint(0, 0), QPoint(screen.width(), screen.height()))
            .save(QString::fromStdString(fs::path(ZTE_BINARY_DIR) / "app/tests/failed-midi-export.png"));
    }
    CloseAndWaitForTheEnd(first, main.window);
    if (!mount.Mounted()) {
        GTEST_SKIP() << "the full disk needs a tmpfs (root or a mount namespace)";
    }
}

// Presses the key (as xdotool names it) `times` times.
void PressKey(const char* name, int times = 1) {
    for (int i = 0; i < times; ++i) {
        RunTool("xdotool", {"key", "--clearmodifiers", name});
    }
}

// Whether the focus frame's amber (two pixels outside the control) shows somewhere along the left
// edge of the control at `control` in the panel whose top-left is `panel` on the screen.
bool FramedAt(QPoint panel, QPoint control) {
    const QImage edge = Grab(panel + control + QPoint(-2, 2), QPoint(1, 12));
    for (int y = 0; y < edge.height(); ++y) {
        const QColor colour = edge.pixelColor(0, y);
        if (colour.red() > 200 && colour.green() > 120 && colour.green() < 200 && colour.blue() < 60) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The editor from the keyboard alone: Tab to READ SONG and Return open its chooser, Down and Return
// read the next song; Tab to the pattern chooser and Return open its list, Down and Return choose
// the next pattern; Space plays it (heard in ALSA's file) and Space stops it; Tab to COPY TONE and
// Return open its chooser, Escape closes it; Tab to the current pad's LEVEL, Return, 40 typed and Return,
// and WRITE of the kit reached with Shift+Tab and answered with Return. Then sixteen hi-hats painted with Ctrl and one drag,
// WRITE PATTERN reached with Tab and answered with Return; the device's files read by
// tools/devicegen/check_medium.py. The focused control is framed: the pictures stay in the build
// folder (app/tests/keys-pictures) for a person to look at.
TEST_F(EditorUnderAWindowManager, TheKeyboardAloneReadsChoosesPlaysAndWrites) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    const std::optional<QPoint> readSong = ScriptPair(text, "readSong", "position");
    const std::optional<QPoint> panelSize = ScriptPair(text, "main", "size");
    ASSERT_TRUE(grid && readSong && panelSize) << "the script lacks a control";
    const fs::path sound = folder / "sound.raw";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/keys-pictures");

    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheMainPanel(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    const auto panelNow = [&] { return Grab(panel, *panelSize); };
    QImage before;
    ASSERT_TRUE(WaitForStill(panelNow, before, kProgramMs));
    ASSERT_TRUE(WaitFor([&] { return FileSize(sound) > 0; }, kProgramMs)) << "nothing plays on ALSA";
    ASSERT_TRUE(Activate(main.window));
    const auto key = [](const char* name, int times = 1) { PressKey(name, times); };
    const auto framed = [&](QPoint control) { return FramedAt(panel, control); };
    // A knob (TEMPO, PAN, LEVEL) gives the keys up after four quiet seconds, which a loaded machine can take between
    // two keys, and the next Tab then starts from the order's end. So the way to a control goes one key at a time, each
    // once the panel shows the last one's frame, until the control is framed: at most twice round the order, and no
    // further once a key shows nothing.
    const auto keyUntilFramed = [&](const char* name, QPoint control) {
        for (int presses = 0; presses < 80; ++presses) {
            const QImage shown = panelNow();
            key(name);
            if (!WaitFor([&] { return panelNow() != shown; })) {
                return false;
            }
            if (WaitFor([&] { return framed(control); }, 300)) {
                return true;
            }
        }
        return false;
    };

    // CONNECT, READ SONG.
    key("Tab", 2);
    EXPECT_TRUE(WaitFor([&] { return framed(*readSong); })) << "READ SONG is not framed";
    panelNow().save(QString::fromStdString(pictures / "1-read-song-focused.png"));
    key("Return");
    const SFound chooser = WaitForWindow(first, kChooserTitle, [](const SFrame&) { return true; });
    ASSERT_TRUE(chooser.frame) << "Return on READ SONG opened nothing";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == chooser.window; })) << "active: " << ActiveWindow();
    key("Down");
    key("Return");
    ASSERT_TRUE(WaitFor([&] { return FindWindow(first.processId(), kChooserTitle).empty(); })) << "the chooser stays";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    QImage read;
    ASSERT_TRUE(WaitForStill(panelNow, read, kProgramMs));
    EXPECT_NE(read, before) << "no other song";

    // SONG, TEMPO, the bank and the song's pattern chooser; its list takes Down and Return.
    key("Tab", 4);
    key("Return");
    QThread::msleep(500);
    key("Down");
    key("Return");
    QImage chosen;
    EXPECT_TRUE(WaitFor([&] { return panelNow() != read; })) << "no other pattern";
    ASSERT_TRUE(WaitForStill(panelNow, chosen));
    panelNow().save(QString::fromStdString(pictures / "2-pattern-chosen.png"));

    // Space plays the pattern, Space stops it.
    const std::uintmax_t quietTo = FileSize(sound);
    key("space");
    EXPECT_TRUE(WaitFor([&] { return HasSoundAfter(sound, quietTo); }, kProgramMs)) << "Space plays nothing";
    key("space");
    std::uintmax_t stoppedAt = FileSize(sound);
    EXPECT_TRUE(WaitFor([&] {
        // Silent for a second after the stop (the last notes' tails rung out).
        const std::uintmax_t now = FileSize(sound);
        if (now < stoppedAt + 2 * 2 * 44100) {
            return false;
        }
        const bool quiet = !HasSoundAfter(sound, now - 2 * 2 * 44100);
        stoppedAt = now;
        return quiet;
    }, kProgramMs)) << "Space does not stop it";

    // COPY TONE's chooser closes with Escape. Shift+Tab from the pattern chooser goes round by
    // the bank, SONG, TEMPO, READ SONG and CONNECT to the pads, CHOKE, LEVEL, PAN, WRITE and COPY TONE.
    const std::optional<QPoint> copyTone = ScriptPair(text, "copyTone", "position");
    ASSERT_TRUE(copyTone);
    EXPECT_TRUE(keyUntilFramed("shift+Tab", *copyTone)) << "COPY TONE is not framed";
    key("Return");
    const SFound copy = WaitForWindow(first, "^Copy Tone from Drum Kit$", [](const SFrame&) { return true; });
    EXPECT_TRUE(copy.frame) << "Return on COPY TONE opened nothing";
    if (copy.frame) {
        EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == copy.window; })) << "active: " << ActiveWindow();
        key("Escape");
        EXPECT_TRUE(WaitFor([&] { return FindWindow(first.processId(), "^Copy Tone from Drum Kit$").empty(); }))
            << "Escape leaves the chooser open";
    }
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();

    // The device's files as tools/devicegen/check_medium.py prints them; its status.
    const auto checkMedium = [&](std::string& printed) {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start("/usr/bin/python3", {QString::fromStdString(std::string(ZTE_SOURCE_DIR) +
                                                                "/tools/devicegen/check_medium.py"),
                                          QString::fromStdString(folder / "device/QUORIX/ZT0")});
        check.waitForFinished(kProgramMs);
        printed = check.readAll().toStdString();
        return check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1;
    };
    // How many pads of the song's kits have the attenuation byte (group:tone:attenuation:pan:choke), and the kits'
    // lines.
    const auto padsAttenuatedBy = [](const std::string& printed, int attenuation, std::string& kitLines) {
        int count = 0;
        kitLines.clear();
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t notes = line.find(" notes=");
            if (line.rfind("kit ", 0) != 0 || notes == std::string::npos) {
                continue;
            }
            kitLines += line + "\n";
            std::istringstream pads(line.substr(notes + 7));
            for (std::string pad; std::getline(pads, pad, ',');) {
                int group = 0, tone = 0, att = -1;
                if (std::sscanf(pad.c_str(), "%d:%d:%d", &group, &tone, &att) == 3 && att == attenuation) {
                    ++count;
                }
            }
        }
        return count;
    };

    // LEVEL of the current pad (KICK) from the keyboard: Tab by WRITE and PAN to the field, Return opens it, 40
    // typed and Return. WRITE of the kit, Shift+Tab twice back, and Return in its chooser write it: the song's kit
    // file holds the pad's attenuation byte, 255 - 255 x 40 % = 153.
    std::string printed;
    std::string kitsBefore;
    ASSERT_EQ(checkMedium(printed), 0) << printed;
    const int attenuatedBefore = padsAttenuatedBy(printed, 153, kitsBefore);
    const std::optional<QPoint> level = ScriptPair(text, "level", "position");
    const std::optional<QPoint> levelSize = ScriptPair(text, "level", "size");
    const std::optional<QPoint> writeKit = ScriptPair(text, "writeDrumKit", "position");
    ASSERT_TRUE(level && levelSize && writeKit);
    // The focus is back where the chooser was opened from, or with nobody: Tab until LEVEL is framed.
    ASSERT_TRUE(keyUntilFramed("Tab", *level)) << "Tab does not reach LEVEL";
    const QPoint belowLevel = panel + *level + QPoint(0, levelSize->y());
    const auto underLevel = [&] { return Grab(belowLevel - QPoint(0, 40), QPoint(levelSize->x() * 2, 80)); };
    const QImage noField = underLevel();
    // Where the field opens, below LEVEL: empty again once it has closed.
    const auto fieldPlace = [&] { return Grab(belowLevel + QPoint(0, 4), QPoint(levelSize->x(), 16)); };
    const QImage noFieldBelow = fieldPlace();
    key("Return");
    EXPECT_TRUE(WaitFor([&] { return underLevel() != noField; })) << "Return on LEVEL opens no field";
    key("ctrl+a");
    RunTool("xdotool", {"type", "--delay", "50", "40"});
    panelNow().save(QString::fromStdString(pictures / "3-level-typed.png"));
    key("Return");
    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();
    // The main window is active while the field is still open: Shift+Tab waits until the field has
    // closed and LEVEL has the keys again.
    EXPECT_TRUE(WaitFor([&] { return fieldPlace() == noFieldBelow && framed(*level); })) << "the field stays open";
    EXPECT_TRUE(keyUntilFramed("shift+Tab", *writeKit)) << "WRITE of the kit is not framed";
    key("Return");
    const SFound writeKitChooser = WaitForWindow(first, "^Write Drum Kit$", [](const SFrame&) { return true; });
    ASSERT_TRUE(writeKitChooser.frame) << "Return on WRITE of the kit opened nothing";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == writeKitChooser.window; })) << "active: " << ActiveWindow();
    key("Return");
    std::string kitsAfter;
    int attenuatedAfter = attenuatedBefore;
    // A question (overwriting a kit) is answered with Return too.
    EXPECT_TRUE(WaitFor([&] {
        if (checkMedium(printed) == 0 &&
            ((attenuatedAfter = padsAttenuatedBy(printed, 153, kitsAfter)), kitsAfter != kitsBefore)) {
            return true;
        }
        const std::string active = ActiveWindow();
        if (!active.empty() && active != main.window && active != writeKitChooser.window) {
            RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
        }
        return false;
    }, kProgramMs)) << "no kit written";
    EXPECT_EQ(attenuatedAfter, attenuatedBefore + 1) << kitsAfter;
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == main.window; })) << "active: " << ActiveWindow();

    // Sixteen closed hi-hats in one drag with Ctrl held, along the CLOSED HIHAT row (the tenth of
    // twelve), right of the names and their switches, in cells of 20 by 18 pixels.
    const auto files = PatternFiles(folder / "device");
    const QPoint row = panel + *grid + QPoint(136 + 10, 20 + 9 * 18 + 9);
    const QImage unpainted = panelNow();
    RunTool("xdotool", {"mousemove", QString::number(row.x()), QString::number(row.y()), "keydown", "ctrl",
                        "mousedown", "1"});
    for (int cell = 1; cell < 16; ++cell) {
        RunTool("xdotool", {"mousemove", QString::number(row.x() + cell * 20), QString::number(row.y())});
    }
    RunTool("xdotool", {"mouseup", "1", "keyup", "ctrl"});
    EXPECT_TRUE(WaitFor([&] { return panelNow() != unpainted; })) << "nothing painted";
    panelNow().save(QString::fromStdString(pictures / "4-hi-hats-painted.png"));

    // WRITE of the pattern row: Tab from the focus the click gave the grid goes back by one.
    key("shift+Tab");
    key("Return");
    const SFound write = WaitForWindow(first, "^Write Pattern$", [](const SFrame&) { return true; });
    ASSERT_TRUE(write.frame) << "Return on WRITE opened nothing";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == write.window; })) << "active: " << ActiveWindow();
    key("Return");
    std::map<std::string, SPatternFile> written;
    // A question (overwriting a slot that holds a pattern) is answered with Return too.
    EXPECT_TRUE(WaitFor([&] {
        if ((written = PatternFiles(folder / "device")) != files) {
            return true;
        }
        const std::string active = ActiveWindow();
        if (!active.empty() && active != main.window && active != write.window) {
            RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
        }
        return false;
    })) << "nothing written";
    EXPECT_EQ(checkMedium(printed), 0) << printed;
    // The close asks about the kit: the one being edited is the built-in kit, of which the song got a copy.
    CloseTheEditedAndWaitForTheEnd(main.window);
}

// The stops of the editor's focus order, in order, each where the script puts its control in the main
// panel: a chooser below a panel of its own at that panel's place (the two of a row share it, one
// open at a time: one stop), the pads as the current pad, the first.
static std::vector<std::pair<std::string, QPoint>> FocusStops(const std::string& script) {
    std::vector<std::pair<std::string, QPoint>> stops;
    std::smatch order;
    std::smatch pad;
    if (!std::regex_search(script, order, std::regex("<focusOrder>([^<]*)</focusOrder>")) ||
        !std::regex_search(script, pad, std::regex("<padPosition>(\\d+),(\\d+)</padPosition>"))) {
        return stops;
    }
    std::stringstream names(order[1].str());
    for (std::string name; std::getline(names, name, ',');) {
        name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
                   name.end());
        std::optional<QPoint> at;
        if (name == "pads") {
            at = QPoint(std::stoi(pad[1]), std::stoi(pad[2])) + QPoint(18, 0);  // the pad in its cell
        } else {
            at = ScriptPair(script, name.substr(0, name.find('.')), "position");
        }
        if (!at) {
            ADD_FAILURE() << name << " has no place in the script";
            continue;
        }
        if (stops.empty() || stops.back().second != *at) {
            stops.emplace_back(name, *at);
        }
    }
    return stops;
}

// Tab from the start goes through every control that takes the focus, VOLUME and ZOOM among them,
// each framed in its turn, and from the pads back to CONNECT. The picture of VOLUME framed stays in
// the build folder (app/tests/keys-pictures).
TEST_F(EditorUnderAWindowManager, TabReachesEveryControlThatTakesTheFocusFramed) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> panelSize = ScriptPair(text, "main", "size");
    const std::vector<std::pair<std::string, QPoint>> stops = FocusStops(text);
    ASSERT_TRUE(panelSize);
    ASSERT_GT(stops.size(), 30u) << "the script's focus order";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/keys-pictures");
    SFound main;
    const std::optional<QPoint> panelOrigin = StartForTheKeys(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    for (const auto& [name, at] : stops) {
        PressKey("Tab");
        EXPECT_TRUE(WaitFor([&, at = at] { return FramedAt(panel, at); })) << name << " is not framed";
        if (name == "volume") {
            Grab(panel, *panelSize).save(QString::fromStdString(pictures / "volume-focused.png"));
        }
    }
    PressKey("Tab");
    EXPECT_TRUE(WaitFor([&] { return FramedAt(panel, stops.front().second); })) << "Tab does not go round";
    CloseAndWaitForTheEnd(first, main.window);
}

// A menu closed with Escape gives the keys back to the control that had them, framed, however the
// menu was opened: with Alt+E, with a click on its title, or with Alt alone (which enters the bar, as
// desktops have it) and Down. After each, the window shows what it showed before the menu, and Tab
// (Shift+Tab) moves the frame in the panel instead of moving among the menu titles unseen; at the end
// Space plays the pattern (heard in ALSA's file) instead of opening the Edit menu.
TEST_F(EditorUnderAWindowManager, AMenuClosedWithEscapeGivesTheKeysBackToTheFramedControl) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> readSong = ScriptPair(text, "readSong", "position");
    const std::optional<QPoint> songName = ScriptPair(text, "songName", "position");
    ASSERT_TRUE(readSong && songName);
    const fs::path sound = folder / "sound.raw";
    SFound main;
    const std::optional<QPoint> panelOrigin = StartForTheKeys(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    const std::optional<QRect> inside = InsideOf(main.window);
    ASSERT_TRUE(inside);
    // The Edit title, second in the bar between the window's inside top and the panel.
    const QPoint editTitle(inside->left() + 57, (inside->top() + panel.y()) / 2);
    ASSERT_TRUE(WaitFor([&] { return FileSize(sound) > 0; }, kProgramMs)) << "nothing plays on ALSA";
    PressKey("Tab", 2);
    ASSERT_TRUE(WaitFor([&] { return FramedAt(panel, *readSong); })) << "READ SONG is not framed";
    struct SWay {
        const char* name;
        std::function<void()> open;
        const char* move;    // the key that then moves the frame
        QPoint framed;       // the control framed before the menu opens
        QPoint movedTo;      // the control framed after `move`
    };
    const SWay ways[] = {
        {"Alt+E", [] { PressKey("alt+e"); }, "Tab", *readSong, *songName},
        {"a click on the title",
         [&] {
             Click(editTitle);
             // Off the window, where the pointer highlights no title.
             RunTool("xdotool", {"mousemove", "1020", "760"});
         },
         "shift+Tab", *songName, *readSong},
        {"Alt alone, then Down",
         [] {
             PressKey("alt");
             PressKey("Down");
         },
         "Tab", *readSong, *songName},
    };
    for (const SWay& way : ways) {
        SCOPED_TRACE(way.name);
        QImage closed;
        ASSERT_TRUE(WaitForStill([&] { return Shown(main); }, closed));
        way.open();
        ASSERT_TRUE(WaitFor([&] { return Shown(main) != closed; })) << "no menu opens";
        PressKey("Escape");
        EXPECT_TRUE(WaitFor([&] { return Shown(main) == closed; })) << "the menu or the bar stays highlighted";
        EXPECT_TRUE(FramedAt(panel, way.framed)) << "the frame went";
        PressKey(way.move);
        EXPECT_TRUE(WaitFor([&] { return FramedAt(panel, way.movedTo); })) << way.move << " does not move the frame";
    }
    const std::uintmax_t quietTo = FileSize(sound);
    PressKey("space");
    EXPECT_TRUE(WaitFor([&] { return HasSoundAfter(sound, quietTo); }, kProgramMs)) << "Space plays nothing";
    PressKey("space");
    CloseAndWaitForTheEnd(first, main.window);
}

// GRID's list opens on its checked row, so the keys move from there: from 1/16 Up gives 1/8T and
// Up again 1/8; Return at once keeps what is checked; Down, Down from 1/8 gives 1/16 back, and Up, Up
// from there 1/8. (A list that opened on no row took Up for its last row, 1/64, and Down for its
// first, 1/4.)
TEST_F(EditorUnderAWindowManager, AListOpensOnItsCheckedRow) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> grid = ScriptPair(text, "tickResolution", "position");
    const std::optional<QPoint> gridSize = ScriptPair(text, "tickResolution", "size");
    ASSERT_TRUE(grid && gridSize);
    SFound main;
    const std::optional<QPoint> panelOrigin = StartForTheKeys(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    bool reached = false;
    for (int presses = 0; presses < 40 && !reached; ++presses) {
        PressKey("Tab");
        reached = WaitFor([&] { return FramedAt(panel, *grid); }, 1000);
    }
    ASSERT_TRUE(reached) << "Tab does not reach GRID";
    // The value's text alone: the list's button beside it is drawn pressed and released as the list
    // opens and goes, which a busy machine may show a while apart from the new value.
    const auto field = [&] { return Grab(panel + *grid + QPoint(2, 2), *gridSize - QPoint(22, 4)); };
    const auto screen = [] { return Grab(QPoint(0, 0), QPoint(1024, 768)); };
    // Opens the list with Return (pictured), presses the keys in it, takes the row with Return and waits
    // for the list to go and, when it `changes` it, for GRID to show another value.
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/keys-pictures");
    const QRect belowGrid(panel + *grid + QPoint(0, gridSize->y() + 4), QSize(gridSize->x(), 60));
    int opened = 0;
    const auto choose = [&](const std::vector<const char*>& keys, bool changes) {
        const QImage before = screen();
        const QImage shown = field();
        PressKey("Return");
        EXPECT_TRUE(WaitFor([&] { return screen() != before; })) << "no list";
        QImage list;
        WaitForStill(screen, list);
        list.save(QString::fromStdString(pictures / ("grid-list-" + std::to_string(++opened) + ".png")));
        for (const char* key : keys) {
            PressKey(key);
        }
        PressKey("Return");
        EXPECT_TRUE(WaitFor([&] { return screen().copy(belowGrid) != list.copy(belowGrid); })) << "the list stays";
        if (changes) {
            EXPECT_TRUE(WaitFor([&] { return field() != shown; })) << "GRID stays";
        }
        // Still twice over: the field is drawn again as the list goes and as the value changes.
        QImage still;
        EXPECT_TRUE(WaitForStill(field, still) && WaitForStill(field, still));
        return still;
    };
    QImage sixteenth;
    ASSERT_TRUE(WaitForStill(field, sixteenth));
    const QImage eighthTriplet = choose({"Up"}, true);
    const QImage eighth = choose({"Up"}, true);
    EXPECT_NE(eighth, sixteenth);
    EXPECT_NE(eighthTriplet, eighth);
    choose({}, false);
    EXPECT_TRUE(WaitFor([&] { return field() == eighth; })) << "Return at once changes GRID";
    choose({"Down", "Down"}, true);
    EXPECT_TRUE(WaitFor([&] { return field() == sixteenth; })) << "Down, Down from 1/8";
    choose({"Up", "Up"}, true);
    EXPECT_TRUE(WaitFor([&] { return field() == eighth; })) << "Up, Up from 1/16";
    CloseAndWaitForTheEnd(first, main.window);
}

// T pressed four times half a second apart sets TEMPO to 120.0, however late the editor handles the presses: the
// presses reach it at once, each stamped with its own time, as a busy editor would find them waiting. Four presses
// 400 ms apart first set it to 150.0; TEMPO is then compared with what it shows once 120.0 is typed into it.
TEST_F(EditorUnderAWindowManager, FourTapsHalfASecondApartSetTheTempoTo120) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> field = ScriptPair(text, "tempo", "position");
    const std::optional<QPoint> fieldSize = ScriptPair(text, "tempo", "size");
    ASSERT_TRUE(field && fieldSize) << "the script has no TEMPO";
    SFound main;
    const std::optional<QPoint> panel = StartWithTheSongShown(text, main);
    ASSERT_TRUE(panel) << "no main window";
    const auto tempoNow = [&] { return Grab(*panel + *field, *fieldSize); };
    const auto taps = [&](std::uint32_t first, std::uint32_t apart) {
        std::vector<std::uint32_t> times;
        for (std::uint32_t i = 0; i < 4; ++i) {
            times.push_back(first + i * apart);
        }
        return SendTimedKeys(main.window, "t", times);
    };
    const auto tapped = [&](std::uint32_t first, std::uint32_t apart, const QImage& before, QImage& after) {
        EXPECT_TRUE(Activate(main.window));
        EXPECT_TRUE(taps(first, apart)) << "no key events sent";
        EXPECT_TRUE(WaitFor([&] { return tempoNow() != before; })) << "TEMPO stays";
        EXPECT_TRUE(WaitForStill(tempoNow, after));
    };

    QImage at150;
    tapped(100000, 400, tempoNow(), at150);
    // 120.0 typed: a click on the field opens its edit, which takes the text and Return.
    Click(*panel + *field + QPoint(8, 8));
    QThread::msleep(300);
    RunTool("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
    RunTool("xdotool", {"type", "--clearmodifiers", "120.0"});
    RunTool("xdotool", {"key", "--clearmodifiers", "Return"});
    ASSERT_TRUE(WaitFor([&] { return tempoNow() != at150; })) << "the typed tempo is not taken";
    QImage typed;
    ASSERT_TRUE(WaitForStill(tempoNow, typed));
    QImage again;
    tapped(200000, 400, typed, again);
    EXPECT_EQ(again, at150) << "the taps 400 ms apart do not give 150.0 again";
    QImage at120;
    tapped(300000, 500, again, at120);
    EXPECT_EQ(at120, typed) << "TEMPO does not show 120.0";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/tap-pictures");
    at150.save(QString::fromStdString(pictures / "tempo-150.png"));
    at120.save(QString::fromStdString(pictures / "tempo-120-tapped.png"));
    typed.save(QString::fromStdString(pictures / "tempo-120-typed.png"));
    CloseTheEditedAndWaitForTheEnd(main.window);
}

namespace {

// The left channel of the 16-bit stereo file that ALSA's file sink writes, from byte `from` on.
std::vector<std::int16_t> LeftChannelAfter(const fs::path& path, std::uintmax_t from) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from - from % 4));
    std::vector<std::int16_t> left;
    std::int16_t frame[2] = {};
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        left.push_back(frame[0]);
    }
    return left;
}

// A sound starting in a recording: its first frame and whether its first 10 ms are as high as an accented click
// (2,000 Hz, against the other beats' 1,200 Hz), told by the sign changes in them.
struct SRecordedOnset {
    std::int64_t frame = 0;
    bool high = false;
};

// Where sounds start: a frame reaching `level` after at least 10 ms below it.
std::vector<SRecordedOnset> RecordedOnsets(const std::vector<std::int16_t>& samples, int level) {
    constexpr std::int64_t kQuietFrames = 441;
    constexpr std::int64_t kPitchFrames = 441;
    std::vector<SRecordedOnset> onsets;
    std::int64_t quiet = kQuietFrames;
    const auto count = static_cast<std::int64_t>(samples.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const int value = samples[static_cast<std::size_t>(i)];
        if (std::abs(value) < level) {
            ++quiet;
            continue;
        }
        if (quiet >= kQuietFrames && i + kPitchFrames <= count) {
            int changes = 0;
            for (std::int64_t j = i + 1; j < i + kPitchFrames; ++j) {
                changes += (samples[static_cast<std::size_t>(j)] < 0) != (samples[static_cast<std::size_t>(j - 1)] < 0);
            }
            // 10 ms of 2,000 Hz change sign 40 times, of 1,200 Hz 24 times.
            onsets.push_back({i, changes > 32});
        }
        quiet = 0;
    }
    return onsets;
}

}  // namespace

// A 4-measure pattern at 120 BPM whose measures tell apart in a recording: closed hi-hats on the offbeats of
// measures 1 and 4, one on the second 1/16 of measure 2, none in measure 3. Measures 2-3 selected by a drag along the
// ruler, LOOP (L) and CLICK (K) on, PLAY: the preview (recorded by ALSA's file sink) plays measures 2 and 3 round and
// round, a click on every beat, the higher one on each measure's first beat, each within a millisecond of where the
// ticks put it (counted from a click: the recording starts before the preview), the hi-hat of measure 2 once a pass,
// and nothing of measures 1 and 4. Judged by frames in the file: the test waits (with a ceiling) until the file holds
// four passes. The picture of the loop's range on the ruler stays in the build folder (app/tests/loop-pictures).
TEST_F(EditorUnderAWindowManager, ALoopOfMeasuresTwoAndThreeClicksOnItsBeatsThreeTimesRound) {
    const std::string text = UseTheEditorsScript();
    const std::optional<QPoint> grid = ScriptPair(text, "patternEditor", "position");
    const std::optional<QPoint> gridSize = ScriptPair(text, "patternEditor", "size");
    const std::optional<QPoint> clear = ScriptPair(text, "clearPattern", "position");
    const std::optional<QPoint> length = ScriptPair(text, "length", "position");
    const std::optional<QPoint> tempo = ScriptPair(text, "tempo", "position");
    const std::optional<QPoint> play = ScriptPair(text, "playPattern", "position");
    const std::optional<QPoint> stop = ScriptPair(text, "stopPattern", "position");
    const std::optional<QPoint> write = ScriptPair(text, "writePattern", "position");
    const std::optional<QPoint> buttons = ScriptPair(text, "buttons", "position");
    const std::optional<QPoint> ok = ScriptPair(text, "ok", "position");
    ASSERT_TRUE(grid && gridSize && clear && length && tempo && play && stop && write && buttons && ok)
        << "the script lacks a control";
    const fs::path sound = folder / "sound.raw";
    const fs::path pictures = MadeFolder(fs::path(ZTE_BINARY_DIR) / "app/tests/loop-pictures");

    SFound main;
    const std::optional<QPoint> panelOrigin = StartWithTheSongShown(text, main);
    ASSERT_TRUE(panelOrigin) << "no main window";
    const QPoint panel = *panelOrigin;
    ASSERT_TRUE(WaitFor([&] { return FileSize(sound) > 0; }, kProgramMs)) << "nothing plays on ALSA";
    ASSERT_TRUE(Activate(main.window));
    const std::vector<std::string> before = OutsidePatternLines(folder / "device");
    const QPoint gridAt = panel + *grid;
    const auto gridNow = [&] { return Grab(gridAt, *gridSize); };
    QImage shown;
    ASSERT_TRUE(ClearThePattern(main.window, panel + *clear, gridNow, shown)) << "CLEAR: active " << ActiveWindow();
    // LENGTH 4 and TEMPO 120.0, typed into their fields.
    const auto type = [&](QPoint field, const char* value) {
        Click(panel + field + QPoint(8, 8));
        QThread::msleep(300);
        PressKey("ctrl+a");
        RunTool("xdotool", {"type", "--clearmodifiers", value});
        PressKey("Return");
    };
    type(*length, "4");
    type(*tempo, "120.0");
    ASSERT_TRUE(WaitForStill(gridNow, shown));

    // The hi-hats, with the keys along their row from the first cell (a 1/16 each).
    const std::set<int> hats = {2, 6, 10, 14, 16 + 1, 48 + 2, 48 + 6, 48 + 10, 48 + 14};
    Click(GridCell(gridAt, 0, 0));
    PressKey("Home");
    PressKey("Down", 5);
    for (int cell = 0; cell < 64; ++cell) {
        if (hats.count(cell) != 0) {
            PressKey("Return");
        }
        PressKey("Right");
    }
    PressKey("Home");
    ASSERT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "no hi-hats";
    ASSERT_TRUE(WaitForStill(gridNow, shown));
    Shown(main).save(QString::fromStdString(pictures / "0-hi-hats.png"));

    // Measures 2 and 3 dragged along the ruler (320 pixels a measure at 1/16), then L and K.
    const int rulerY = gridAt.y() + 10;
    const int measure2 = gridAt.x() + 136 + 320 + 40;
    RunTool("xdotool", {"mousemove", QString::number(measure2), QString::number(rulerY), "mousedown", "1"});
    for (int x = measure2; x <= measure2 + 320; x += 40) {
        RunTool("xdotool", {"mousemove", QString::number(x), QString::number(rulerY)});
    }
    RunTool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "no measures selected";
    ASSERT_TRUE(WaitForStill(gridNow, shown));
    PressKey("l");
    ASSERT_TRUE(WaitFor([&] { return gridNow() != shown; })) << "L shows no loop range";
    PressKey("k");
    QImage looped;
    ASSERT_TRUE(WaitForStill([&] { return Shown(main); }, looped));
    looped.save(QString::fromStdString(pictures / "1-loop-range.png"));

    // Played until the file holds four passes from the first sound on, then stopped. A preview's very first click can
    // come late on a busy machine (the stream runs on while the play starts): the three passes after the first are
    // judged whole, and the first one for what does not belong in it.
    constexpr std::int64_t kBeatFrames = 44100 * 60 / 120;
    constexpr std::int64_t kPassFrames = 2 * 4 * kBeatFrames;
    constexpr int kLevel = 300;
    const std::uintmax_t quietTo = FileSize(sound);
    Click(panel + *play + QPoint(8, 8));
    std::vector<SRecordedOnset> onsets;
    const bool recorded = WaitFor(
        [&] {
            onsets = RecordedOnsets(LeftChannelAfter(sound, quietTo), kLevel);
            const std::uintmax_t needed = quietTo + static_cast<std::uintmax_t>(4 * kPassFrames + kBeatFrames) * 4;
            return !onsets.empty() && FileSize(sound) >= needed + static_cast<std::uintmax_t>(onsets.front().frame) * 4;
        },
        kProgramMs);
    Click(panel + *stop + QPoint(8, 8));
    ASSERT_TRUE(recorded) << "the file holds no four passes: " << onsets.size() << " sounds";
    onsets = RecordedOnsets(LeftChannelAfter(sound, quietTo), kLevel);

    // What the ticks say within a pass: a click on each beat (96 ticks, 22,050 frames at 120 BPM), the higher one on
    // each measure's first, and the hi-hat 24 ticks (5,512.5 frames) in.
    struct SExpected {
        double frame;
        const char* what;
    };
    std::vector<SExpected> pass;
    for (int beat = 0; beat < 8; ++beat) {
        pass.push_back({static_cast<double>(beat * kBeatFrames), beat % 4 == 0 ? "first-beat click" : "click"});
        if (beat == 0) {
            pass.push_back({24 * 44100 * 60 / (120.0 * 96), "hi-hat"});
        }
    }
    const std::int64_t start = onsets.front().frame;
    const auto second = std::find_if(onsets.begin(), onsets.end(), [&](const SRecordedOnset& onset) {
        return onset.high && onset.frame >= start + kPassFrames - kBeatFrames;
    });
    ASSERT_NE(second, onsets.end()) << "no second pass";
    const std::int64_t origin = second->frame;
    std::ostringstream heard;
    std::vector<SRecordedOnset> firstPass;
    std::vector<SRecordedOnset> judged;
    for (const SRecordedOnset& onset : onsets) {
        if (onset.frame - origin >= 3 * kPassFrames - kBeatFrames / 2) {
            break;
        }
        heard << " " << onset.frame - origin << (onset.high ? "H" : "");
        (onset.frame < origin ? firstPass : judged).push_back(onset);
    }
    SCOPED_TRACE("heard at (frames from the second pass's first click, H: high):" + heard.str());
    constexpr double kMillisecond = 44.1;
    const auto matches = [&](const SRecordedOnset& onset, const SExpected& place, std::int64_t passStart) {
        const bool click = std::string(place.what) != "hi-hat";
        return std::abs(static_cast<double>(onset.frame - passStart) - place.frame) <= kMillisecond &&
               (!click || onset.high == (std::string(place.what) == "first-beat click"));
    };
    // The first pass, its first sound aside: only what measures 2 and 3 hold, where they hold it.
    for (std::size_t i = 1; i < firstPass.size(); ++i) {
        EXPECT_TRUE(std::any_of(pass.begin(), pass.end(),
                                [&](const SExpected& place) { return matches(firstPass[i], place, origin - kPassFrames); }))
            << "the first pass sounds at " << firstPass[i].frame - origin;
    }
    // Three passes, each within a millisecond of its ticks.
    ASSERT_EQ(judged.size(), 3 * pass.size()) << "more or fewer sounds than measures 2 and 3 three times hold";
    for (std::size_t i = 0; i < judged.size(); ++i) {
        const SExpected& place = pass[i % pass.size()];
        const std::int64_t passStart = origin + static_cast<std::int64_t>(i / pass.size()) * kPassFrames;
        EXPECT_TRUE(matches(judged[i], place, passStart))
            << place.what << " of pass " << i / pass.size() + 2 << " heard at " << judged[i].frame - passStart
            << (judged[i].high ? " (high)" : " (low)") << " where the ticks say " << place.frame;
    }

    // The pattern, written, holds the hi-hats of all four measures: those of measures 1 and 4 were there to be heard.
    ASSERT_TRUE(Activate(main.window));
    ASSERT_TRUE(WritePatternWithTheChooser(panel + *write, *buttons + *ok)) << "no chooser";
    const std::string written = WrittenPatternLine(folder / "device", before);
    ASSERT_FALSE(written.empty()) << "nothing written";
    std::set<long> ticks;
    for (const auto& [tick, note] : WrittenNotes(written)) {
        EXPECT_EQ(note.first, 42) << "only the closed hi-hats";
        ticks.insert(tick);
    }
    std::set<long> entered;
    for (const int cell : hats) {
        entered.insert(24L * cell);
    }
    EXPECT_EQ(ticks, entered) << written;
    first.kill();
    first.waitForFinished(kProgramMs);
}

#include "Editor/domain/control/Domain.h"
#include "Editor/shell/App.h"
#include "Editor/shell/AppDomain.h"
#include "audio/AudioDeviceBase.h"
#include "platform/DisplayPlatform.h"
#include "platform/MessageBox.h"

#include "ZteVersion.h"

#include <QApplication>

#include <clocale>
#include <cstring>
#include <iostream>

namespace {

// For runs that nobody watches: every box goes to standard error, and a question
// is answered as if its window were closed.
class CStandardErrorMessageBox final : public Platform::IMessageBox {
public:
    Platform::EMessageAnswer Show(const std::string& text, Platform::EMessageButtons, Platform::EMessageIcon) override {
        std::cerr << text << std::endl;
        return Platform::EMessageAnswer::Closed;
    }
};

bool HasArgument(int argc, char** argv, const char* wanted) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0) {
            return true;
        }
    }
    return false;
}

const char kUsage[] =
    "Usage: zte-editor [OPTION]...\n"
    "Edits the songs of a ZT-315MX rhythm device connected as a removable disk: its drum\n"
    "patterns, arrangements, drum kits and user tones.\n"
    "\n"
    "  --quit-after-start  start, paint the main window once and quit; the exit status\n"
    "                      tells whether the program and its data are in order\n"
    "  --help              display this help and exit\n"
    "  --version           output version information and exit\n"
    "Qt's own options (such as -platform) are taken as well.\n"
    "\n"
    "Environment:\n"
    "  ZTE_DEVICE_FOLDER   the folder that holds the device's QUORIX folder, for a device\n"
    "                      the editor does not find by itself\n"
    "\n"
    "The manual is in the Help menu; \"man zte-editor\" tells more. To export patterns and\n"
    "arrangements without a window, see \"zte-export --help\".\n";

// --help and --version, before anything needs a display; the first one given counts.
// Nothing after "--" is an option.
const char* InformationAsked(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
            return argv[i];
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* asked = InformationAsked(argc, argv)) {
        std::cout << (std::strcmp(asked, "--help") == 0 ? std::string(kUsage) : ZteVersion::VersionText("zte-editor"));
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    // Saved window positions only take effect on X11: use XWayland where there is one.
    Platform::ChooseQtPlatformForWindowPositions();
    // Without a display Qt would abort after lines about its plugins.
    Platform::WatchForNoDisplay("zte-editor");
    QApplication application(argc, argv);
    Platform::EndDisplayWatch();
    // The application object took the user's locale for everything; numbers stay plain.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromUtf8(ZteVersion::kApplicationTitle));
    // The desktop entry and icon of an installed editor go with its windows.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(ZteVersion::kApplicationId));

    SAppOptions options;
    options.quitAfterStart = HasArgument(argc, argv, "--quit-after-start");
    // Whoever started us for a check or a measurement learns the moment on standard output.
    options.onFirstPaint = [] { std::cout << "painted" << std::endl; };
    CStandardErrorMessageBox standardError;
    if (options.quitAfterStart) {
        Platform::InstallMessageBox(&standardError);
    }
    CAppDomain domain(CDomain::GetInstance());
    int result = 0;
    {
        CApp app(domain, options);
        result = app.Run();
    }
    Platform::InstallMessageBox(nullptr);
    // Settings, preferences and window places are written by now.
    std::cout.flush();
    std::cerr.flush();
    SL::EndProcessIfAudioHeld(result);
    return result;
}

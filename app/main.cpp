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

}  // namespace

int main(int argc, char** argv) {
    // Saved window positions only take effect on X11: use XWayland where there is one.
    Platform::ChooseQtPlatformForWindowPositions();
    QApplication application(argc, argv);
    // The application object took the user's locale for everything; numbers stay plain.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromUtf8(ZteVersion::kApplicationTitle));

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

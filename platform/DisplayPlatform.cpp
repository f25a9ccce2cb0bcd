/*
 * Picks the Qt platform before start-up and turns a failed display start into one readable line.
 * WatchForNoDisplay swaps in HoldOrEnd, which queues messages or ends the process on a fatal one.
 * EndDisplayWatch puts the earlier handler back and replays the queue in order. The two calls
 * share the file's globals and belong in a pair around the creation of the application object.
 */
#include "platform/DisplayPlatform.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

const char* ChooseQtPlatform(const char* waylandDisplay, const char* sessionType, const char* display,
                             const char* qpaPlatform) {
    // Only null counts as unset here; an empty variable counts as set.
    const bool wayland = waylandDisplay || (sessionType && std::strcmp(sessionType, "wayland") == 0);
    // For example, "wayland-0", null, ":0", null gives "xcb"; a null display or any fourth
    // argument gives null.
    return wayland && display && !qpaPlatform ? "xcb" : nullptr;
}

void ChooseQtPlatformForWindowPositions() {
    if (const char* platform = ChooseQtPlatform(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"),
                                                std::getenv("DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
        ::setenv("QT_QPA_PLATFORM", platform, 1);
    }
}

std::string NoDisplayLine(const std::string& program, const char* display) {
    // Unlike above, an empty DISPLAY is reported as not set.
    const std::string why = display && *display ? "none could be opened at DISPLAY=" + std::string(display)
                                                : std::string("DISPLAY is not set");
    return program + ": needs a display (X11 or XWayland): " + why;
}

namespace {

struct SHeldMessage {
    QtMsgType type;
    // The context's texts are the program's own constants.
    const char* file;
    int line;
    const char* function;
    const char* category;
    // The text is held by value because the handler's reference is good only during the call.
    QString text;
};

std::string g_watchedProgram;
QtMessageHandler g_previousHandler = nullptr;
std::vector<SHeldMessage> g_heldMessages;

void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt would abort next, after its own lines about plugins: one line says what is missing.
        const std::string line = NoDisplayLine(g_watchedProgram, std::getenv("DISPLAY")) + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Leaves at once with status 1, without running static destructors or exit handlers; hence
        // the explicit flush before it.
        std::_Exit(1);
    }
    g_heldMessages.push_back({type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

void WatchForNoDisplay(const char* program) {
    g_watchedProgram = program;
    g_heldMessages.clear();
    g_previousHandler = qInstallMessageHandler(HoldOrEnd);
}

void EndDisplayWatch() {
    // The earlier handler must be back before the replay, or messages logged meanwhile would be
    // queued again.
    qInstallMessageHandler(g_previousHandler);
    std::vector<SHeldMessage> held = std::move(g_heldMessages);
    g_heldMessages.clear();
    for (const SHeldMessage& message : held) {
        const QMessageLogContext context(message.file, message.line, message.function, message.category);
        if (g_previousHandler) {
            g_previousHandler(message.type, context, message.text);
        } else {
            qt_message_output(message.type, context, message.text);
        }
    }
}

}  // namespace Platform

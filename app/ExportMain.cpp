// zte-export: patterns and arrangements to files, from the command line,
// without a window or a display. Each verb is one kind of file.

#include "Editor/domain/transfer/ExportCommand.h"
#include "Editor/domain/transfer/ExportVerbs.h"
#include "foundation/gt/FileSystem.h"
#include "platform/FileSystem.h"

#include "ZteVersion.h"

#include <chrono>
#include <clocale>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// The first Ctrl+C (or TERM, or HUP) asks the export to stop; a second one ends the
// program at once, by the signal's own default, after removing the temporary a file
// system without unnamed files has beside the target.
void OnInterrupt(int signal)
{
    if (g_interrupted == 0) {
        g_interrupted = 1;
        return;
    }
    Platform::RemoveNamedTemporaries();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    // The drum sounds lie where the editor's do: in its script folder, among the program's data.
    const std::vector<std::unique_ptr<IExportVerb>> made =
        MakeExportVerbs(GT::GetDataDirectory() + "/Script/ZTE/zt315wavE.dat");
    std::vector<const IExportVerb*> verbs;
    for (const std::unique_ptr<IExportVerb>& verb : made)
        verbs.push_back(verb.get());
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    CExportCommandSettings settings;
    // A person watching a terminal sees a long render move; a script's log gets nothing of it.
    if (::isatty(STDERR_FILENO))
        settings.progressAfter = std::chrono::milliseconds(500);
    // Ctrl+C (or a TERM) gives up the file being written, which then leaves no temporary behind.
    struct sigaction action{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    settings.interrupted = &g_interrupted;
    settings.version = ZteVersion::VersionText("zte-export");
    return RunExportCommand("zte-export", arguments, verbs, std::cout, std::cerr, settings);
}

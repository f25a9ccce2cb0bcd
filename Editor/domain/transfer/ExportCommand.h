#pragma once

// The export command line, without a window and without a display:
//
//     zte-export VERB pattern N|preset:N|all TARGET [options]
//     zte-export VERB arrangement N|preset:N|all TARGET [options]
//
// The verbs (midi, ...) are handed in; the command finds the device, the song
// and the items, names the files and writes each whole or not at all.

#include "Editor/domain/transfer/ExportFiles.h"

#include <chrono>
#include <csignal>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The exit statuses.
inline constexpr int kExportDone = 0;
inline constexpr int kExportFailed = 1; // one line on the error stream says why
inline constexpr int kExportUsage = 2;  // the usage follows on the error stream

// The usage text of the command with these verbs.
std::string ExportUsage(const std::string& program, const std::vector<const IExportVerb*>& verbs);

// How the command talks to the person who runs it.
struct CExportCommandSettings {
    // A file that takes longer than this to write shows how far it is on the
    // error stream ("\rsong.wav: 45%"), a line erased once the file is done;
    // none when not given (the program gives it when that stream is a terminal).
    std::optional<std::chrono::milliseconds> progressAfter;
    // Set, by a signal handler, when the person interrupts the command: the
    // file being written is given up and leaves nothing behind, and no other
    // file is begun.
    const volatile std::sig_atomic_t* interrupted = nullptr;
    // What --version prints: the program's name, its package's in parentheses and the
    // version, as GNU's conventions have it (the program gives it).
    std::string version;
};

// Runs the command with its arguments (the program's name left out). Each
// file written is named on `out`.
int RunExportCommand(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<const IExportVerb*>& verbs, std::ostream& out, std::ostream& err,
                     const CExportCommandSettings& settings = {});

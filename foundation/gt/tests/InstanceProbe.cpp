// Another copy of the program as far as the single-instance guard sees it.
// "probe second <name> [<answer wait in ms>]": takes the guard; exits 0 when another
// instance holds it and took the request, 5 when it holds it and did not answer, 3 when the
// probe was first, 4 with the reason on standard error when the guard could not be taken.
// "probe hold <name>": takes the guard as the program's first instance does, says "first"
// (and on standard error why later ones cannot reach it, if so), and serves requests until
// it is killed; exits 3 with the reason on standard error when it was not first.
#include "foundation/gt/InstanceManager.h"
#include "platform/InstanceGuard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        return 2;
    }
    const std::string mode = argv[1];
    const std::chrono::milliseconds answerWait =
        argc == 4 ? std::chrono::milliseconds(std::strtol(argv[3], nullptr, 10)) : Platform::kAnswerWait;
    if (mode == "hold") {
        Platform::SUserGuard taken = GT::AcquireProgramInstanceGuard(argv[2], answerWait);
        if (taken.result != Platform::CInstanceGuard::EResult::First) {
            std::fprintf(stderr, "%s\n", taken.problem.c_str());
            return 3;
        }
        if (!taken.problem.empty()) {
            std::fprintf(stderr, "%s\n", taken.problem.c_str());
        }
        std::printf("first\n");
        std::fflush(stdout);
        for (;;) {
            taken.guard->ServeRequests(1000);
        }
    }
    try {
        GT::CInstanceManager guard(argv[2], answerWait);
        if (guard.IsFirstInstance()) {
            return 3;
        }
        return guard.HasFirstAnswered() ? 0 : 5;
    } catch (const GT::CInstanceManager::CError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 4;
    }
}

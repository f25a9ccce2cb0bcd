// Another copy of the program as far as the single-instance guard sees it.
// "probe second <name>": takes the guard; exits 0 when another instance holds it and took
// the request, 5 when it holds it and did not answer, 3 when the probe was first, 4 with
// the reason on standard error when the guard could not be taken.
// "probe hold <name>": takes the guard as the program's first instance would, says
// "first" (and on standard error why later ones cannot reach it, if so), and serves
// requests until it is killed.
#include "foundation/gt/InstanceManager.h"
#include "platform/InstanceGuard.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "hold") {
        Platform::SUserGuard taken = Platform::AcquireUserInstanceGuard(
            std::string("InstanceManager") + argv[2], Platform::LockHomeFromEnvironment(),
            Platform::LockHostName().host, ::geteuid(), Platform::SocketFoldersFromEnvironment());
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
        GT::CInstanceManager guard(argv[2]);
        if (guard.IsFirstInstance()) {
            return 3;
        }
        return guard.HasFirstAnswered() ? 0 : 5;
    } catch (const GT::CInstanceManager::CError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 4;
    }
}

// A second copy of the program as far as the single-instance guard sees it.
// "probe second <name>": takes the guard and exits 0 when another instance holds it.
// "probe hold <name>": takes the guard, says "first" and waits to be killed.
#include "foundation/gt/InstanceManager.h"

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::string mode = argv[1];
    try {
        GT::CInstanceManager guard(argv[2]);
        if (!guard.IsFirstInstance()) {
            return 0;
        }
        if (mode == "hold") {
            [[maybe_unused]] const ssize_t written = ::write(1, "first\n", 6);
            std::this_thread::sleep_for(std::chrono::seconds(60));
        }
        return 3;
    } catch (const GT::CInstanceManager::CError&) {
        return 4;
    }
}

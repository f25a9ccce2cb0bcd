#pragma once

#include "platform/UDisks.h"

#include <string>
#include <vector>

namespace Platform {

// A disk manager that answers from a list and records every call in order
// ("unmount <object>", "poweroff <object>").
class CFakeUDisks final : public IUDisks {
public:
    std::vector<CUDisksBlock> blocks;
    std::vector<std::string> calls;
    bool listFails = false;
    std::string failingCall;  // a call that answers false, e.g. "unmount /org/.../sdb1"

    bool ListBlocks(std::vector<CUDisksBlock>& out) override {
        calls.push_back("list");
        if (listFails) {
            return false;
        }
        out = blocks;
        return true;
    }
    bool Unmount(const std::string& block) override { return Record("unmount " + block); }
    bool PowerOff(const std::string& drive) override { return Record("poweroff " + drive); }

private:
    bool Record(const std::string& call) {
        calls.push_back(call);
        return call != failingCall;
    }
};

}  // namespace Platform

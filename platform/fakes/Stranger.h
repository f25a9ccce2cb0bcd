#pragma once

#include "platform/fakes/ForkedChild.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace Platform {

// Another user, for names a test gives away: no account needs to exist for it.
inline uid_t StrangerUid() { return ::geteuid() + 4242; }

// In a forked child of the test program test: becomes the stranger, user and group, as a start
// of another user runs, and still ends with the test program (a change of user undoes
// EndWithTheStarter). False when this user may not change users: only root may.
inline bool BecomeStranger(pid_t test) {
    const uid_t stranger = StrangerUid();
    if (::setresgid(stranger, stranger, stranger) != 0 || ::setresuid(stranger, stranger, stranger) != 0) {
        return false;
    }
    EndWithTheStarter(test);
    return true;
}

// Gives the name itself (a link, not what it names) to the stranger. Only root may: a
// test without that right says which rows it could not run (CRowsNotRun).
inline bool GiveAway(const std::string& path) {
    return ::lchown(path.c_str(), StrangerUid(), static_cast<gid_t>(-1)) == 0;
}

// The rows of a table that this user cannot run, for the skip that ends the test:
//     if (notRun.Any()) GTEST_SKIP() << notRun.Text();
// A skip after a failure still fails the test, so the rows that ran still count.
class CRowsNotRun {
public:
    void Add(const std::string& row) { m_rows.push_back(row); }
    bool Any() const { return !m_rows.empty(); }
    std::string Text() const {
        std::string text = "not run, as only root may give a name to another user:";
        for (const std::string& row : m_rows) {
            text += " " + row + ";";
        }
        return text;
    }

private:
    std::vector<std::string> m_rows;
};

// Runs each row of a table (each with a name and onlyRoot) that this user can run. A row that
// only root can run (it gives a name to another user) is left out for another user, and the
// test then ends skipped, naming those rows; folder is where a name is made to find that out.
template <class Case>
void EachRow(const std::vector<Case>& cases, const std::string& folder,
             const std::function<void(const Case&, std::size_t row)>& run) {
    const std::string probe = folder + "/given-away";
    std::ofstream(probe) << "";
    const bool root = GiveAway(probe);
    ::unlink(probe.c_str());
    CRowsNotRun notRun;
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        if (c.onlyRoot && !root) {
            notRun.Add(c.name);
            continue;
        }
        run(c, row);
    }
    if (notRun.Any()) {
        GTEST_SKIP() << notRun.Text();
    }
}

// Gives up root's rights over files this process does not own and over modes
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), as a user's start runs; false when it
// could not.
inline bool GiveUpRootsRights() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[2]{};
    if (::syscall(SYS_capget, &header, rights) != 0) {
        return false;
    }
    for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        rights[right / 32].effective &= ~(1u << (right % 32));
        rights[right / 32].permitted &= ~(1u << (right % 32));
    }
    return ::syscall(SYS_capset, &header, rights) == 0;
}

// Runs body in a forked child that has given up root's rights (GiveUpRootsRights): run by
// root, as CI runs, the test meets the modes a user meets. Whatever fails in the child, on any
// thread, fails the test behind "without root's rights: ", and so do an exception that leaves
// the body there and a child that ends before its body. Names may still be given away there
// (CRowsNotRun stays as it is). The body is a whole test, or a part of one, whose steps that
// could hang have ceilings of their own: the child's is kChildBodyCeiling.
inline void WithoutRootsRights(const std::function<void()>& body) {
    const SChildRun run = RunInForkedChild(
        [&] {
            if (!GiveUpRootsRights()) {
                ADD_FAILURE() << "the child could not give up root's rights";
                return;
            }
            body();
        },
        "the test's run without root's rights", kChildBodyCeiling);
    ReportChildRun(run, "without root's rights: ");
}

// Runs body in this process, and then once more without root's rights (WithoutRootsRights).
inline void WithAndWithoutRootsRights(const std::function<void()>& body) {
    body();
    WithoutRootsRights(body);
}

}  // namespace Platform

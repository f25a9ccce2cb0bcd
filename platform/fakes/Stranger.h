#pragma once

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

// Another user, for names a test gives away: no account needs to exist for it.
inline uid_t StrangerUid() { return ::geteuid() + 4242; }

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

}  // namespace Platform

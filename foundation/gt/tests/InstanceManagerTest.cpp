#include "foundation/gt/InstanceManager.h"
#include "platform/InstanceGuard.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A child process with its output and error streams read back through pipes.
class CProbe {
public:
    CProbe(const std::string& mode, const std::string& name) {
        int out[2];
        int err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::string program = ZTE_INSTANCE_PROBE;
        char* argv[] = {program.data(), const_cast<char*>(mode.c_str()), const_cast<char*>(name.c_str()), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~CProbe() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        ::close(m_out);
        ::close(m_err);
    }

    std::string ReadLine() const {
        std::string line;
        char c = 0;
        while (::read(m_out, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    std::string ReadAll(int fd) const {
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof(buffer))) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    // The exit code, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        const pid_t pid = std::exchange(m_pid, -1);
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() const { ::kill(m_pid, SIGKILL); }
    int Out() const { return m_out; }
    int Err() const { return m_err; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

class InstanceManager : public ::testing::Test {
protected:
    void SetUp() override { m_environment.Set("XDG_RUNTIME_DIR", m_folder.Path()); }

    Platform::CEnvironmentVariablesScope m_environment;
    Platform::CTempFolder m_folder{"/tmp", "zte-instance"};  // socket paths must stay short
};

TEST_F(InstanceManager, ASecondProcessEndsSilentlyAndTheFirstIsAskedToActivate) {
    Platform::CInstanceGuard first(m_folder.Path(), "InstanceManagerTwoProcesses", ::geteuid());
    ASSERT_EQ(first.Acquire(), Platform::CInstanceGuard::EResult::First);
    int activations = 0;
    first.SetActivateHandler([&] { ++activations; });

    CProbe second("second", "TwoProcesses");
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(second.ReadAll(second.Out()), "");
    EXPECT_EQ(second.ReadAll(second.Err()), "");
    EXPECT_EQ(first.ServeRequests(5000), 1);
    EXPECT_EQ(activations, 1);
}

TEST_F(InstanceManager, TheLockGoesWithAFirstInstanceThatDies) {
    CProbe holder("hold", "Crashing");
    ASSERT_EQ(holder.ReadLine(), "first");
    {
        GT::CInstanceManager later("Crashing");
        EXPECT_FALSE(later.IsFirstInstance());
    }
    holder.Kill();
    holder.Wait();
    GT::CInstanceManager next("Crashing");
    EXPECT_TRUE(next.IsFirstInstance());
}

TEST_F(InstanceManager, WithinOneProcessTheFirstGuardWinsAndALockThatCannotBeMadeThrows) {
    {
        GT::CInstanceManager first("SameProcess");
        EXPECT_TRUE(first.IsFirstInstance());
        GT::SetMainWindowActivator([] {});
    }
    GT::CInstanceManager second("SameProcess");
    EXPECT_FALSE(second.IsFirstInstance());
    GT::SetMainWindowActivator(nullptr);

    // No folder at all can hold the lock: the error names each one and why.
    std::filesystem::create_directory(m_folder / "InstanceManagerUnusable.lock");
    m_environment.Set("TMPDIR", m_folder.Write("tmp-file", ""));
    m_environment.Set("XDG_CACHE_HOME", m_folder.Write("cache-file", ""));
    std::string error;
    try {
        GT::CInstanceManager unusable("Unusable");
    } catch (const GT::CInstanceManager::CError& thrown) {
        error = thrown.what();
    }
    EXPECT_EQ(error, "XDG_RUNTIME_DIR (" + m_folder.Path() + "): the lock file cannot be opened (Is a directory)\n" +
                         m_folder / "tmp-file/zte-runtime-" + std::to_string(::geteuid()) +
                         ": cannot be made (Not a directory)\n" + m_folder / "cache-file/zte-runtime" +
                         ": cannot be made (Not a directory)");
}

// A runtime folder that is not the user's private one (stale after su or sudo -E, missing in a
// container; below /tmp, anything another user put under its name) does not stop a start:
// both copies fall back to the same private folder, where the second finds the first, and
// each says why on standard error.
TEST_F(InstanceManager, AnUnusableRuntimeFolderStillGuardsTheStart) {
    const std::string uid = std::to_string(::geteuid());
    const auto giveAway = [](const std::string& path) {
        return ::lchown(path.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) == 0;
    };
    std::filesystem::create_directory(m_folder / "open");
    ::chmod((m_folder / "open").c_str(), 0755);
    std::filesystem::create_directory(m_folder / "own");
    std::filesystem::create_directory_symlink(m_folder / "own", m_folder / "link");
    struct SCase {
        std::string xdg;      // empty: unset
        std::string planted;  // what stands at "<TMPDIR>/zte-runtime-<uid>": "", "folder", "file", "link"
        std::string why;      // what is said of the folder passed over
        bool toCache;         // the lock goes to the cache folder, not below TMPDIR
    };
    std::vector<SCase> cases = {
        {m_folder / "missing", "", "XDG_RUNTIME_DIR (" + m_folder / "missing" + "): not found", false},
        {m_folder.Write("file", "not a folder"), "", "XDG_RUNTIME_DIR (" + m_folder / "file" + "): not a folder", false},
        {m_folder / "open", "", "XDG_RUNTIME_DIR (" + m_folder / "open" + "): open to group or others (mode 0755)", false},
        {m_folder / "link", "", "XDG_RUNTIME_DIR (" + m_folder / "link" + "): a link", false},
        {"", "link", ": a link", true},
    };
    // Another user's names can be made only where the test may give them away (as root).
    std::filesystem::create_directory(m_folder / "stranger");
    if (giveAway(m_folder / "stranger")) {
        cases.push_back({m_folder / "stranger", "", "XDG_RUNTIME_DIR (" + m_folder / "stranger" + "): owned by another user", false});
        cases.push_back({"", "folder", ": owned by another user", true});
        cases.push_back({"", "file", ": not a folder", true});
    }
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const SCase& c = cases[row];
        SCOPED_TRACE(c.xdg + " " + c.planted);
        const std::string tmp = m_folder / ("tmp-" + std::to_string(row));
        const std::string home = m_folder / ("home-" + std::to_string(row));
        std::filesystem::create_directory(tmp);
        const std::string planted = tmp + "/zte-runtime-" + uid;
        if (c.planted == "folder") {
            std::filesystem::create_directory(planted);
        } else if (c.planted == "file") {
            m_folder.Write("tmp-" + std::to_string(row) + "/zte-runtime-" + uid, "");
        } else if (c.planted == "link") {
            std::filesystem::create_directory_symlink(m_folder / "own", planted);
        }
        if (!c.planted.empty()) {
            giveAway(planted);
        }
        if (c.xdg.empty()) {
            m_environment.Unset("XDG_RUNTIME_DIR");
        } else {
            m_environment.Set("XDG_RUNTIME_DIR", c.xdg);
        }
        m_environment.Set("TMPDIR", tmp);
        m_environment.Set("HOME", home);
        m_environment.Unset("XDG_CACHE_HOME");
        const std::string why = c.toCache ? "XDG_RUNTIME_DIR: not set; " + planted + c.why : c.why;
        const std::string folder = c.toCache ? home + "/.cache/zte-runtime" : planted;
        const std::string said = why + "; using " + folder + " instead.\n";

        CProbe holder("hold", "Fallback");
        ASSERT_EQ(holder.ReadLine(), "first");
        CProbe second("second", "Fallback");
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_EQ(second.ReadAll(second.Err()), said);
        EXPECT_TRUE(std::filesystem::exists(folder + "/InstanceManagerFallback.lock"));
        holder.Kill();
        holder.Wait();
        EXPECT_EQ(holder.ReadAll(holder.Err()), said);
    }
}

}  // namespace

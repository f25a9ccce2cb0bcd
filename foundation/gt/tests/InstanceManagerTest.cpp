#include "foundation/gt/InstanceManager.h"
#include "platform/InstanceGuard.h"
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
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadOld = old != nullptr;
        m_old = old ? old : "";
        ::setenv("XDG_RUNTIME_DIR", m_folder.Path().c_str(), 1);
    }
    void TearDown() override {
        if (m_hadOld) {
            ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

    Platform::CTempFolder m_folder{"/tmp", "zte-instance"};  // socket paths must stay short
    bool m_hadOld = false;
    std::string m_old;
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

    std::filesystem::create_directory(m_folder / "InstanceManagerUnusable.lock");
    EXPECT_THROW(GT::CInstanceManager("Unusable"), GT::CInstanceManager::CError);
}

// A runtime folder that is not the user's private one (stale after su or sudo -E, missing in a
// container) does not stop a start: both copies fall back to the same private folder, where the
// second finds the first, and each says why on standard error.
TEST_F(InstanceManager, AnUnusableRuntimeFolderStillGuardsTheStart) {
    std::filesystem::create_directory(m_folder / "open");
    ::chmod((m_folder / "open").c_str(), 0755);
    std::filesystem::create_directory(m_folder / "own");
    std::filesystem::create_directory_symlink(m_folder / "own", m_folder / "link");
    std::vector<std::string> xdgFolders = {m_folder / "missing", m_folder.Write("file", "not a folder"),
                                           m_folder / "open", m_folder / "link"};
    // Another user's folder can be made only where the test may give a folder away (as root).
    std::filesystem::create_directory(m_folder / "stranger");
    if (::chown((m_folder / "stranger").c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) == 0) {
        xdgFolders.push_back(m_folder / "stranger");
    }
    for (std::size_t row = 0; row < xdgFolders.size(); ++row) {
        const std::string& xdg = xdgFolders[row];
        SCOPED_TRACE(xdg);
        ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
        // The fallback folder is shared with every other run on this machine.
        const std::string name = "Fallback" + std::to_string(::getpid()) + "-" + std::to_string(row);
        CProbe holder("hold", name);
        ASSERT_EQ(holder.ReadLine(), "first");
        CProbe second("second", name);
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_NE(second.ReadAll(second.Err()).find("XDG_RUNTIME_DIR (" + xdg + ")"), std::string::npos);
        holder.Kill();
        holder.Wait();
        EXPECT_NE(holder.ReadAll(holder.Err()).find("XDG_RUNTIME_DIR (" + xdg + ")"), std::string::npos);
        const std::string fallback = "/tmp/zte-runtime-" + std::to_string(::geteuid()) + "/InstanceManager" + name;
        std::filesystem::remove(fallback + ".lock");
        std::filesystem::remove(fallback + ".socket");
    }
}

}  // namespace

#include "foundation/gt/InstanceManager.h"
#include "platform/InstanceGuard.h"
#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/ForkedChild.h"
#include "platform/fakes/GuardPeers.h"
#include "platform/fakes/HangCeiling.h"
#include "platform/fakes/Stranger.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <chrono>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Platform::kShortWait;

// A child process with its output and error streams read back through pipes.
class CProbe {
public:
    // A later start waits answerWait (0: as long as the program does) for its first.
    CProbe(const std::string& mode, const std::string& name, std::chrono::milliseconds answerWait = {}) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        std::string program = ZTE_INSTANCE_PROBE;
        std::string wait = std::to_string(answerWait.count());
        char* argv[] = {program.data(), const_cast<char*>(mode.c_str()), const_cast<char*>(name.c_str()),
                        answerWait.count() > 0 ? wait.data() : nullptr, nullptr};
        const pid_t test = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // However the test program ends, the probe ends with it (a held or stopped one too).
            Platform::EndWithTheStarter(test);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execve(program.c_str(), argv, environ);
            ::_exit(127);
        }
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
        const Platform::CHangCeiling ceiling("reading the probe's line", Platform::kStepCeiling);
        std::string line;
        char c = 0;
        while (::read(m_out, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    std::string ReadAll(int fd) const {
        const Platform::CHangCeiling ceiling("reading what the probe wrote", Platform::kStepCeiling);
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof(buffer))) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    // The exit code, or -1 when it did not exit normally.
    int Wait() {
        const Platform::CHangCeiling ceiling("waiting for the probe to end", Platform::kStepCeiling);
        int status = 0;
        const pid_t pid = std::exchange(m_pid, -1);
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) {
            return -1;
        }
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }
    // Whether it has ended; its exit code is then Status().
    bool Ended() {
        int status = 0;
        if (m_pid <= 0) {
            return true;
        }
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
            return false;
        }
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    int Status() const { return m_status; }
    void Kill() const { ::kill(m_pid, SIGKILL); }
    void Signal(int signal) const { ::kill(m_pid, signal); }
    int Out() const { return m_out; }
    int Err() const { return m_err; }

private:
    pid_t m_pid = -1;
    int m_status = -1;
    int m_out = -1;
    int m_err = -1;
};

class InstanceManager : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_home);
        m_environment.Set("HOME", m_home);
        m_environment.Unset("XDG_CACHE_HOME");
        m_environment.Set("XDG_RUNTIME_DIR", m_run);
        ::mkdir(m_run.c_str(), 0700);
    }
    // Where the guard of this user and machine lives.
    std::string LockFolder() const { return Platform::LockFolderBelow(m_home, Platform::LockHostName().host); }
    // That folder, made as the guard makes it, whatever the umask.
    std::string MadeLockFolder() const {
        for (const std::string& folder : {m_home + "/.cache", LockFolder()}) {
            ::mkdir(folder.c_str(), 0700);
            ::chmod(folder.c_str(), 0700);
        }
        return LockFolder();
    }

    Platform::CEnvironmentVariablesScope m_environment;
    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "instance"};
    std::string m_home = m_folder / "home";
    std::string m_run = m_folder / "run";
};

TEST_F(InstanceManager, ASecondProcessEndsSilentlyAndTheFirstIsAskedToActivate) {
    Platform::SUserGuard first = Platform::AcquireUserInstanceGuard(
        "InstanceManagerTwoProcesses", {m_home, ""}, Platform::LockHostName().host, ::geteuid());
    ASSERT_TRUE(first.guard) << first.problem;
    ASSERT_EQ(first.result, Platform::CInstanceGuard::EResult::First);
    int activations = 0;
    first.guard->SetActivateHandler([&] { ++activations; });

    CProbe second("second", "TwoProcesses");
    {
        const Platform::CHangCeiling ceiling("serving the second process", Platform::kStepCeiling);
        while (!second.Ended()) {
            first.guard->ServeRequests(10);
        }
    }
    EXPECT_EQ(second.Status(), 0);
    EXPECT_EQ(second.ReadAll(second.Out()), "");
    EXPECT_EQ(second.ReadAll(second.Err()), "");
    EXPECT_EQ(activations, 1);
}

TEST_F(InstanceManager, TheLockGoesWithAFirstInstanceThatDies) {
    CProbe holder("hold", "Crashing");
    ASSERT_EQ(holder.ReadLine(), "first");
    {
        const Platform::CHangCeiling ceiling("a later start of a first that serves", Platform::kStepCeiling);
        GT::CInstanceManager later("Crashing");
        EXPECT_FALSE(later.IsFirstInstance());
        EXPECT_TRUE(later.HasFirstAnswered());
    }
    holder.Kill();
    holder.Wait();
    GT::CInstanceManager next("Crashing");
    EXPECT_TRUE(next.IsFirstInstance());
    EXPECT_EQ(next.GetListenProblem(), "");
}

// No event loop serves the first guard of this process: a later one is not first, and learns
// that the first did not answer.
TEST_F(InstanceManager, WithinOneProcessTheFirstGuardWins) {
    {
        GT::CInstanceManager first("SameProcess");
        EXPECT_TRUE(first.IsFirstInstance());
        GT::SetMainWindowActivator([] {});
    }
    const Platform::CHangCeiling ceiling("a later guard of this process", Platform::kStepCeiling);
    GT::CInstanceManager second("SameProcess", kShortWait);
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_FALSE(second.HasFirstAnswered());
    GT::SetMainWindowActivator(nullptr);
}

// The manager waits the time it is given: an answer that comes once that time is over is not
// taken.
TEST_F(InstanceManager, ALaterStartWaitsTheTimeItIsGiven) {
    const Platform::CHeldLock held(MadeLockFolder(), "InstanceManagerLate");
    ASSERT_TRUE(held.Held());
    // Twice the wait after it read the request, the start's wait is over.
    const Platform::CCountingListener late(LockFolder(), "InstanceManagerLate.socket", 2 * kShortWait);
    ASSERT_TRUE(late.Serving());
    const Platform::CHangCeiling ceiling("a later start of a first that answers late", Platform::kStepCeiling);
    GT::CInstanceManager later("Late", kShortWait);
    EXPECT_FALSE(later.IsFirstInstance());
    EXPECT_FALSE(later.HasFirstAnswered());
}

// A first that holds the lock and is stopped: each of many later starts at once ends within
// its wait, as a start whose first did not answer.
TEST_F(InstanceManager, EachLaterStartOfAStoppedFirstEndsInTimeUnanswered) {
    CProbe holder("hold", "Stopped");
    ASSERT_EQ(holder.ReadLine(), "first");
    holder.Signal(SIGSTOP);
    std::vector<std::unique_ptr<CProbe>> later;
    for (int start = 0; start < 12; ++start) {
        later.push_back(std::make_unique<CProbe>("second", "Stopped", kShortWait));
    }
    for (const auto& probe : later) {
        EXPECT_EQ(probe->Wait(), 5);
        EXPECT_EQ(probe->ReadAll(probe->Err()), "");
    }
    holder.Signal(SIGCONT);
}

// Where the lock folder takes no socket, the first listens in a folder of its own below the
// runtime folder, and a later start of another process reaches it there.
TEST_F(InstanceManager, ALaterStartReachesAFirstThatListensElsewhere) {
    std::filesystem::create_directory(MadeLockFolder() + "/InstanceManagerAside.socket");
    CProbe holder("hold", "Aside");
    ASSERT_EQ(holder.ReadLine(), "first");
    const std::string recorded = std::filesystem::read_symlink(LockFolder() + "/InstanceManagerAside.socket-folder");
    EXPECT_EQ(std::filesystem::path(recorded).parent_path().string(), m_run);
    CProbe second("second", "Aside");
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(second.ReadAll(second.Err()), "");
    holder.Kill();
    holder.Wait();
    EXPECT_EQ(holder.ReadAll(holder.Err()), "");
}

// A guard that cannot be taken throws, and its text says where and why: the start then
// ends rather than run unguarded.
TEST_F(InstanceManager, AGuardThatCannotBeTakenThrowsWithItsReason) {
    struct SCase {
        const char* name;
        std::function<void()> prepare;
        std::string error;  // "<home>" and "<folder>" stand for the test's home and lock folder
        bool onlyRoot = false;
    };
    const std::string home = m_home;
    const std::vector<SCase> cases = {
        {"HOME unset", [&] { m_environment.Unset("HOME"); },
         "HOME: not set; the lock's folder below it was not tried"},
        {"HOME relative", [&] { m_environment.Set("HOME", "home"); },
         "HOME (home): not an absolute path; the lock's folder below it was not tried"},
        {"home missing", [] {}, "HOME (<home>): not found; the lock's folder below it was not tried"},
        {"lock folder open to others",
         [&] {
             std::filesystem::create_directories(LockFolder());
             ::chmod(LockFolder().c_str(), 0755);
         },
         "<folder>: open to group or others (mode 0755)"},
        {"lock file a folder",
         [&] {
             std::filesystem::create_directories(LockFolder() + "/InstanceManagerUnusable.lock");
             ::chmod(LockFolder().c_str(), 0700);
         },
         "<folder>: the lock file cannot be opened (Is a directory)"},
        {"home of another user", [&] { Platform::GiveAway(home); },
         "HOME (<home>): owned by another user; the lock's folder below it was not tried", true},
    };
    Platform::EachRow<SCase>(cases, m_folder.Path(), [&](const SCase& c, std::size_t) {
        std::filesystem::remove_all(home);
        m_environment.Set("HOME", home);
        if (std::string(c.name) != "home missing") {
            std::filesystem::create_directory(home);
        }
        c.prepare();
        std::string error;
        try {
            GT::CInstanceManager unusable("Unusable");
        } catch (const GT::CInstanceManager::CError& thrown) {
            error = thrown.what();
        }
        std::string expected = c.error;
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<folder>", LockFolder()}, {"<home>", home}}) {
            if (const auto at = expected.find(mark); at != std::string::npos) {
                expected.replace(at, mark.size(), value);
            }
        }
        EXPECT_EQ(error, expected);
        m_environment.Set("HOME", home);
    });
}

// The lock is in one place for a user's every start: a second start finds the first
// whatever its runtime folder, temporary folder and cache variable say, and whatever another
// user made below the temporary folder and removed in between.
TEST_F(InstanceManager, ASecondStartFindsTheFirstWhateverElseItsEnvironmentSays) {
    using SEnvironment = std::map<std::string, std::optional<std::string>>;
    struct SCase {
        const char* name;
        SEnvironment first;
        SEnvironment second;
        bool plantedThenRemoved = false;  // only root may give the name to another user
        bool onlyRoot = plantedThenRemoved;
    };
    const std::string tmp = m_folder / "tmp";
    std::filesystem::create_directories(tmp);
    const std::string planted = tmp + "/zte-runtime-" + std::to_string(::geteuid());
    const std::string missing = m_folder / "run-missing";
    const std::vector<SCase> cases = {
        {"every variable the guard does not read differs",
         {{"XDG_RUNTIME_DIR", missing}, {"TMPDIR", m_folder / "ta"}, {"XDG_CACHE_HOME", m_folder / "cache-a"}},
         {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", m_folder / "tb"}, {"XDG_CACHE_HOME", std::nullopt}}},
        {"another user's name below the temporary folder, removed in between",
         {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", tmp}},
         {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", tmp}}, true},
    };
    Platform::EachRow<SCase>(cases, m_folder.Path(), [&](const SCase& c, std::size_t) {
        if (c.plantedThenRemoved) {
            std::filesystem::create_directory(planted);
            ASSERT_TRUE(Platform::GiveAway(planted));
        }
        for (const auto& [name, value] : c.first) {
            m_environment.Set(name, value);
        }
        CProbe holder("hold", "OnePlace");
        ASSERT_EQ(holder.ReadLine(), "first");
        if (c.plantedThenRemoved) {
            std::filesystem::remove_all(planted);
        }
        for (const auto& [name, value] : c.second) {
            m_environment.Set(name, value);
        }
        CProbe second("second", "OnePlace");
        EXPECT_EQ(second.Wait(), 0) << "3: it ran as a first copy";
        EXPECT_EQ(second.ReadAll(second.Err()), "");
        EXPECT_TRUE(std::filesystem::exists(LockFolder() + "/InstanceManagerOnePlace.lock"));
        holder.Kill();
        holder.Wait();
        EXPECT_EQ(holder.ReadAll(holder.Err()), "");
    });
}

}  // namespace

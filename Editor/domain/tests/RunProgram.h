#pragma once

// Runs an outside tool without a shell and collects what it prints.

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The tool's exit status, -1 when it could not be started. Standard output
// goes to `output` when given; standard error is dropped.
inline int RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    char outputName[] = "/tmp/zte-run-XXXXXX";
    const int outputFd = ::mkstemp(outputName);
    if (outputFd < 0)
        return -1;
    ::unlink(outputName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid) {
        ::close(outputFd);
        return -1;
    }
    if (output) {
        output->clear();
        ::lseek(outputFd, 0, SEEK_SET);
        char buffer[65536];
        for (ssize_t got; (got = ::read(outputFd, buffer, sizeof buffer)) > 0;)
            output->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(outputFd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

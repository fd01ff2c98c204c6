/*
 * Produces the program of a given commit by running git, tar and cmake as child processes, one
 * after another. Each step starts only when the one before ended with status 0, and all of them
 * append to one log, which the error messages name. An existing program ends the work at once, and
 * an existing source tree skips the export.
 */
#include "ReferenceBuild.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

// Runs a command with its output appended to `log`; true when it ends with status 0.
bool run(const std::vector<std::string>& arguments, const std::filesystem::path& log)
{
    // The pointers borrow from `arguments`, which outlives the fork; execvp needs the closing
    // null.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (output < 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output, 1);
        dup2(output, 2);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        execvp(argv[0], argv.data());
        // _exit leaves the child without running the parent's exit handlers or writing out its
        // copied stdio buffers. The status 127 makes a command that could not be started count as
        // failed.
        _exit(127);
    }
    close(output);
    if (pid < 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so only other errors give up.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A child ended by a signal has no exit status and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool isProgram(const std::filesystem::path& path)
{
    return access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::filesystem::path> ReferenceBuild::prepare(std::string& error) const
{
    // Only the file is looked at, not the commit it came from, so each commit needs a directory of
    // its own.
    if (isProgram(executable()))
        return executable();
    std::error_code failure;
    std::filesystem::create_directories(directory, failure);
    if (failure) {
        error = "cannot make " + directory.string() + ": " + failure.message();
        return std::nullopt;
    }
    const auto log = directory / "build.log";
    const auto source = directory / "source";
    std::fprintf(stderr, "building %s into %s (log: %s)\n", commit.c_str(), directory.c_str(), log.c_str());
    if (!std::filesystem::exists(source / "CMakeLists.txt")) {
        // Exported, not checked out: the repository's worktrees and index stay as they are.
        const auto archive = directory / "source.tar";
        std::filesystem::create_directories(source, failure);
        if (failure
            || !run({ "git", "-C", repository.string(), "archive", "--format=tar", "-o", archive.string(),
                        commit },
                log)
            || !run({ "tar", "-xf", archive.string(), "-C", source.string() }, log)) {
            error
                = "cannot export " + commit + " from " + repository.string() + " (see " + log.string() + ")";
            return std::nullopt;
        }
        // The result is not looked at: a leftover archive does not stop the build.
        std::filesystem::remove(archive, failure);
    }
    const auto build = directory / "build";
    // The last condition checks the path that is handed out, since a build can succeed and still
    // put its program elsewhere.
    if (!run({ "cmake", "-S", source.string(), "-B", build.string(), "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=Release", "-DVIDAR_TESTS=OFF", "-DVIDAR_BENCH=OFF" },
            log)
        || !run({ "cmake", "--build", build.string(), "-j", std::to_string(jobs), "--target", "vidar" }, log)
        || !isProgram(executable())) {
        error = "the build of " + commit + " failed (see " + log.string() + ")";
        return std::nullopt;
    }
    return executable();
}

} // namespace bench

/*
 * Starts a program with a temporary directory and a private session bus, and takes all three down
 * again. The bus comes before the program because its address goes into the program's environment.
 * Each directory or process id is stored in the object as soon as it exists, so an early return
 * from the launch leaves the cleanup to the destructor. An id of -1 stands for no process, and
 * every way of ending or reaping one puts the id back to that.
 */
#include "ShelfProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

namespace {

// Waits up to `seconds` for a child to end; true when it has.
bool reap(pid_t pid, double seconds)
{
    // waitpid has no time limit of its own, so the child is polled every 20 ms against a clock
    // that does not jump when the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, for instance because it was reaped
        // before; that counts as ended.
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void end(pid_t& pid, double patience)
{
    // kill would take 0 or -1 as a whole group of processes, so these must not reach it. As the id
    // is set to -1 below, a second call does nothing, which lets stop() come before the
    // destructor.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!reap(pid, patience)) {
        kill(pid, SIGKILL);
        reap(pid, 5);
    }
    pid = -1;
}

// The environment of the run: the bench's own, less what would change the program's behaviour, plus
// `set`.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& set)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        // Names in `set` are dropped here so that none appears twice in the result. The inherited
        // bus address goes even when `set` is empty, as it is for the bus daemon.
        if (name.starts_with("VIDAR_") || set.contains(name) || name == "DBUS_SESSION_BUS_ADDRESS")
            continue;
        entries.push_back(text);
    }
    for (const auto& [name, value] : set)
        entries.push_back(name + "=" + value);
    return entries;
}

// Gives the parent the child's id, or -1 when fork fails. A program that cannot be executed is not
// reported here: its child ends with status 127.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    int outputFd, int keepFd, const std::vector<int>& cores = {})
{
    // Both arrays are built before the fork: allocating memory in the child could block on a lock
    // that another thread of the parent held at that moment.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (outputFd >= 0) {
        dup2(outputFd, 1);
        dup2(outputFd, 2);
    }
    // The daemon is told to print its address to descriptor 3, so the pipe is moved there. This
    // follows the copying of the output, because outputFd may itself be 3 and would be
    // overwritten.
    if (keepFd >= 0 && keepFd != 3) {
        dup2(keepFd, 3);
        keepFd = 3;
    }
    // Keeps the new program from inheriting the bench's other descriptors, among them the spare
    // pipe ends.
    for (int fd = 4; fd < 1024; ++fd)
        close(fd);
    if (!cores.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int core : cores)
            CPU_SET(core, &set);
        // Set before execve, which keeps the affinity, so the program is bound from its first
        // instruction and its threads inherit it.
        sched_setaffinity(0, sizeof set, &set);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// A private session bus: its address, read from the daemon itself.
bool startBus(pid_t& pid, std::string& address, std::string& error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    const int null = open("/dev/null", O_WRONLY);
    pid = spawn({ "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3" },
        environmentWith({}), null, fds[1]);
    close(null);
    // With the parent's write end closed, a daemon that dies early shows as end of file; otherwise
    // poll would sit out its full time.
    close(fds[1]);
    std::string text;
    char buffer[512];
    pollfd watch { fds[0], POLLIN, 0 };
    // The address may come in pieces, so reading goes on until the newline. Each wait lasts at
    // most 10 seconds.
    while (text.find('\n') == std::string::npos && poll(&watch, 1, 10000) > 0) {
        const ssize_t read = ::read(fds[0], buffer, sizeof buffer);
        if (read <= 0)
            break;
        text.append(buffer, static_cast<size_t>(read));
    }
    close(fds[0]);
    // `pid` is already set at this point, so the caller's object still ends a daemon that gave no
    // address.
    if (text.find('\n') == std::string::npos) {
        error = "dbus-daemon gave no address";
        return false;
    }
    address = text.substr(0, text.find('\n'));
    return true;
}

} // namespace

std::optional<ShelfProcess> ShelfProcess::launch(const Options& options, std::string& error)
{
    ShelfProcess run;
    char pattern[] = "/tmp/vidar-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return std::nullopt;
    }
    run.m_directory = pattern;
    const auto data = run.m_directory / "data";
    std::filesystem::create_directories(data / "Vidar");
    std::filesystem::create_directories(run.m_directory / "config");
    // Onboarded, so that the shelf itself shows, with the default look.
    std::ofstream(data / "Vidar" / "profile.json")
        << R"({"appearance":{},"onboarded":true,"settings":{"compact":)"
        << (options.compact ? "true" : "false") << "}}";

    if (!startBus(run.m_bus, run.m_busAddress, error))
        return std::nullopt;

    // Font and icon caches stay the user's, so that no run pays for building them afresh.
    const char* userHome = std::getenv("HOME");
    // Taken from the bench's own environment, because HOME in `set` names the run's directory.
    // With HOME=/home/u and no XDG_CACHE_HOME this gives /home/u/.cache.
    const char* userCache = std::getenv("XDG_CACHE_HOME");
    const std::string cache = userCache ? userCache : std::string(userHome ? userHome : "/tmp") + "/.cache";
    std::map<std::string, std::string> set {
        { "XDG_CACHE_HOME", cache },
        { "HOME", run.m_directory.string() },
        { "XDG_DATA_HOME", data.string() },
        { "XDG_CONFIG_HOME", (run.m_directory / "config").string() },
        { "DBUS_SESSION_BUS_ADDRESS", run.m_busAddress },
        { "GDK_SCALE", std::to_string(options.scale) },
        { "NO_AT_BRIDGE", "1" },
        { "VIDAR_SEED", std::to_string(options.seed) },
    };
    if (options.profile)
        set["VIDAR_PROFILE"] = *options.profile;
    if (options.timescale)
        set["VIDAR_TIMESCALE"] = std::to_string(*options.timescale);
    if (options.demoScene) {
        std::filesystem::create_directories(run.m_directory / "snap");
        set["VIDAR_DEMO"] = *options.demoScene;
        set["VIDAR_SNAP"] = (run.m_directory / "snap").string();
    }
    const std::vector<std::string> environment = environmentWith(set);

    const int log = open(run.logFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    run.m_pid = spawn(
        { std::filesystem::absolute(options.executable).string() }, environment, log, -1, options.cores);
    close(log);
    // Only a failed fork is caught here; a program that could not be executed shows later, when
    // isRunning() turns false.
    if (run.m_pid < 0) {
        error = "fork failed";
        return std::nullopt;
    }
    return run;
}

ShelfProcess::ShelfProcess(ShelfProcess&& other) noexcept
    : m_directory(std::move(other.m_directory))
    , m_pid(std::exchange(other.m_pid, -1))
    , m_bus(std::exchange(other.m_bus, -1))
    , m_busAddress(std::move(other.m_busAddress))
{
    // A moved-from path has no guaranteed content, and the destructor deletes whatever directory
    // it names, so it is emptied by hand.
    other.m_directory.clear();
}

ShelfProcess::~ShelfProcess()
{
    // The program goes first, since it uses both the bus and the directory; the directory goes
    // last, when nothing started here should still write to it.
    stop();
    end(m_bus, 2);
    if (!m_directory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }
}

bool ShelfProcess::isRunning()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    // 0 means the child exists and has not ended.
    if (waitpid(m_pid, &status, WNOHANG) == 0)
        return true;
    // Reaped: the id may be given to another process, so it is forgotten.
    m_pid = -1;
    return false;
}

bool ShelfProcess::stageDemoScene()
{
    // Asking isRunning() first reaps an ended program, so the signal cannot hit a stranger that
    // got its id. The program must have its SIGUSR2 handler in place by then, as the default
    // action would end it.
    return isRunning() && kill(m_pid, SIGUSR2) == 0;
}

void ShelfProcess::stop()
{
    // Up to 10 seconds for a normal quit, then up to 5 more after SIGKILL.
    end(m_pid, 10);
}

} // namespace bench

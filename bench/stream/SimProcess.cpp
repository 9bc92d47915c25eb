/*
 * Runs a simulator as a child process whose output files live in a temporary directory of its own.
 * Start creates the directory, spawns the child and takes one line from its standard output; Stop
 * and WaitExit later collect the exit through Reap, which records it so that the pid is not
 * signalled or waited for again. Counters parses a file in that directory, which the destructor
 * deletes, so it must be called while the object is alive.
 */
#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The first line the child prints, or "" when none comes in time.
std::string ReadFirstLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        pollfd pfd{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The time left is cut to whole milliseconds; adding one lets poll sleep through the last
        // fraction instead of spinning with a zero timeout.
        if (poll(&pfd, 1, static_cast<int>(left.count()) + 1) <= 0)
            continue;
        char ch = 0;
        const ssize_t n = read(fd, &ch, 1);
        // End of file before a newline, as from a child that exits early, discards a partial line.
        if (n <= 0)
            return std::string();
        if (ch == '\n')
            return line;
        line += ch;
    }
    return std::string();
}

}  // namespace

SimProcess::~SimProcess() {
    if (m_pid > 0 && !m_bExited) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
    Cleanup();
}

bool SimProcess::Start(const std::string& strSim, const std::vector<std::string>& args,
                       std::string& strError) {
    char dir[] = "/tmp/korvell-stream-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        strError = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    m_strDir = dir;
    std::vector<std::string> argv = {strSim, "--stats-file", m_strDir + "/stats",
                                     "--timestamps-file", TimestampsPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must stay unchanged until the spawn.
    std::vector<char*> cargv;
    for (std::string& arg : argv) cargv.push_back(arg.data());
    cargv.push_back(nullptr);

    int pipeOut[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on its
    // standard output stays open.
    if (pipe2(pipeOut, O_CLOEXEC) != 0) {
        strError = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeOut[1], STDOUT_FILENO);
    // Every command frame is logged on standard error: kept for a look after a failure.
    const std::string strLog = m_strDir + "/stderr";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, strLog.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&m_pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this write end still open, a child that died would give no end of file and the read
    // below would wait out its full five seconds.
    close(pipeOut[1]);
    if (rc != 0) {
        close(pipeOut[0]);
        m_pid = -1;
        strError = strSim + ": " + std::strerror(rc);
        return false;
    }
    m_strPty = ReadFirstLine(pipeOut[0], std::chrono::seconds(5));
    close(pipeOut[0]);
    // The child may still be running on this failure; m_pid stays set, so the destructor kills and
    // reaps it.
    if (m_strPty.empty()) {
        strError = "the simulator printed no pseudo-terminal path (see " + strLog + ")";
        return false;
    }
    return true;
}

bool SimProcess::Reap(bool bBlock) {
    if (m_pid <= 0 || m_bExited)
        return m_bExited;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, bBlock ? 0 : WNOHANG);
    // ECHILD means there is no such child left to wait for, so it counts as exited.
    if (r == m_pid || (r < 0 && errno == ECHILD))
        m_bExited = true;
    return m_bExited;
}

bool SimProcess::WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!Reap(false)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool SimProcess::Stop(std::chrono::milliseconds timeout) {
    if (m_pid <= 0 || m_bExited)
        return m_bExited;
    kill(m_pid, SIGTERM);
    if (WaitExit(timeout))
        return true;
    kill(m_pid, SIGKILL);
    Reap(true);
    return false;
}

std::map<std::string, unsigned long long> SimProcess::Counters() const {
    std::map<std::string, unsigned long long> counters;
    std::ifstream in(m_strDir + "/stats");
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            counters[line.substr(0, eq)] = std::stoull(line.substr(eq + 1));
    }
    return counters;
}

void SimProcess::Cleanup() {
    if (m_strDir.empty())
        return;
    // rmdir removes only an empty directory, so the files go first.
    for (const char* name : {"/stats", "/stderr", "/timestamps"})
        std::remove((m_strDir + name).c_str());
    rmdir(m_strDir.c_str());
    m_strDir.clear();
}

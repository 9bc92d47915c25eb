/*
 * Runs the sensor simulator as a child process and plays the program's end of its serial line.
 * Start() makes a directory under /tmp for the child's log, counters and timestamps, and takes the
 * first line the child prints as the path of its line. OpenLine(), Send() and ReadUntil() then
 * work on that path, and what is read goes through a ReplyScanner. Reap() collects the child once
 * and keeps its status, which the stopping and waiting methods rely on. Reset() deletes the
 * directory, so logs and counters have to be read before it runs.
 */
#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

using Clock = SimProcess::Clock;
using namespace std::chrono_literals;

// Runs args[0] with args, its standard output on a pipe (*pfdOut) and its standard error in
// the file strErrPath. The child's pid, or -1 with errno-style code in *pnError.
pid_t Spawn(const std::vector<std::string>& args, const std::string& strErrPath, int* pfdOut,
            int* pnError) {
    int pipeOut[2];
    // Both ends close themselves when the child executes; only the copy made on its standard
    // output stays open there.
    if (pipe2(pipeOut, O_CLOEXEC) != 0) {
        *pnError = errno;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeOut[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, strErrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Nothing else of the caller's goes with it: a copy of a line's far end held by the
    // child would keep that line from ever hanging up.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The pointers borrow from args, which must stay unchanged until the spawn call has returned.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawn returns its error code directly and does not report it through errno.
    pid_t pid = -1;
    *pnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or reading the pipe would never reach end of
    // file after the child exits.
    close(pipeOut[1]);
    if (*pnError != 0) {
        close(pipeOut[0]);
        return -1;
    }
    *pfdOut = pipeOut[0];
    return pid;
}

// The first line the child prints, or "" when none comes in time.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        pollfd pfd{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The remaining time is cut to whole milliseconds, so 0.4 ms becomes 0; adding 1 makes
        // poll wait instead of spinning until the deadline.
        if (poll(&pfd, 1, static_cast<int>(left.count()) + 1) <= 0)
            continue;
        char c = 0;
        // Reading single bytes leaves everything after the newline in the pipe. End of file before
        // a newline gives "", even if part of a line came.
        if (read(fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return line;
        line += c;
    }
    return {};
}

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args, bool bOpenLine) {
    // A failed start is not reported here; the object is then left without an open line.
    if (Start(args) && bOpenLine)
        OpenLine();
}

SimProcess::~SimProcess() {
    Reset();
}

void SimProcess::Reset() {
    if (m_fd >= 0)
        close(m_fd);
    if (m_fdOut >= 0)
        close(m_fdOut);
    // Kill() waits for the child to end, so it can no longer write files while they are being
    // removed. It needs m_pid and m_nStatus, which are cleared only further down.
    Kill();
    if (!m_strDir.empty()) {
        // rmdir removes only an empty directory, so a file name missing from this list would leave
        // the directory behind.
        for (const char* name : {"/stats", "/stderr", "/timestamps", "/link"})
            std::remove((m_strDir + name).c_str());
        rmdir(m_strDir.c_str());
    }
    m_strDir.clear();
    m_strPath.clear();
    m_pid = -1;
    m_nStatus = NOT_EXITED;
    m_fd = -1;
    m_fdOut = -1;
    m_bHungUp = false;
    // A fresh scanner keeps half a frame from the last run from joining the first bytes of the
    // next.
    m_scanner = ReplyScanner();
    m_nBytesRead = 0;
    m_nReadsMidFrame = 0;
    m_tLastRead = Clock::now();
}

bool SimProcess::Start(const std::string& strSim, const std::vector<std::string>& args,
                       std::string& strError) {
    Reset();  // a started object starts afresh
    // mkdtemp writes the final name over the Xs, so this has to be a writable array.
    char dir[] = "/tmp/korvell-sim-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        strError = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    m_strDir = dir;
    std::vector<std::string> argv = {strSim, "--stats-file", StatsPath(), "--timestamps-file",
                                     TimestampsPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    int nError = 0;
    const std::string strLog = m_strDir + "/stderr";
    m_pid = Spawn(argv, strLog, &m_fdOut, &nError);
    if (m_pid <= 0) {
        strError = strSim + ": " + std::strerror(nError);
        return false;
    }
    // The pipe stays open while the simulator runs: a write to a closed one would kill it.
    m_strPath = ReadLine(m_fdOut, 5s);
    // On this failure the child and its directory stay until Reset() or the destructor, so the log
    // named in the message still exists when Start() returns.
    if (m_strPath.empty()) {
        strError = "the simulator printed no line path (see " + strLog + ")";
        return false;
    }
    return true;
}

bool SimProcess::Start(const std::vector<std::string>& args) {
    std::string strError;
    return Start(KORVELL_SENSOR_SIM, args, strError);
}

// True when there is no child left to wait for, including when none was started. Once a status is
// stored waitpid is not called again, as the system may give the pid to another process.
bool SimProcess::Reap(bool bBlock) {
    if (m_pid <= 0)
        return true;
    if (m_nStatus != NOT_EXITED)
        return true;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, bBlock ? 0 : WNOHANG);
    // A child ended by a signal has no exit code and is recorded as -1, as is one that somebody
    // else has already collected.
    if (r == m_pid)
        m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    else if (r < 0 && errno == ECHILD)
        m_nStatus = -1;
    return m_nStatus != NOT_EXITED;
}

bool SimProcess::WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!Reap(false)) {
        if (Clock::now() >= deadline)
            return false;
        // With no descriptors to watch, poll is a 2 ms sleep between checks.
        poll(nullptr, 0, 2);
    }
    return true;
}

bool SimProcess::IsRunning() {
    return m_pid > 0 && !Reap(false);
}

int SimProcess::Stop(int nSignal, std::chrono::milliseconds timeout) {
    if (m_pid <= 0)
        return -1;
    // A child already collected is not signalled; its stored status is returned. One that outlasts
    // the timeout is killed and reported as -1.
    if (m_nStatus == NOT_EXITED)
        kill(m_pid, nSignal);
    if (!WaitExit(timeout)) {
        Kill();
        return -1;
    }
    return ExitStatus();
}

bool SimProcess::Signal(int nSignal) {
    // IsRunning() collects a child that has just ended, so the signal goes only to one not yet
    // reaped.
    return IsRunning() && kill(m_pid, nSignal) == 0;
}

void SimProcess::Kill() {
    if (m_pid <= 0 || m_nStatus != NOT_EXITED)
        return;
    kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so the blocking wait comes to an end and leaves no
    // zombie.
    Reap(true);
}

std::string SimProcess::Stderr() const {
    return ReadFile(m_strDir + "/stderr");
}

// Counts whole lines equal to frameHex, rereading the log each time, so the result covers
// everything since the start.
int SimProcess::CountReceived(const char* frameHex) const {
    std::istringstream in(Stderr());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line == frameHex;
    return n;
}

std::map<std::string, long long> SimProcess::Counters() const {
    std::map<std::string, long long> counters;
    std::istringstream in(ReadFile(StatsPath()));
    std::string line;
    while (std::getline(in, line)) {
        // A line "frames=12" would become counters["frames"] = 12. Lines without "=" are skipped,
        // and a repeated name keeps its last value.
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            counters[line.substr(0, eq)] = std::stoll(line.substr(eq + 1));
    }
    return counters;
}

std::vector<SimProcess::Sent> SimProcess::SentLog() const {
    std::vector<Sent> sent;
    std::istringstream in(ReadFile(TimestampsPath()));
    // Reading stops at the first entry without all three numbers.
    Sent s{};
    while (in >> s.nNs >> s.nPressure >> s.nSample) sent.push_back(s);
    return sent;
}

bool SimProcess::OpenLine() {
    // A second call keeps the descriptor already open and reports success.
    if (m_strPath.empty() || m_fd >= 0)
        return m_fd >= 0;
    m_fd = open(m_strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (m_fd >= 0 && tcgetattr(m_fd, &tio) == 0) {
        // Raw mode stops the terminal layer from echoing, translating or line-buffering the binary
        // frames.
        cfmakeraw(&tio);
        tcsetattr(m_fd, TCSANOW, &tio);
    }
    return m_fd >= 0;
}

bool SimProcess::Send(const std::vector<unsigned char>& bytes) {
    // One write on a non-blocking descriptor: a partial write counts as failure and the rest is
    // not sent.
    return write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool SimProcess::ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds without
    // reading, even with a timeout of zero.
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || m_bHungUp)
            return false;
        pollfd pfd{m_fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count()) + 1) <= 0)
            continue;
        unsigned char buf[65536];
        const ssize_t n = read(m_fd, buf, sizeof buf);
        if (n <= 0) {
            // A pseudo-terminal whose other side went away reads as end of file or EIO.
            m_bHungUp = n == 0 || errno == EIO || (pfd.revents & POLLHUP);
            continue;
        }
        m_tLastRead = Clock::now();
        m_nBytesRead += static_cast<std::size_t>(n);
        m_scanner.Feed(std::vector<unsigned char>(buf, buf + n));
        // Counts reads that end inside a frame: a 9-byte data reply arriving as 5 and 4 bytes adds
        // one after the first read and none after the second.
        m_nReadsMidFrame += m_scanner.Waiting() > 0;
    }
    return true;
}

bool SimProcess::StaysQuiet(std::chrono::milliseconds period) {
    const std::size_t before = m_nBytesRead;
    // Ends at the first byte that arrives, so only a quiet line takes the full period.
    ReadUntil([&] { return m_nBytesRead != before; }, period);
    return m_nBytesRead == before;
}

int SimProcess::RunToEnd(const std::vector<std::string>& args, std::string& strOut,
                         std::string& strErr) {
    char dir[] = "/tmp/korvell-sim-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return -1;
    const std::string strErrPath = std::string(dir) + "/stderr";
    std::vector<std::string> argv = {KORVELL_SENSOR_SIM};
    argv.insert(argv.end(), args.begin(), args.end());
    int fdOut = -1;
    int nError = 0;
    const pid_t pid = Spawn(argv, strErrPath, &fdOut, &nError);
    strOut.clear();
    int status = 0;
    if (pid > 0) {
        char buf[4096];
        ssize_t n = 0;
        // The pipe is emptied before waiting for the exit; a child blocked on a full pipe would
        // never end. Its standard error is read only after the exit, when it is complete.
        while ((n = read(fdOut, buf, sizeof buf)) > 0)
            strOut.append(buf, static_cast<std::size_t>(n));
        close(fdOut);
        waitpid(pid, &status, 0);
    }
    strErr = ReadFile(strErrPath);
    std::remove(strErrPath.c_str());
    rmdir(dir);
    // -1 stands for a child that could not be started as well as for one ended by a signal.
    return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

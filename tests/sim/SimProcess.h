// The built sensor simulator as a child process, with the test holding the line's far end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ReplyScanner.h"

// The system headers need not declare it, and posix_spawn wants it to hand the test's environment
// to the child.
extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The constructor starts the child, reads the line's path from its standard output and opens it; a
// failure on the way leaves the object half set up, so ask IsOpen or Started first. ReadUntil is
// the one place that reads the line, and it feeds the scanner and the counters the tests look at.
// The temporary directory holds the child's standard error and its two record files, which can be
// read until the object is destroyed.
class SimProcess {
public:
    // Starts the simulator with args (the stats file is added) and, unless told not to, opens
    // the line it prints.
    explicit SimProcess(const std::vector<std::string>& args = {}, bool bOpenLine = true) {
        // An array and not a literal, because mkdtemp writes the final name over the X's.
        char dir[] = "/tmp/korvell-sim-test-XXXXXX";
        if (!mkdtemp(dir))
            return;
        m_strDir = dir;
        std::vector<std::string> argv = {KORVELL_SENSOR_SIM, "--stats-file", StatsPath(),
                                         "--timestamps-file", TimestampsPath()};
        // The caller's arguments come after the added options, so they may end in a device path.
        argv.insert(argv.end(), args.begin(), args.end());
        m_pid = Spawn(argv, m_strDir + "/stderr", &m_fdOut);
        if (m_pid <= 0)
            return;
        // The first line of standard output is the path of the line. It is empty when the child
        // ended or stayed silent for 5 s, and Started is then false.
        m_strPath = ReadLine(m_fdOut, 5s);
        if (m_strPath.empty() || !bOpenLine)
            return;
        // O_NOCTTY keeps the line from becoming the test's controlling terminal, and O_NONBLOCK
        // keeps a read from hanging when there is nothing to take.
        m_fd = open(m_strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (m_fd >= 0 && tcgetattr(m_fd, &tio) == 0) {
            // Without raw mode the terminal layer would treat the frames as text: hold them back
            // until a newline, echo them and change some control bytes.
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }

    ~SimProcess() {
        if (m_fd >= 0)
            close(m_fd);
        if (m_fdOut >= 0)
            close(m_fdOut);
        // Killed only while its exit has not been collected, since afterwards the number may
        // belong to another process. The wait that follows keeps a dead child from lingering.
        if (m_pid > 0 && m_nStatus == NOT_EXITED) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_strDir.empty()) {
            std::remove(StatsPath().c_str());
            std::remove(TimestampsPath().c_str());
            std::remove((m_strDir + "/stderr").c_str());
            // Removes a link that a test had made under Dir(); a missing file does no harm. The
            // directory comes last because rmdir takes only an empty one.
            std::remove((m_strDir + "/link").c_str());
            rmdir(m_strDir.c_str());
        }
    }
    // A copy would close the same descriptors and end the same child a second time.
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // True as soon as a path was printed, also when the caller asked for the line not to be
    // opened; IsOpen needs the descriptor too.
    bool Started() const { return !m_strPath.empty(); }
    const std::string& Path() const { return m_strPath; }
    const std::string& Dir() const { return m_strDir; }
    std::string StatsPath() const { return m_strDir + "/stats"; }
    std::string TimestampsPath() const { return m_strDir + "/timestamps"; }

    bool Send(const std::vector<unsigned char>& bytes) {
        // A partial write counts as a failure and is not continued. Command frames are a few
        // bytes, so they normally go in one piece.
        return write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Reads until done() holds or the time is up; false on time-out. Every chunk read goes to
    // the scanner.
    bool ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        // The condition is asked before the clock, so one that already holds gives true even with
        // no time left.
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || m_bHungUp)
                return false;
            pollfd pfd{m_fd, POLLIN, 0};
            // The remaining time was rounded down to whole milliseconds, so one is added: with 1.6
            // ms left the wait is 2 ms, not 1 followed by a needless extra turn. A time-out or an
            // interrupting signal goes back to the checks above.
            if (poll(&pfd, 1, static_cast<int>(left.count()) + 1) <= 0)
                continue;
            unsigned char buf[65536];
            const ssize_t n = read(m_fd, buf, sizeof buf);
            // A read that merely found nothing leaves m_bHungUp false, and the loop goes on. Once
            // it is set, the next turn returns false unless done() holds by then.
            if (n <= 0) {
                // A pseudo-terminal whose other side went away reads as end of file or EIO.
                m_bHungUp = n == 0 || errno == EIO || (pfd.revents & POLLHUP);
                continue;
            }
            m_tLastRead = Clock::now();
            m_nBytesRead += static_cast<std::size_t>(n);
            m_scanner.Feed(std::vector<unsigned char>(buf, buf + n));
            // Adds one when a read ended inside a frame: a 9-byte reply that arrives as 5 and 4
            // bytes counts once. This lets a test see that replies really came in pieces.
            m_nReadsMidFrame += m_scanner.Waiting() > 0;
        }
        return true;
    }

    // True when nothing at all arrives for the given time.
    bool StaysQuiet(std::chrono::milliseconds period) {
        // What does arrive is still read and scanned, so the bytes are not lost to later checks. A
        // line that hangs up without sending anything ends the wait early and counts as quiet.
        const std::size_t before = m_nBytesRead;
        ReadUntil([&] { return m_nBytesRead != before; }, period);
        return m_nBytesRead == before;
    }

    // Sends sig and waits for the exit; returns the exit status, or -1 if it did not exit
    // normally within the time.
    int Stop(int sig, std::chrono::milliseconds timeout = 5s) {
        kill(m_pid, sig);
        return WaitExit(timeout);
    }

    int WaitExit(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        // The status is kept once collected, because a child can be waited for only once; later
        // calls return it at once. The empty poll is a 5 ms sleep between looks.
        while (m_nStatus == NOT_EXITED && Clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            else
                poll(nullptr, 0, 5);
        }
        // -1 stands both for a child still running at the deadline and for one ended by a signal.
        return m_nStatus == NOT_EXITED ? -1 : m_nStatus;
    }

    std::string Stderr() const { return ReadFile(m_strDir + "/stderr"); }

    std::map<std::string, long long> Stats() const {
        std::map<std::string, long long> stats;
        std::istringstream in(ReadFile(StatsPath()));
        std::string line;
        while (std::getline(in, line)) {
            // A line such as "replies_sent=12" becomes the entry replies_sent with 12; lines
            // without an equals sign are passed over. A value that is not a number makes stoll
            // throw.
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                stats[line.substr(0, eq)] = std::stoll(line.substr(eq + 1));
        }
        return stats;
    }

    // The simulator's record of valid data replies sent: time, pressure, sample.
    struct Sent {
        long long nNs;
        unsigned nPressure;
        unsigned nSample;
    };
    std::vector<Sent> SentLog() const {
        std::vector<Sent> sent;
        std::istringstream in(ReadFile(TimestampsPath()));
        // Reading stops at the first entry without three whole numbers, so a record cut off at the
        // end is left out.
        Sent s{};
        while (in >> s.nNs >> s.nPressure >> s.nSample) sent.push_back(s);
        return sent;
    }

    const ReplyScanner& Scanner() const { return m_scanner; }
    std::size_t BytesRead() const { return m_nBytesRead; }
    Clock::time_point LastRead() const { return m_tLastRead; }
    std::size_t ReadsEndingMidFrame() const { return m_nReadsMidFrame; }
    bool HungUp() const { return m_bHungUp; }
    int Fd() const { return m_fd; }

    // Runs the simulator with args to its end (for options that need no line); the exit
    // status, with its standard output and error.
    static int RunToEnd(const std::vector<std::string>& args, std::string& strOut,
                        std::string& strErr) {
        char dir[] = "/tmp/korvell-sim-test-XXXXXX";
        if (!mkdtemp(dir))
            return -1;
        const std::string strErrPath = std::string(dir) + "/stderr";
        std::vector<std::string> argv = {KORVELL_SENSOR_SIM};
        argv.insert(argv.end(), args.begin(), args.end());
        int fdOut = -1;
        const pid_t pid = Spawn(argv, strErrPath, &fdOut);
        strOut.clear();
        char buf[4096];
        ssize_t n = 0;
        // The output is read to its end before the wait. The other way round, a child that filled
        // the pipe would block on writing while the test blocked on its exit.
        while ((n = read(fdOut, buf, sizeof buf)) > 0)
            strOut.append(buf, static_cast<std::size_t>(n));
        close(fdOut);
        int status = 0;
        waitpid(pid, &status, 0);
        strErr = ReadFile(strErrPath);
        std::remove(strErrPath.c_str());
        rmdir(dir);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Outside 0 to 255, the range of real exit statuses, and different from the -1 of an abnormal
    // end.
    static constexpr int NOT_EXITED = -2;

    static pid_t Spawn(const std::vector<std::string>& args, const std::string& strErrPath,
                       int* pfdOut) {
        int pipeOut[2];
        if (pipe(pipeOut) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child carries these out in the order they are added. The pipe becomes standard
        // output first; only then may the closing at the end take away its original descriptor.
        posix_spawn_file_actions_adddup2(&actions, pipeOut[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeOut[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, strErrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Nothing else of the test's goes with it: a copy of a line's far end held by the
        // child would keep that line from ever hanging up.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        std::vector<char*> argv;
        // The pointers reach into args, which outlives the call. The list must end in a null
        // pointer, and args[0] must be a path, as posix_spawn does not search for the program.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copy of the writing end. If this one stayed open, a read from the
        // pipe would never come to an end of file, and RunToEnd would wait for ever. It is closed
        // after a failed start too.
        close(pipeOut[1]);
        *pfdOut = pipeOut[0];
        return pid;
    }

    static std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
        std::string line;
        const auto deadline = Clock::now() + timeout;
        char c = 0;
        while (Clock::now() < deadline) {
            // Waits in slices of 50 ms so the deadline is looked at again, and takes one byte at a
            // time so nothing after the newline is consumed. An end of file before the newline
            // gives an empty string, and the part already read is dropped.
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 50) <= 0)
                continue;
            if (read(fd, &c, 1) != 1)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

    // A file that does not exist reads as an empty string, so callers see no text or no counters
    // rather than an error.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_strDir;
    std::string m_strPath;
    pid_t m_pid = -1;
    int m_nStatus = NOT_EXITED;
    int m_fd = -1;
    // Stays open after the path was read: with the reading end gone, anything more the child
    // printed would end it with SIGPIPE.
    int m_fdOut = -1;
    bool m_bHungUp = false;
    ReplyScanner m_scanner;
    std::size_t m_nBytesRead = 0;
    std::size_t m_nReadsMidFrame = 0;
    Clock::time_point m_tLastRead = Clock::now();
};

// Command frames as the program sends them.
inline std::vector<unsigned char> CommandFrame(unsigned char code) {
    // The third byte counts the bytes after it: 1 for a bare code, 2 when a coefficient follows.
    // CommandFrame('1') is F0 2F 01 31.
    return {0xF0, 0x2F, 0x01, code};
}
inline std::vector<unsigned char> CalibrateFrame(unsigned char coefficient) {
    // The coefficient goes in as a plain byte, not as digits: 7 gives F0 2F 02 35 07.
    return {0xF0, 0x2F, 0x02, '5', coefficient};
}

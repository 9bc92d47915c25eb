// The sensor simulator as a child process, for tests and benchmarks: start, its line's path,
// its counters, log and exit; optionally the line's far end held and read by the caller.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ReplyScanner.h"

// The simulator's own defaults: no options beyond the files every start adds.
inline const std::vector<std::string> SIM_DEFAULTS;

class SimProcess {
public:
    using Clock = std::chrono::steady_clock;

    SimProcess() = default;
    // Starts the built simulator with args and, unless told not to, opens the line it prints.
    explicit SimProcess(const std::vector<std::string>& args, bool bOpenLine = true);
    // Kills the simulator if it still runs and removes its files.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts strSim with args plus --stats-file and --timestamps-file in a fresh directory,
    // its standard error going to a file there, and waits for the line path it prints.
    // False with a reason in strError.
    bool Start(const std::string& strSim, const std::vector<std::string>& args,
               std::string& strError);
    // The same with the simulator of this build.
    bool Start(const std::vector<std::string>& args);
    bool Started() const { return !m_strPath.empty(); }
    const std::string& Path() const { return m_strPath; }
    const std::string& Dir() const { return m_strDir; }
    std::string StatsPath() const { return m_strDir + "/stats"; }
    std::string TimestampsPath() const { return m_strDir + "/timestamps"; }

    // Sends nSignal and waits for the exit; the exit status, or -1 when it did not exit
    // normally within the time (it is then killed).
    int Stop(int nSignal = SIGTERM, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Sends nSignal and leaves it running; false when it has exited.
    bool Signal(int nSignal);
    // Gone at once, as a sensor losing its power: no counters, the line simply vanishes.
    void Kill();
    // Waits for an exit the simulator makes by itself (a dropped line); true once it has.
    bool WaitExit(std::chrono::milliseconds timeout);
    bool IsRunning();
    // The exit status once exited normally, else -1.
    int ExitStatus() const { return m_nStatus >= 0 ? m_nStatus : -1; }

    // Its standard error so far: one line per command frame received, then messages.
    std::string Stderr() const;
    // How often the frame (hex as "F0 2F 01 32") has arrived so far.
    int CountReceived(const char* frameHex) const;
    // The counters of the stats file, written as it exits; empty before.
    std::map<std::string, long long> Counters() const;
    // The simulator's record of valid data replies sent: time, pressure, sample.
    struct Sent {
        long long nNs;
        unsigned nPressure;
        unsigned nSample;
    };
    std::vector<Sent> SentLog() const;

    // The line's far end, held by the caller (raw, non-blocking).
    bool OpenLine();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    bool Send(const std::vector<unsigned char>& bytes);
    // Reads until done() holds or the time is up; false on time-out. Every chunk read goes to
    // the scanner.
    bool ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // True when nothing at all arrives for the given time.
    bool StaysQuiet(std::chrono::milliseconds period);
    const ReplyScanner& Scanner() const { return m_scanner; }
    std::size_t BytesRead() const { return m_nBytesRead; }
    Clock::time_point LastRead() const { return m_tLastRead; }
    std::size_t ReadsEndingMidFrame() const { return m_nReadsMidFrame; }
    bool HungUp() const { return m_bHungUp; }

    // Runs the simulator with args to its end (for options that need no line); the exit
    // status, with its standard output and error.
    static int RunToEnd(const std::vector<std::string>& args, std::string& strOut,
                        std::string& strErr);

private:
    static constexpr int NOT_EXITED = -2;

    bool Reap(bool bBlock);
    // Kills a running simulator, closes the line and removes the files.
    void Reset();

    std::string m_strDir;
    std::string m_strPath;
    pid_t m_pid = -1;
    int m_nStatus = NOT_EXITED;  // exit status; -1 after a death by signal
    int m_fd = -1;
    int m_fdOut = -1;  // its standard output
    bool m_bHungUp = false;
    ReplyScanner m_scanner;
    std::size_t m_nBytesRead = 0;
    std::size_t m_nReadsMidFrame = 0;
    Clock::time_point m_tLastRead = Clock::now();
};

// The sensor simulator as a child process of a stream harness: start, pty path, stop, counters.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts sim with args plus --stats-file and --timestamps-file in a fresh directory and
    // waits for the pseudo-terminal path it prints. False with a reason in strError.
    bool Start(const std::string& strSim, const std::vector<std::string>& args,
               std::string& strError);
    // SIGTERM, then waits for the exit (and the counters it writes).
    bool Stop(std::chrono::milliseconds timeout);
    // Waits for an exit the simulator makes by itself (a dropped line).
    bool WaitExit(std::chrono::milliseconds timeout);
    bool HasExited() const { return m_bExited; }

    const std::string& PtyPath() const { return m_strPty; }
    std::string TimestampsPath() const { return m_strDir + "/timestamps"; }
    // The counters of the stats file, once the simulator has exited; empty before.
    std::map<std::string, unsigned long long> Counters() const;

private:
    bool Reap(bool bBlock);
    void Cleanup();

    pid_t m_pid = -1;
    bool m_bExited = false;
    std::string m_strDir;
    std::string m_strPty;
};

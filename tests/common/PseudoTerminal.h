// A pseudo-terminal whose slave side is a serial line for the code under test; the test holds
// the master side and plays the device.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

class PseudoTerminal {
public:
    PseudoTerminal() {
        m_fdMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fdMaster < 0 || grantpt(m_fdMaster) != 0 || unlockpt(m_fdMaster) != 0)
            return;
        m_strSlave = ptsname(m_fdMaster);
        termios tio{};
        tcgetattr(m_fdMaster, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_fdMaster, TCSANOW, &tio);
    }
    ~PseudoTerminal() { CloseMaster(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return m_fdMaster >= 0; }
    const std::string& SlavePath() const { return m_strSlave; }
    // The master side; line-settings ioctls on it act on the slave's settings.
    int MasterFd() const { return m_fdMaster; }

    // The cable is pulled: the slave side sees a hang-up.
    void CloseMaster() {
        if (m_fdMaster >= 0)
            ::close(m_fdMaster);
        m_fdMaster = -1;
    }

    bool Write(const std::vector<unsigned char>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fdMaster, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else {
                pollfd pfd{m_fdMaster, POLLOUT, 0};
                if (::poll(&pfd, 1, 1000) <= 0)
                    return false;
            }
        }
        return true;
    }

    // Reads until at least count bytes have arrived or the time is up; returns what arrived.
    std::vector<unsigned char> Read(size_t count, std::chrono::milliseconds timeout) {
        std::vector<unsigned char> got;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd pfd{m_fdMaster, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                break;
            unsigned char buf[4096];
            const ssize_t n = ::read(m_fdMaster, buf, sizeof buf);
            if (n > 0)
                got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // Everything that has arrived so far, waiting at most timeout for the first byte.
    std::vector<unsigned char> Drain(std::chrono::milliseconds timeout) {
        std::vector<unsigned char> got = Read(1, timeout);
        if (!got.empty()) {
            const auto more = Read(1 << 20, std::chrono::milliseconds(20));
            got.insert(got.end(), more.begin(), more.end());
        }
        return got;
    }

private:
    int m_fdMaster = -1;
    std::string m_strSlave;
};

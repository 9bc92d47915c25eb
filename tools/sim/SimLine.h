// The serial line the simulator plays on: a pseudo-terminal of its own or a given device.
#pragma once

#include <cstddef>
#include <string>

class SimLine {
public:
    SimLine() = default;
    ~SimLine();
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    // Creates a pseudo-terminal in raw mode; strLink, when given, becomes a symbolic link to it.
    bool CreatePseudoTerminal(const std::string& strLink, std::string& strError);
    // Opens a serial device in raw mode.
    bool OpenDevice(const std::string& strPath, std::string& strError);

    // The path a reader opens: the pseudo-terminal's slave or the device.
    const std::string& Path() const { return m_strPath; }
    // Descriptor to poll and to read commands from / write replies to (non-blocking).
    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    // Reads what waits; returns bytes read, 0 when nothing waits, -1 when the line is gone.
    long Read(unsigned char* dest, std::size_t size);
    // Writes what the line takes now; returns bytes taken (0 when full), -1 when it is gone.
    long Write(const unsigned char* src, std::size_t size);
    // Waits at most dSeconds until the line takes more output.
    void WaitWritable(double dSeconds) const;

    // Closes everything, the kept slave side too, so a reader of a pseudo-terminal sees a
    // hang-up, and removes the link.
    void Close();

private:
    int m_fd = -1;
    // Our own handle on the slave side: while it stays open, the reader may close and reopen
    // the port without the line hanging up.
    int m_fdSlave = -1;
    std::string m_strPath;
    std::string m_strLink;
};

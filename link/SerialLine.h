// A serial device read and written through its own descriptor, watched by notifiers of our own.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "LineControl.h"

// Owning the descriptor is what lets the owner leave data waiting in the device between frames
// (PauseReading): a stream of small arrivals then costs one wakeup per pause, not one each.
// Opening takes the device as other serial programs do: a UUCP lock file (LCK..name, see
// PortLock.h) and exclusive use of the line. Received bytes wait here, in a buffer that grows,
// so a slow reader loses nothing.
class SerialLine : public QObject {
    Q_OBJECT

public:
    enum class OpenFailure {
        None,
        NotFound,     // no such device
        Locked,       // its lock file is held, or cannot be made
        Refused,      // the system refused the open: no access, or in use
        NotSerial,    // the device is no serial line
        BadSettings,  // the device does not take the settings
        Other,
    };

    SerialLine() = default;
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // On failure the line stays closed and strReason holds the system's own text.
    OpenFailure Open(const QString& strPath, const LineSettings& settings, QString& strReason);
    bool IsOpen() const { return m_fd >= 0; }
    // New settings for the open line; false, with the system's text, when it refuses them.
    bool Apply(const LineSettings& settings, QString& strReason);
    void SetModemLines(bool bDtr, bool bRts);

    std::size_t BytesAvailable() const { return m_input.size() - m_nInputHead; }
    std::size_t Read(char* dest, std::size_t nMax);
    // Sends what the device takes now and keeps the rest for when it takes more. false: the
    // device is gone; the line is closed and Lost has been raised.
    bool Write(const char* bytes, std::size_t nCount);
    std::size_t BytesToWrite() const { return m_output.size() - m_nOutputHead; }
    // Sends what is still to be written, for at most the given time, then closes.
    void Close(std::chrono::milliseconds flushBound);

    // While paused, what arrives waits in the device and nothing wakes the event loop for it.
    void PauseReading(bool bPause);
    bool IsReadingPaused() const { return m_bPaused; }

signals:
    void ReadyRead();  // more bytes wait in BytesAvailable
    void Lost();       // the device went away (unplugged, hung up); the line is already closed

private:
    void OnReadable();
    void OnWritable();
    // 0, or the errno of a write that failed for good.
    int SendQueued();
    bool IsHungUp() const;
    void Lose();
    void CloseDescriptor();

    int m_fd = -1;
    std::unique_ptr<QLockFile> m_lock;
    QSocketNotifier* m_pReadNotifier = nullptr;  // children of the line
    QSocketNotifier* m_pWriteNotifier = nullptr;
    bool m_bPaused = false;
    std::vector<char> m_input;
    std::size_t m_nInputHead = 0;  // bytes before it have been read
    std::vector<char> m_output;
    std::size_t m_nOutputHead = 0;  // bytes before it have been sent
    int m_nEmptyReads = 0;          // wakeups in a row that found nothing to read
};

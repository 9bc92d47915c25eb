// The serial control: communications-control properties and the OnComm event over a SerialLine.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

#include "CommControl.h"
#include "CommError.h"
#include "LineControl.h"
#include "SerialLine.h"

// One operation per property and direction. A property call that fails throws CommError
// with a description fit for the user ("COM3 (/dev/ttyS2)：找不到设备").
//
// A wakeup that finds nothing to read on a line that has not hung up is no loss: the port
// stays open and goes on receiving.
//
// OnComm is raised on the thread that owns the object (the UI thread), read GetCommEvent:
//   COMM_EV_RECEIVE (2)        at least RThreshold bytes wait (RThreshold 0: never raised)
//   COMM_EV_DEVICE_LOST (1010) the device went away (unplugged, hung up); the port has
//                              already been closed and stays closed until reopened.
//                              Raised once, from the event loop.
//
// The receive buffer is not capped at InBufferSize: the line's buffer grows, so a slow reader
// loses nothing. InBufferSize, OutBufferSize and SThreshold are kept for the property
// interface only. With the port closed nothing waits: InBufferCount is 0 and Input empty.
class CMSComm : public QObject, public CommControl {
    Q_OBJECT

public:
    explicit CMSComm(QObject* parent = nullptr);
    ~CMSComm() override;
    CMSComm(const CMSComm&) = delete;
    CMSComm& operator=(const CMSComm&) = delete;

    // The device CommPort n stands for: $KORVELL_COM<n> if set, else /dev/ttyS<n-1>.
    static QString ResolvePortName(short port);
    // "COM3 (/dev/ttyS2)", how messages name a port.
    static QString DescribePort(short port);

    // CommPort n opens the device ResolvePortName(n) names.
    void SetCommPort(short port);
    short GetCommPort() const { return m_nCommPort; }
    // A device by its path instead (a detected adapter, a pseudo-terminal): it stands in for
    // CommPort until CommPort is put again. Messages name the device by its path.
    void SetCommPath(const QString& path);
    // The device the next open uses, and how messages name it.
    QString DevicePath() const;
    QString PortDescription() const;
    void SetDTREnable(bool enable);
    void SetInBufferSize(short size);
    short GetInBufferCount() override;
    void SetInputLen(short length) override;
    void SetOutBufferSize(short size);
    bool GetPortOpen() override;
    void SetPortOpen(bool open);
    void SetRThreshold(short threshold);
    void SetRTSEnable(bool enable);
    // "baud,parity,data,stop": parity n e o m s, data bits 5 to 8, stop bits 1, 1.5 or 2.
    void SetSettings(const QString& settings);
    void SetSThreshold(short threshold);
    void SetOutput(const unsigned char* bytes, int count) override;
    int GetInput(unsigned char* dest, int maxBytes) override;
    short GetCommEvent() override;
    void SetInputMode(long mode);

    // The values last put, for display and checks.
    short GetInBufferSize() const { return m_nInBufferSize; }
    short GetOutBufferSize() const { return m_nOutBufferSize; }
    short GetInputLen() const { return m_nInputLen; }
    short GetRThreshold() const { return m_nRThreshold; }
    short GetSThreshold() const { return m_nSThreshold; }
    long GetInputMode() const { return m_nInputMode; }
    bool GetDTREnable() const { return m_bDTREnable; }
    bool GetRTSEnable() const { return m_bRTSEnable; }

    // Holds the receive events back for the given time, so a stream of many small reads
    // costs one wakeup per hold instead of one per read: what arrives meanwhile waits in the
    // line's own buffer and comes with the first event after it. Reading (GetInput) ends the
    // hold early; a time of zero or less holds nothing.
    void HoldReceiveFor(std::chrono::milliseconds period);

signals:
    void OnComm();

private:
    static bool ParseSettings(const QString& text, LineSettings& settings);
    // COMM_EV_RECEIVE once RThreshold bytes wait.
    void RaiseReceiveEvent();
    void OnLineLost();
    void RaiseOnComm();
    // Watches the line for data again once a hold is over.
    void EndHold();
    void OpenPort();
    void ClosePort();
    void ApplySettings(const LineSettings& settings);
    void ApplyModemLines();
    [[noreturn]] void Fail(const QString& what) const;
    // A size, length or threshold property: values below nMin are refused.
    void PutAtLeast(short& nProperty, short nValue, short nMin, const QString& name) const;

    SerialLine m_line;
    short m_nCommPort = 1;
    QString m_strCommPath;  // empty: the device CommPort names
    LineSettings m_settings;
    bool m_bDTREnable = false;
    bool m_bRTSEnable = false;
    short m_nInBufferSize = 1024;
    short m_nOutBufferSize = 512;
    short m_nInputLen = 0;
    short m_nRThreshold = 0;
    short m_nSThreshold = 0;
    long m_nInputMode = 0;
    short m_nCommEvent = 0;
    unsigned m_nSession = 0;  // counts openings, so a stale device-lost notice is dropped
    QTimer m_holdTimer;
};

// A periodic timer on a fixed grid of due times that sleeps while it has nothing to do.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

#include "Tick.h"

// Ticks fall on start + k * period (the platform tick's milliseconds), as a plain periodic timer
// would, but only while the owner says a tick has work: asleep, it costs the event loop no
// wakeups at all, and woken it fires on the grid point it would have fired on had it never
// slept. A wakeup the program has anyway (a serial read) may run a tick that is due soon, so a
// busy program does not wake again for it; a tick never runs twice for one grid point.
class CTickTimer : public QObject {
    Q_OBJECT

public:
    explicit CTickTimer(QObject* pParent = nullptr);

    // Lays the grid from now; needed says whether a tick would have work, and is asked
    // after every tick and on Wake.
    void Start(std::chrono::milliseconds period, std::function<bool()> needed);
    void Stop();
    // Something may need the tick again: asleep, it is armed for its next grid point.
    void Wake();
    // The event loop is awake anyway: a tick due within slack runs on its next turn, without a
    // wakeup of its own.
    void RunIfDueWithin(std::chrono::milliseconds slack);
    // Milliseconds until the armed tick is due (0 when late), or -1 asleep or stopped.
    int DueIn() const;

signals:
    void Tick();

private:
    void Fire();
    // Arms for the first grid point after both now and the last tick's own point.
    void ArmNext();

    QTimer m_timer;
    std::function<bool()> m_needed;
    DWORD m_dwPeriod = 0;   // 0: stopped
    DWORD m_dwLastDue = 0;  // the grid point last fired for, or the grid's start
    DWORD m_dwDue = 0;      // the armed grid point
    bool m_bArmed = false;
    bool m_bFiring = false;
};

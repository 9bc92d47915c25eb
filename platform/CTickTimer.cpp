#include "CTickTimer.h"

#include <algorithm>
#include <cstdint>

CTickTimer::CTickTimer(QObject* pParent) : QObject(pParent) {
    m_timer.setSingleShot(true);
    // A coarse timer may be moved off the grid by up to a twentieth of its interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CTickTimer::Fire);
}

void CTickTimer::Start(std::chrono::milliseconds period, std::function<bool()> needed) {
    Stop();
    if (period.count() <= 0)
        return;
    m_dwPeriod = static_cast<DWORD>(period.count());
    m_needed = std::move(needed);
    m_dwLastDue = GetTickCount();
    Wake();
}

void CTickTimer::Stop() {
    m_timer.stop();
    m_dwPeriod = 0;
    m_bArmed = false;
}

void CTickTimer::Wake() {
    if (m_dwPeriod == 0 || m_bArmed || m_bFiring)
        return;
    if (!m_needed || m_needed())
        ArmNext();
}

void CTickTimer::RunIfDueWithin(std::chrono::milliseconds slack) {
    const int nDueIn = DueIn();
    // On the loop's next turn, which follows at once, rather than inside the caller's handler:
    // a tick may open a message box, and its loop must not run inside a serial read.
    if (nDueIn >= 0 && nDueIn <= slack.count())
        m_timer.start(0);
}

int CTickTimer::DueIn() const {
    if (!m_bArmed)
        return -1;
    // After a tick run early the next point is more than a period away.
    const auto nLeft = static_cast<std::int32_t>(m_dwDue - GetTickCount());
    return nLeft > 0 ? nLeft : 0;
}

void CTickTimer::Fire() {
    if (!m_bArmed)
        return;
    m_timer.stop();
    m_bArmed = false;
    m_dwLastDue = m_dwDue;
    m_bFiring = true;
    emit Tick();
    m_bFiring = false;
    Wake();
}

void CTickTimer::ArmNext() {
    const DWORD dwNow = GetTickCount();
    // The first point not yet past, and never again the one it last fired for, which after a
    // tick brought forward still lies ahead of now. A late or long-asleep timer skips the
    // points it missed, as a periodic timer does.
    const auto nSince = static_cast<std::int32_t>(dwNow - m_dwLastDue);
    const DWORD dwSince = nSince > 0 ? static_cast<DWORD>(nSince) : 0;
    const DWORD dwSteps =
        std::max<DWORD>(1, dwSince / m_dwPeriod + (dwSince % m_dwPeriod != 0 ? 1 : 0));
    m_dwDue = m_dwLastDue + dwSteps * m_dwPeriod;
    m_bArmed = true;
    // At most a period and a brought-forward tick's lead away; a tick source that jumps (tests
    // set one by hand) must not leave a timer that never fires.
    const auto nWait = static_cast<std::int32_t>(m_dwDue - dwNow);
    m_timer.start(std::clamp<std::int32_t>(nWait, 0, static_cast<std::int32_t>(2 * m_dwPeriod)));
}

// A hand-driven tick counter for logic tests: installs itself, restores the clock on exit.
#pragma once

#include "Tick.h"

class FakeTick {
public:
    explicit FakeTick(DWORD start = 1000) : m_dwNow(start) {
        SetTickSource([this] { return m_dwNow; });
    }
    ~FakeTick() { SetTickSource({}); }
    FakeTick(const FakeTick&) = delete;
    FakeTick& operator=(const FakeTick&) = delete;

    DWORD Now() const { return m_dwNow; }
    void Set(DWORD now) { m_dwNow = now; }
    void Advance(DWORD ms) { m_dwNow += ms; }

private:
    DWORD m_dwNow;
};

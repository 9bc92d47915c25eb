// The millisecond tick counter every time-out is measured with: 32 bits, wrapping.
#pragma once

#include <cstdint>
#include <functional>

using DWORD = std::uint32_t;

// Milliseconds since an arbitrary start, wrapping at 2^32. Compare two ticks only
// through their unsigned difference (now - then), never with < or >.
DWORD GetTickCount();

// Replaces the tick source (tests drive time by hand); an empty function restores
// the real clock.
void SetTickSource(std::function<DWORD()> source);

// Blocks the calling thread; the main window's port opening waits this way.
void Sleep(DWORD milliseconds);

#include "Tick.h"

#include <chrono>
#include <thread>

namespace {

std::function<DWORD()>& TickSource() {
    static std::function<DWORD()> source;
    return source;
}

}  // namespace

DWORD GetTickCount() {
    const auto& source = TickSource();
    if (source)
        return source();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncation to 32 bits is the point: the counter wraps like the device-side one.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetTickSource(std::function<DWORD()> source) {
    TickSource() = std::move(source);
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

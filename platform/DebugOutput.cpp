/*
 * Hands debug text to one process-wide sink when set, otherwise to standard error.
 */
#include "DebugOutput.h"

#include <cstdio>

namespace {

std::function<void(std::string_view)>& Sink() {
    // Built on first use, so calls during static initialisation find it ready.
    static std::function<void(std::string_view)> sink;
    return sink;
}

}  // namespace

void OutputDebugStringA(const char* text) {
    if (text == nullptr)
        return;
    if (const auto& sink = Sink()) {
        sink(text);
        return;
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void SetDebugOutputSink(std::function<void(std::string_view)> sink) {
    Sink() = std::move(sink);
}

// The debugger-output channel: standard error by default, capturable in tests.
#pragma once

#include <functional>
#include <string_view>

// Writes text as it stands (no line end added).
void OutputDebugStringA(const char* text);

// Redirects the output (tests capture it); an empty function restores standard error.
void SetDebugOutputSink(std::function<void(std::string_view)> sink);

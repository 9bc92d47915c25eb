// Captures the debugger output for the lifetime of the object.
#pragma once

#include <string>

#include "DebugOutput.h"

// The installed sink captures this, so copying is deleted and the destructor puts an empty sink in
// place before the members go away.
class DebugCapture {
public:
    DebugCapture() {
        SetDebugOutputSink([this](std::string_view text) {
            m_strText.append(text);
            ++m_nWrites;
        });
    }
    ~DebugCapture() { SetDebugOutputSink({}); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::string& Text() const { return m_strText; }
    int Writes() const { return m_nWrites; }
    // Resets text and count together, so both describe the same writes.
    void Clear() {
        m_strText.clear();
        m_nWrites = 0;
    }

private:
    std::string m_strText;
    int m_nWrites = 0;
};

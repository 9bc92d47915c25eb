// The status line's state machine: a text set at once, blinking for some ticks, then held
// 1500 ms before a final text replaces it.
#pragma once

#include <string>

#include "Tick.h"

// What the state machine does to the label it drives.
class StatusLabel {
public:
    virtual void SetText(const std::string& text) = 0;
    virtual void Show(bool bShow) = 0;

protected:
    ~StatusLabel() = default;
};

struct StatusLine {
    static constexpr DWORD HOLD_MS = 1500;

    int m_nBlink = 0;        // > 0 blink steps to run, 0 idle, -1 holding before the final text
    DWORD m_dwBlinkEnd = 0;  // tick of the last blink step: the start of the hold
    std::string m_strFinalStatus;
    // Shown instead of the final text when the command behind the status went unanswered:
    // an observation that never started must not read as running. Emptied by SetStatus.
    std::string m_strUnansweredStatus;

    // finalText null: the text itself is the final text (only matters with a blink count).
    void SetStatus(StatusLabel& label, const std::string& text, int nBlinkCount,
                   const char* finalText);
    // After SetStatus: the text the hold ends with when the device never answered.
    void SetUnansweredStatus(const std::string& text) { m_strUnansweredStatus = text; }
    // One timer tick. bUnanswered: the device has not answered the command behind the status,
    // and no more sends of it will go out.
    void Step(StatusLabel& label, DWORD now, bool bUnanswered = false);
};

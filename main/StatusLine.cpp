#include "StatusLine.h"

void StatusLine::SetStatus(StatusLabel& label, const std::string& text, int nBlinkCount,
                           const char* finalText) {
    label.SetText(text);
    m_nBlink = nBlinkCount;
    m_strUnansweredStatus.clear();
    if (nBlinkCount == 0)
        m_strFinalStatus.clear();
    else
        m_strFinalStatus = finalText != nullptr ? std::string(finalText) : text;
}

void StatusLine::Step(StatusLabel& label, DWORD now, bool bUnanswered) {
    if (m_nBlink > 0) {
        // The last step (count 1) always shows the label.
        label.Show(m_nBlink % 2 == 1);
        if (--m_nBlink == 0) {
            m_dwBlinkEnd = now;
            m_nBlink = -1;
        }
    }
    // Checked in the same tick, so the hold starts at the last blink step.
    if (m_nBlink == -1 && static_cast<DWORD>(now - m_dwBlinkEnd) > HOLD_MS) {
        const bool bSilent = bUnanswered && !m_strUnansweredStatus.empty();
        label.SetText(bSilent ? m_strUnansweredStatus : m_strFinalStatus);
        m_nBlink = 0;
    }
}

// The measurements of a recording, handed out at their recorded times or one after another,
// for --replay; --loop starts over after the last one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Recording.h"

class ReplaySource {
public:
    // Reads a Korvell CSV recording; false with a one-line reason when it cannot be replayed.
    // strWarning tells of a half last row that was skipped.
    bool Load(const std::string& strPath, bool bLoop, std::string& strError,
              std::string& strWarning);

    // Starts over from the first measurement, due at dNow.
    void Start(double dNow);
    // The next measurement whose recorded time (counted from the start) has come by dNow.
    bool TakeDue(double dNow, std::uint16_t& wPressure, std::uint16_t& wSample);
    // The next measurement, whatever its time (the stream is paced by --rate).
    bool TakeNext(std::uint16_t& wPressure, std::uint16_t& wSample);

    std::size_t Size() const { return m_rows.size(); }

private:
    bool Wrap();

    std::vector<RecordRow> m_rows;
    bool m_bLoop = false;
    std::size_t m_nNext = 0;
    double m_dOrigin = 0;  // when the first measurement of this pass is due
    double m_dPass = 0;    // a pass's length: first to last, and one mean interval more
};

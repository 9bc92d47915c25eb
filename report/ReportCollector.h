// Gathers what a report needs while an analysis runs, and runs one over a recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PulseAnalyzer.h"
#include "Recording.h"
#include "RecordingAnalysis.h"
#include "ReportInput.h"

// Fed each measurement together with what the analysis made of it. Holds two bytes and a time
// a sample and one beat record a beat: an hour at 250 a second is under 10 MB.
class ReportCollector {
public:
    void Add(double dArrival, std::uint16_t wSample, const PulseEvents& events);
    // A beat the analysis gave with no measurement: the one it held when the data ended.
    void AddBeat(const PulseBeat& beat) { m_beats.push_back(beat); }
    // The observation so far, with the analysis's clock and average beat; the caller fills in
    // the source, start, port and program.
    ReportInput Build(const PulseAnalyzer& analyzer) const;
    // Two measurements at least: a report of less has no time axis.
    bool CanReport() const { return m_samples.size() >= 2; }
    std::size_t SampleCount() const { return m_samples.size(); }
    void Clear();

private:
    std::vector<std::uint16_t> m_samples;
    std::vector<double> m_arrivals;
    std::vector<PulseBeat> m_beats;
};

// A fresh analysis over a recording, the one korvell --analyse runs, gathered for a report as
// the analysis window would have gathered it live.
struct RecordingReport {
    RecordingAnalysis analysis;  // whether the file could be used, and what was skipped
    ReportInput input;
    bool bCanReport = false;
};
RecordingReport ReportOfRecording(const std::string& strCsv, const PulseConfig& config);

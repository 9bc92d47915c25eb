// Gathers what a report needs while an analysis runs, and runs one over a recording.
#pragma once

#include <cstdint>
#include <vector>

#include "PulseAnalyzer.h"
#include "Recording.h"
#include "ReportInput.h"

// Fed each measurement together with what the analysis made of it. Holds two bytes and a time
// a sample and one beat record a beat: an hour at 250 a second is under 10 MB.
class ReportCollector {
public:
    void Add(double dArrival, std::uint16_t wSample, const PulseEvents& events);
    // The observation so far, with the analysis's clock and average beat; the caller fills in
    // the source, start, port and program.
    ReportInput Build(const PulseAnalyzer& analyzer) const;
    // Two measurements at least: a report of less has no time axis.
    bool CanReport() const { return m_samples.size() >= 2; }
    void Clear();

private:
    std::vector<std::uint16_t> m_samples;
    std::vector<double> m_arrivals;
    std::vector<PulseBeat> m_beats;
};

// A fresh analysis over a recording's rows as they are read, as the analysis window would have
// made it live.
class RecordingReport {
public:
    explicit RecordingReport(const PulseConfig& config) : m_analyzer(config) {}
    void Add(const RecordRow& row);
    // The header's start and port go into the report.
    ReportInput Finish(const RecordHeader& header) const;
    const PulseAnalyzer& Analyzer() const { return m_analyzer; }
    bool CanReport() const { return m_collector.CanReport(); }

private:
    PulseAnalyzer m_analyzer;
    ReportCollector m_collector;
};

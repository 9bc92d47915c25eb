#include "ReportCollector.h"

void ReportCollector::Add(double dArrival, std::uint16_t wSample, const PulseEvents& events) {
    // Pushing to both vectors in the same call keeps them equally long, so one index finds a
    // sample and its arrival time.
    m_samples.push_back(wSample);
    m_arrivals.push_back(dArrival);
    if (events.beat)
        m_beats.push_back(*events.beat);
}

ReportInput ReportCollector::Build(const PulseAnalyzer& analyzer) const {
    ReportInput input;
    const SampleClock& clock = analyzer.Clock();
    input.dSampleRate = clock.Rate();
    input.bRateFixed = clock.IsFixed();
    input.dGapSeconds = clock.GapSeconds();
    if (!m_arrivals.empty())
        input.dDuration = m_arrivals.back() - m_arrivals.front();
    input.samples = m_samples;
    input.arrivals = m_arrivals;
    input.beats = m_beats;
    input.average = analyzer.Average();
    return input;
}

void ReportCollector::Clear() {
    m_samples.clear();
    m_arrivals.clear();
    m_beats.clear();
}

RecordingReport ReportOfRecording(const std::string& strCsv, const PulseConfig& config) {
    RecordingReport report;
    PulseAnalyzer analyzer(config);
    ReportCollector collector;
    report.analysis =
        AnalyseRecording(strCsv, analyzer, [&](const RecordRow& row, const PulseEvents& events) {
            collector.Add(row.dTime, row.wSample, events);
        });
    if (const PulseEvents last = analyzer.Finish(); last.beat)
        collector.AddBeat(*last.beat);
    report.bCanReport = report.analysis.bOk && collector.CanReport();
    report.input = collector.Build(analyzer);
    report.input.strStart = QString::fromStdString(report.analysis.header.strStart);
    report.input.strPort = QString::fromStdString(report.analysis.header.strPort);
    return report;
}

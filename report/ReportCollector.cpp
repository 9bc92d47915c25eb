#include "ReportCollector.h"

void ReportCollector::Add(double dArrival, std::uint16_t wSample, const PulseEvents& events) {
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

void RecordingReport::Add(const RecordRow& row) {
    m_collector.Add(row.dTime, row.wSample, m_analyzer.Push(row.dTime, row.wPressure, row.wSample));
}

ReportInput RecordingReport::Finish(const RecordHeader& header) const {
    ReportInput input = m_collector.Build(m_analyzer);
    input.strStart = QString::fromStdString(header.strStart);
    input.strPort = QString::fromStdString(header.strPort);
    return input;
}

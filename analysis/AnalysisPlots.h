// The analysis window's plots, painted from plain values: the average beat with its points,
// amplitude against hold-down pressure, and the rate over the last minutes.
#pragma once

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "PulseAnalyzer.h"

// The average of the recent accepted beats above its baseline, with h1, h3, h4 and h5 at
// their points, t1 from the onset to the peak and w across the main wave.
class CAverageBeatPlot : public QWidget {
    Q_OBJECT

public:
    explicit CAverageBeatPlot(QWidget* pParent = nullptr);
    void SetBeat(const std::optional<AverageBeat>& beat);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    std::optional<AverageBeat> m_beat;
};

// The median h1 of each pressure bin, with the best pressure marked.
class CPressurePlot : public QWidget {
    Q_OBJECT

public:
    explicit CPressurePlot(QWidget* pParent = nullptr);
    void SetCurve(const PressureCurve& curve);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    PressureCurve m_curve;
};

// The rate of each accepted beat over the last minutes.
class CRateTrendPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr double SPAN_S = 300.0;

    explicit CRateTrendPlot(QWidget* pParent = nullptr);
    // (seconds before now, rate a minute), oldest first.
    void SetHistory(std::vector<std::pair<double, double>> history);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    std::vector<std::pair<double, double>> m_history;
};

// The value of a sampled curve between samples, by straight lines; empty outside it.
std::optional<double> ValueAt(const std::vector<double>& values, double dIndex);
// Where the rise from values[0] first reaches dLevel, between samples; empty if it does not
// before nEnd.
std::optional<double> RisingCrossing(const std::vector<double>& values, double dLevel, int nEnd);

// The analysis window's plots, painted from plain values: the average beat with its points,
// amplitude against hold-down pressure, and the rate over the last minutes.
#pragma once

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "PulseAnalyzer.h"

// The average of the recent accepted beats above its baseline, with h1, h3, h4 and h5 at
// their points, t1, t4 and t5 under it and w across the main wave, as the analysis found them;
// a beat without a notch says so in words.
class CAverageBeatPlot : public QWidget {
    Q_OBJECT

public:
    explicit CAverageBeatPlot(QWidget* pParent = nullptr);
    // bNoPulse: no beat was accepted, said in place of a beat.
    void SetBeat(const std::optional<AverageBeat>& beat, bool bNoPulse = false);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    std::optional<AverageBeat> m_beat;
    bool m_bNoPulse = false;
};

// h1 against the hold-down pressure: the curve within the band of its spread, and the best
// pressure marked; until the pressure has been swept, no curve but what to do.
class CPressurePlot : public QWidget {
    Q_OBJECT

public:
    explicit CPressurePlot(QWidget* pParent = nullptr);
    void SetCurve(const PressureCurve& curve, bool bNoPulse = false);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    PressureCurve m_curve;
    bool m_bNoPulse = false;
};

// The rate of each accepted beat over the last minutes.
class CRateTrendPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr double SPAN_S = 300.0;

    explicit CRateTrendPlot(QWidget* pParent = nullptr);
    // (seconds before now, rate a minute), oldest first.
    void SetHistory(std::vector<std::pair<double, double>> history, bool bNoPulse = false);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    std::vector<std::pair<double, double>> m_history;
    bool m_bNoPulse = false;
};

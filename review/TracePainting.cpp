#include "TracePainting.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ReviewColors.h"

namespace {

constexpr int LEAST_TICK_PX = 90;
constexpr double TIME_STEPS[] = {0.01, 0.02, 0.05, 0.1, 0.2,  0.5,  1,    2,    5,   10,
                                 15,   30,   60,   120, 300,  600,  900,  1800, 3600, 7200};

double NiceStep(double dLeast) {
    const double dPow = std::pow(10.0, std::floor(std::log10(std::max(dLeast, 1e-9))));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * dPow >= dLeast)
            return m * dPow;
    return 10 * dPow;
}

}  // namespace

int RowOf(const QRect& rect, double dLow, double dHigh, double dValue) {
    const double f = dHigh > dLow ? (dValue - dLow) / (dHigh - dLow) : 0.5;
    return rect.bottom() - static_cast<int>(std::lround(f * (rect.height() - 1)));
}

void ShownRange(const TraceViewport& view, const SampleSummary& summary, double& dLow,
                double& dHigh) {
    const std::size_t a = static_cast<std::size_t>(std::max(0.0, std::floor(view.First())));
    const std::size_t b = std::min(summary.Count(),
                                   static_cast<std::size_t>(std::ceil(view.First() + view.Span())) + 1);
    if (a >= b) {
        dLow = 0;
        dHigh = 1;
        return;
    }
    const auto r = summary.Range(a, b);
    const double dRoom = std::max(4.0, 0.06 * (r.second - r.first));
    dLow = r.first - dRoom;
    dHigh = r.second + dRoom;
}

void PaintChannel(QPainter& painter, const QRect& rect, const TraceViewport& view,
                  const std::vector<std::uint16_t>& samples, const SampleSummary& summary,
                  double dLow, double dHigh, const QColor& color) {
    painter.setPen(color);
    const double spp = view.SamplesPerPixel();
    const long nCount = static_cast<long>(samples.size());
    if (nCount == 0)
        return;
    if (spp < 1.0) {
        const long a = std::max(0L, static_cast<long>(std::floor(view.First())));
        const long b = std::min(nCount - 1, static_cast<long>(std::ceil(view.First() + view.Span())) + 1);
        QPoint last;
        for (long k = a; k <= b; ++k) {
            const QPoint p(rect.left() + static_cast<int>(std::lround(view.XOf(static_cast<double>(k)))),
                           RowOf(rect, dLow, dHigh, samples[static_cast<std::size_t>(k)]));
            if (k > a)
                painter.drawLine(last, p);
            last = p;
        }
        return;
    }
    // A column's samples and the first of the next, so neighbouring columns join; one call for
    // all the columns, which costs far less than a call each.
    std::vector<QLine> lines;
    lines.reserve(static_cast<std::size_t>(rect.width()));
    for (int x = 0; x < rect.width(); ++x) {
        const long a = static_cast<long>(std::floor(view.IndexAt(x)));
        const long b = static_cast<long>(std::floor(view.IndexAt(x + 1))) + 1;
        if (a >= nCount || b <= 0)
            continue;
        const auto r = summary.Range(static_cast<std::size_t>(std::max(0L, a)),
                                     static_cast<std::size_t>(std::min(nCount, std::max(a + 1, b))));
        lines.emplace_back(rect.left() + x, RowOf(rect, dLow, dHigh, r.second), rect.left() + x,
                           RowOf(rect, dLow, dHigh, r.first));
    }
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

QString ClockText(double dSeconds, double dStep) {
    const bool bNegative = dSeconds < 0;
    const double d = std::fabs(dSeconds);
    const long nMinutes = static_cast<long>(d / 60);
    const double dRest = d - 60.0 * nMinutes;
    const int nDecimals = dStep >= 1 ? 0 : (dStep >= 0.1 ? 1 : 2);
    QString rest = QString::number(dRest, 'f', nDecimals);
    if (dRest < 10)
        rest.prepend(QLatin1Char('0'));
    return QStringLiteral("%1%2:%3")
        .arg(bNegative ? QStringLiteral("-") : QString())
        .arg(nMinutes, 2, 10, QLatin1Char('0'))
        .arg(rest);
}

void PaintTimeAxis(QPainter& painter, const QRect& plot, int nBottom, const TraceViewport& view,
                   const TakeClock& clock) {
    const double t0 = clock.Time(view.First());
    const double t1 = clock.Time(view.First() + view.Span());
    const double dPerPixel = (t1 - t0) / std::max(1, plot.width());
    double dStep = TIME_STEPS[std::size(TIME_STEPS) - 1];
    for (double s : TIME_STEPS)
        if (s / std::max(dPerPixel, 1e-12) >= LEAST_TICK_PX) {
            dStep = s;
            break;
        }
    const QFontMetrics fm = painter.fontMetrics();
    const int nDecimals = dStep >= 1 ? 0 : (dStep >= 0.1 ? 1 : 2);
    for (double t = std::ceil(t0 / dStep) * dStep; t <= t1; t += dStep) {
        const int x = plot.left() + static_cast<int>(std::lround(view.XOf(clock.Index(t))));
        painter.setPen(REVIEW_GRID);
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(REVIEW_TEXT);
        painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 4);
        const QString clockText = ClockText(t, dStep);
        const QString seconds = QString::number(t, 'f', nDecimals) + QStringLiteral(" s");
        painter.drawText(x - fm.horizontalAdvance(clockText) / 2, plot.bottom() + 4 + fm.ascent(),
                         clockText);
        if (plot.bottom() + 4 + 2 * fm.height() <= nBottom + 1)
            painter.drawText(x - fm.horizontalAdvance(seconds) / 2,
                             plot.bottom() + 4 + fm.height() + fm.ascent(), seconds);
    }
}

void PaintValueAxis(QPainter& painter, const QRect& plot, double dLow, double dHigh) {
    const QFontMetrics fm = painter.fontMetrics();
    const int nTicks = std::max(2, plot.height() / (3 * fm.height()));
    const double dStep = NiceStep((dHigh - dLow) / nTicks);
    // As many decimals as the step needs: ratios scaled to h1 step by tenths.
    const int nDecimals = std::max(0, static_cast<int>(-std::floor(std::log10(dStep) + 1e-9)));
    for (double v = std::ceil(dLow / dStep) * dStep; v <= dHigh; v += dStep) {
        const int y = RowOf(plot, dLow, dHigh, v);
        painter.setPen(REVIEW_GRID);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(REVIEW_TEXT);
        const QString text = QString::number(v, 'f', nDecimals);
        painter.drawText(plot.left() - 4 - fm.horizontalAdvance(text), y + fm.ascent() / 2, text);
    }
}

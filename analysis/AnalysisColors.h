// The analysis window's colours: dark lines on white, the way a pulse graph is printed.
#pragma once

#include <QColor>

inline const QColor PLOT_BACKGROUND(255, 255, 255);
inline const QColor PLOT_TEXT(40, 40, 40);
inline const QColor PLOT_GRID(150, 150, 150);
inline const QColor PLOT_TRACE(20, 60, 160);
inline const QColor PLOT_POINT(200, 30, 30);
inline const QColor PLOT_BEST(0, 140, 60);
// The spread about a curve, under it.
inline const QColor PLOT_BAND(205, 218, 240);
// The rate once its newest beat has grown old.
inline const QColor RATE_STALE(160, 160, 160);

// The review window's colours: the trace dark on white as a pulse graph is printed, each
// point of a beat and each reason a beat was flagged its own colour.
#pragma once

#include <QColor>
#include <string>

#include "BeatEdits.h"
#include "PulseBeat.h"

inline const QColor REVIEW_BACKGROUND(255, 255, 255);
inline const QColor REVIEW_TEXT(40, 40, 40);
inline const QColor REVIEW_GRID(225, 225, 225);
inline const QColor REVIEW_TRACE(20, 60, 160);
inline const QColor REVIEW_PRESSURE(90, 90, 90);
inline const QColor REVIEW_SHOWN(205, 225, 250);   // the overview's part shown in the trace
inline const QColor REVIEW_SELECTED(60, 120, 230); // the strip over the selected beat
inline const QColor COLOR_REJECTED(200, 200, 200);
inline const QColor REVIEW_SECOND(200, 30, 30);    // the second take in a comparison

// The shading of a guided take's level ("light", "medium", "deep"); invalid for none.
QColor LevelColor(const std::string& strLevel);
// A point's mark.
QColor PointColor(BeatPoint point);
// The band behind a flagged beat: its first reason's colour.
QColor FlagColor(BeatFlag flag);

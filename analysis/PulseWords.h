// What the analysis window and the report both say of the analysis, in one place: the flag
// words, the texts for a point that is missing or a beat without a notch, no pulse, premature
// beats and pauses, and what to do while the pressure has not been swept.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

#include "PulseAnalyzer.h"

// The context these texts are translated in.
class PulseWords {
    Q_DECLARE_TR_FUNCTIONS(PulseWords)
};

// "早搏": why a beat was flagged; every flag of ALL_BEAT_FLAGS has one.
QString FlagWord(BeatFlag flag);
// The words of every flag set in nFlags, in ALL_BEAT_FLAGS order, joined by strSeparator.
QString FlagWords(unsigned nFlags, const QString& strSeparator);

// "--": a value that is not there, never a number.
QString MissingText();
// "无降中峡": in place of a point or parameter a beat without a notch does not have.
QString NoNotchText();
// h4, h5, t4, t5 and what is made from them: what a beat without a notch has none of.
bool ComesFromNotch(PulseParam param);
// A beat's parameter as a table shows it: the value at its decimals, else "无降中峡" where the
// beat has no notch and the parameter comes from one, else "--".
QString ParamValueText(const std::optional<double>& dValue, PulseParam param, bool bNoNotch);

// "未检测到脉搏": no beat was accepted.
QString NoPulseText();

// "早搏 3 次（每分钟 1.5 次），长间歇 1 次（每分钟 0.5 次）", or, for a rhythm irregular
// throughout, that it is irregular rather than a run of premature beats.
QString RhythmEventsText(const RhythmSummary& rhythm);

// While the pressure has not been swept: press harder, then softer, over at least the width
// a curve needs, in raw units and as a share of the sensor's range.
QString SweepHintText(const PressureCurve& curve);

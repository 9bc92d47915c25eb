// The report's words that come from the analysis: parameter names and units, and the number
// and time formats every part of the page shares. The words the analysis window says too (the
// flags, a missing point, no pulse) are in PulseWords.h.
#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <optional>

#include "PulseBeat.h"

// The context every text of the report is translated in.
class PulseReportText {
    Q_DECLARE_TR_FUNCTIONS(PulseReportText)
};

// "主波幅度": what the parameter measures, in the program's language.
QString ParamName(PulseParam param);
// "s", "原始值"; empty for a ratio.
QString ParamUnitText(PulseParam param);

// "左手", "寸", "中（沉浮之间）"...: the store's words for a take's place, in the program's
// language; an unknown word is shown as it is.
QString ReportHandText(const QString& strHand);
QString ReportPositionText(const QString& strPosition);
QString ReportDepthText(const QString& strDepth);
// "男", "女", or "--".
QString SexText(const QString& strSex);
// Whole years from birth to the day; empty when either is not known.
std::optional<int> AgeOn(const QDate& birth, const QDate& day);

// dValue with nDecimals, or "--" when it is not there.
QString FormatValue(const std::optional<double>& dValue, int nDecimals);
// Seconds as "m:ss", or "h:mm:ss" from an hour on.
QString FormatClock(double dSeconds);

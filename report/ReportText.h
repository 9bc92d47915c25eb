// The report's words that come from the analysis: parameter names and units, and the number
// and time formats every part of the page shares. The words the analysis window says too (the
// flags, a missing point, no pulse) are in PulseWords.h.
#pragma once

#include <QCoreApplication>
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

// dValue with nDecimals, or "--" when it is not there.
QString FormatValue(const std::optional<double>& dValue, int nDecimals);
// Seconds as "m:ss", or "h:mm:ss" from an hour on.
QString FormatClock(double dSeconds);

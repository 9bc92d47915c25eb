#include "BeatsCsv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BeatShape.h"
#include "PulseAnalyzer.h"
#include "SampleClock.h"

namespace {

// Fixed decimals by integer arithmetic: the file reads the same whatever the user's locale
// says a decimal point is. A value too large for the integer is split into its whole part and
// its fraction, which a double holds exactly, so that any finite value has its text.
void AppendFixed(std::string& out, double dValue, int nDecimals) {
    long long nScale = 1;
    for (int i = 0; i < nDecimals; ++i) nScale *= 10;
    // Below 2^62 the scaled value and its rounding stay inside a long long.
    constexpr double LARGEST_SCALED = 4.6e18;
    if (!(std::fabs(dValue) * static_cast<double>(nScale) < LARGEST_SCALED)) {
        if (!std::isfinite(dValue))
            return;
        const double dWhole = std::trunc(std::fabs(dValue));
        const long long nFrac =
            std::llround((std::fabs(dValue) - dWhole) * static_cast<double>(nScale));
        char whole[400] = {};
        std::snprintf(whole, sizeof whole, "%.0f", dWhole + (nFrac == nScale ? 1.0 : 0.0));
        if (dValue < 0)
            out += '-';
        out += whole;
        if (nDecimals > 0) {
            const std::string frac = std::to_string(nFrac == nScale ? 0 : nFrac);
            out += '.';
            out.append(static_cast<std::size_t>(nDecimals) - frac.size(), '0');
            out += frac;
        }
        return;
    }
    const long long n = std::llround(dValue * static_cast<double>(nScale));
    if (n < 0)
        out += '-';
    const long long a = std::llabs(n);
    out += std::to_string(a / nScale);
    if (nDecimals > 0) {
        std::string frac = std::to_string(a % nScale);
        out += '.';
        out.append(static_cast<std::size_t>(nDecimals) - frac.size(), '0');
        out += frac;
    }
}

// The comma goes out even without a value, so later columns keep their places. NaN and infinity
// also leave the field empty, as llround has no usable result for them.
void AppendField(std::string& out, const std::optional<double>& value, int nDecimals) {
    out += ',';
    if (value && std::isfinite(*value))
        AppendFixed(out, *value, nDecimals);
}

std::string RateLine(const char* pszName, const SampleClock& clock) {
    std::string line = std::string("# ") + pszName + ' ';
    AppendFixed(line, clock.Rate(), 3);
    line += " Hz ";
    line += clock.Method();
    if (!clock.IsFixed())
        line += clock.HasRate() ? " (lower edge of the arrival times, sliding 12 s)"
                                : " (first estimate, window not yet full)";
    return line + '\n';
}

}  // namespace

std::string BeatsPathFor(const std::string& strCsvPath) {
    const std::string suffix = ".csv";
    // The size must exceed the suffix's, so a bare ".csv" keeps its name and gets the ending
    // added. The match is case-sensitive: "rec.CSV" becomes "rec.CSV-beats.csv".
    if (strCsvPath.size() > suffix.size() &&
        strCsvPath.compare(strCsvPath.size() - suffix.size(), suffix.size(), suffix) == 0)
        return strCsvPath.substr(0, strCsvPath.size() - suffix.size()) + "-beats.csv";
    return strCsvPath + "-beats.csv";
}

std::string BeatFlagsText(unsigned nFlags) {
    std::string text;
    for (BeatFlag flag : ALL_BEAT_FLAGS) {
        if ((nFlags & flag) == 0)
            continue;
        if (!text.empty())
            text += '|';
        text += BeatFlagWord(flag);
    }
    return text;
}

std::string BeatsCsvHeader(const std::string& strProgram, const SampleClock& clock) {
    std::string text = "# program " + strProgram + '\n';
    text += RateLine("sample_rate", clock);
    text += "# detector " + PulseAnalyzer::DetectorDescription() + '\n';
    text += "# w_fraction ";
    AppendFixed(text, W_FRACTION, 4);
    text += " (w: the main wave's width at this share of h1 above the baseline)\n";
    text +=
        "# units: heights raw sensor units above the baseline from the beat's foot to the "
        "next beat's foot; times seconds on the recording's time axis; areas raw units x s\n";
    text += "# flags: ";
    for (BeatFlag flag : ALL_BEAT_FLAGS) {
        text += BeatFlagWord(flag);
        text += flag == ALL_BEAT_FLAGS.back() ? "; " : ", ";
    }
    text += "an empty field is a point not found\n";
    for (const BeatPointDefinition& d : BeatPointDefinitions())
        text += std::string("# ") + d.pszName + ": " + d.strText + '\n';
    text +=
        "# nn: 1 where ibi_s runs from a normal beat to a normal beat (both accepted, neither "
        "premature), else 0; only these intervals make SDNN and RMSSD\n";
    return text + BEATS_COLUMN_LINE + '\n';
}

std::string BeatsCsvRow(const PulseBeat& beat) {
    std::string row = std::to_string(beat.nNumber);
    AppendField(row, beat.dOnset, 3);
    AppendField(row, beat.dPeak, 3);
    AppendField(row, beat.dNotch, 3);
    AppendField(row, beat.dDicrotic, 3);
    AppendField(row, beat.dEnd, 3);
    AppendField(row, beat.dIbi, 3);
    AppendField(row, beat.dRate, 1);
    for (int i = 0; i < PARAM_COUNT; ++i)
        AppendField(row, beat.params[i], ParamInfo(static_cast<PulseParam>(i)).nDecimals);
    AppendField(row, beat.dPressure, 1);
    row += ',';
    row += BeatFlagsText(beat.nFlags);
    AppendField(row, beat.dFoot, 3);
    AppendField(row, beat.dTidal, 3);
    AppendField(row, beat.dWStart, 3);
    AppendField(row, beat.dWEnd, 3);
    row += beat.bNn ? ",1" : ",0";
    // The guided take's level the beat was pressed at; empty outside one.
    row += ',';
    row += beat.strLevel;
    return row + '\n';
}

std::string BeatsCsvFooter(const SampleClock& clock) {
    std::string text = RateLine("sample_rate_at_end", clock);
    if (clock.GapSeconds() > 0) {
        text += "# not_measured ";
        AppendFixed(text, clock.GapSeconds(), 3);
        text += " s in gaps\n";
    }
    return text;
}

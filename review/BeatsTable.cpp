#include "BeatsTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include "BeatsCsv.h"

namespace {

// The times and figures a beats file holds outside the parameters, and how each is written.
struct Column {
    const char* pszName;
    int nDecimals;
    std::optional<double> PulseBeat::*pOptional;
    double PulseBeat::*pValue;
};

const Column COLUMNS[] = {
    {"onset_s", 3, nullptr, &PulseBeat::dOnset},
    {"peak_s", 3, &PulseBeat::dPeak, nullptr},
    {"notch_s", 3, &PulseBeat::dNotch, nullptr},
    {"dicrotic_s", 3, &PulseBeat::dDicrotic, nullptr},
    {"end_s", 3, nullptr, &PulseBeat::dEnd},
    {"ibi_s", 3, nullptr, &PulseBeat::dIbi},
    {"rate_bpm", 1, &PulseBeat::dRate, nullptr},
    {"pressure", 1, nullptr, &PulseBeat::dPressure},
    {"foot_s", 3, nullptr, &PulseBeat::dFoot},
    {"tidal_s", 3, &PulseBeat::dTidal, nullptr},
    {"w_start_s", 3, &PulseBeat::dWStart, nullptr},
    {"w_end_s", 3, &PulseBeat::dWEnd, nullptr},
};

const Column* FindColumn(const std::string& name) {
    for (const Column& c : COLUMNS)
        if (name == c.pszName)
            return &c;
    return nullptr;
}

int FindParam(const std::string& name) {
    for (int i = 0; i < PARAM_COUNT; ++i)
        if (name == ParamInfo(static_cast<PulseParam>(i)).pszColumn)
            return i;
    return -1;
}

std::optional<double> Number(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    double d = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, d);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// "250.000 Hz measured ...": the number before the unit; empty unless it is a rate.
std::optional<double> RateOf(const std::string& rest) {
    const std::optional<double> rate = Number(rest.substr(0, rest.find(' ')));
    return rate && *rate > 0 ? rate : std::nullopt;
}

bool ParseFlags(const std::string& text, unsigned& nFlags) {
    nFlags = 0;
    if (text.empty())
        return true;
    std::size_t nStart = 0;
    while (nStart <= text.size()) {
        const std::size_t nBar = std::min(text.find('|', nStart), text.size());
        const std::string word = text.substr(nStart, nBar - nStart);
        bool bFound = false;
        for (BeatFlag flag : ALL_BEAT_FLAGS)
            if (word == BeatFlagWord(flag)) {
                nFlags |= flag;
                bFound = true;
            }
        if (!bFound)
            return false;
        nStart = nBar + 1;
    }
    return true;
}

// One row into a beat; false with the column at fault.
bool ParseRow(const std::vector<std::string>& columns, const std::vector<std::string>& fields,
              PulseBeat& beat, std::string& strBad) {
    bool bFoot = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string& name = columns[c];
        const std::string& text = fields[c];
        const std::optional<double> value = Number(text);
        const bool bNumeric = name == "beat" || name == "nn" || FindParam(name) >= 0 ||
                              FindColumn(name) != nullptr;
        if (!text.empty() && !value && bNumeric) {
            strBad = name;
            return false;
        }
        if (name == "beat") {
            beat.nNumber = value ? static_cast<long>(*value) : 0;
        } else if (name == "flags") {
            if (!ParseFlags(text, beat.nFlags)) {
                strBad = name;
                return false;
            }
        } else if (name == "nn") {
            beat.bNn = value && *value == 1;
        } else if (name == "level") {
            beat.strLevel = text;
        } else if (const int p = FindParam(name); p >= 0) {
            beat.params[static_cast<std::size_t>(p)] = value;
        } else if (const Column* col = FindColumn(name)) {
            if (col->pOptional != nullptr) {
                beat.*(col->pOptional) = value;
            } else if (value) {
                beat.*(col->pValue) = *value;
                bFoot = bFoot || col->pValue == &PulseBeat::dFoot;
            } else if (col->pValue == &PulseBeat::dOnset || col->pValue == &PulseBeat::dEnd) {
                strBad = name;
                return false;
            }
        }
    }
    if (!bFoot)
        beat.dFoot = beat.dOnset;
    return true;
}

}  // namespace

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t nStart = 0;
    for (;;) {
        const std::size_t nComma = line.find(',', nStart);
        if (nComma == std::string::npos) {
            out.push_back(line.substr(nStart));
            return out;
        }
        out.push_back(line.substr(nStart, nComma - nStart));
        nStart = nComma + 1;
    }
}

std::string FixedText(double dValue, int nDecimals) {
    if (!std::isfinite(dValue))
        return std::string();
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, dValue, std::chars_format::fixed,
                                 nDecimals);
    if (r.ec != std::errc())
        return std::string();
    std::string text(buf, r.ptr);
    // "-0.000" reads as a value below zero that is not there.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::vector<std::string> CurrentBeatColumns() {
    return SplitFields(BEATS_COLUMN_LINE);
}

bool BeatsTable::IsCurrent() const {
    for (const std::string& name : CurrentBeatColumns())
        if (std::find(columns.begin(), columns.end(), name) == columns.end())
            return false;
    return true;
}

std::string BeatField(const PulseBeat& beat, const std::string& name, bool& bKnown) {
    bKnown = true;
    if (name == "beat")
        return beat.nNumber > 0 ? std::to_string(beat.nNumber) : std::string();
    if (name == "flags")
        return BeatFlagsText(beat.nFlags);
    if (name == "nn")
        return beat.bNn ? "1" : "0";
    if (name == "level")
        return beat.strLevel;
    if (const int p = FindParam(name); p >= 0) {
        const std::optional<double>& v = beat.params[static_cast<std::size_t>(p)];
        return v ? FixedText(*v, ParamInfo(static_cast<PulseParam>(p)).nDecimals) : std::string();
    }
    if (const Column* col = FindColumn(name)) {
        if (col->pOptional != nullptr) {
            const std::optional<double>& v = beat.*(col->pOptional);
            return v ? FixedText(*v, col->nDecimals) : std::string();
        }
        return FixedText(beat.*(col->pValue), col->nDecimals);
    }
    bKnown = false;
    return std::string();
}

bool ReadBeatsTable(const std::string& strPath, BeatsTable& table, std::string& strError) {
    table = BeatsTable();
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        strError = "cannot be read";
        return false;
    }
    std::string line;
    long nLine = 0;
    std::optional<double> startRate, endRate;
    while (std::getline(in, line)) {
        ++nLine;
        const bool bWhole = !in.eof();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line[0] == '#') {
            // The rate as measured when the first beat was written, and at the end: the end's
            // has seen the whole take.
            const char START[] = "# sample_rate ", END[] = "# sample_rate_at_end ";
            if (line.compare(0, sizeof START - 1, START) == 0)
                startRate = RateOf(line.substr(sizeof START - 1));
            else if (line.compare(0, sizeof END - 1, END) == 0)
                endRate = RateOf(line.substr(sizeof END - 1));
            continue;
        }
        if (table.columns.empty()) {
            table.columns = SplitFields(line);
            if (std::find(table.columns.begin(), table.columns.end(), "onset_s") ==
                    table.columns.end() ||
                std::find(table.columns.begin(), table.columns.end(), "end_s") ==
                    table.columns.end()) {
                strError = "line " + std::to_string(nLine) + ": not a beats file's column line";
                return false;
            }
            continue;
        }
        // A writer killed mid-row leaves a last line without its end: never taken.
        if (!bWhole)
            break;
        std::vector<std::string> fields = SplitFields(line);
        if (fields.size() != table.columns.size()) {
            strError = "line " + std::to_string(nLine) + ": " + std::to_string(fields.size()) +
                       " fields where the column line has " +
                       std::to_string(table.columns.size());
            return false;
        }
        PulseBeat beat;
        std::string strBad;
        if (!ParseRow(table.columns, fields, beat, strBad)) {
            strError = "line " + std::to_string(nLine) + ": " + strBad + " is not a value";
            return false;
        }
        table.beats.push_back(std::move(beat));
        table.fields.push_back(std::move(fields));
    }
    if (table.columns.empty()) {
        strError = "has no column line";
        return false;
    }
    table.dSampleRate = endRate ? endRate : startRate;
    return true;
}

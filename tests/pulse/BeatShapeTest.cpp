// One beat's points and heights from synthetic beats whose points are known, a real arterial
// record's beats, and the beats file's row and header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "BeatShape.h"
#include "BeatsCsv.h"
#include "PulseAnalyzer.h"
#include "SampleClock.h"

namespace {

using Wave = std::function<double(double)>;  // seconds from the beat's start to height in h1

double Bell(double t, double dPeak, double dLeft, double dRight) {
    const double d = (t - dPeak) / (t < dPeak ? dLeft : dRight);
    return std::exp(-d * d);
}

// The upstroke's flank and the diastolic decay every fixture shares; the waves between them
// are what each row is about.
double Rise(double t) {
    return Bell(t, 0.10, 0.035, 0.07);
}
double Decay(double t) {
    return 0.35 * Bell(t, 0.28, 0.15, 0.45);
}
double Dicrotic(double t, double dAt) {
    return 0.22 * Bell(t, dAt, 0.03, 0.10);
}

// The wave tilted to start and end at 0, so beats laid end to end meet at their feet.
double OnFloor(const Wave& wave, double dLength, double t) {
    const double a = wave(0), b = wave(dLength);
    return wave(t) - a - (b - a) * t / dLength;
}

enum class Kind { Max, Min, Shoulder, None, Unchecked };

// Where a point should be: the wave's own extremum of that kind inside [dFrom, dTo] (seconds
// from the beat's start), or for a shoulder anywhere inside it; None: no such point; Unchecked:
// not what the row is about.
struct Expect {
    Kind kind = Kind::None;
    double dFrom = 0;
    double dTo = 0;
};

struct ShapeRow {
    const char* name;
    Wave wave;
    double dHeartRate;
    double dSampleRate;
    Expect main, tidal, notch;
    bool bTidalAboveMain = false;
    double dNoise = 0;    // standard deviation, share of the height
    double dWander = 0;   // raw units a second, a straight drift
    unsigned nSeed = 11;  // of the noise
};

constexpr double HEIGHT = 1400;  // raw units, the wave's scale
constexpr double FLOOR = 1000;
constexpr double ONSET_AFTER_S = 0.008;  // the tangents meet a little up the upstroke
constexpr double TIME_TOLERANCE_S = 0.010;
constexpr double HEIGHT_TOLERANCE = 0.03;  // of h1

struct Truth {
    double dAt = 0;  // seconds from the beat's start
    double dHeight = 0;
};

Truth Extremum(const ShapeRow& row, double dLength, const Expect& e) {
    Truth best{e.dFrom, OnFloor(row.wave, dLength, e.dFrom)};
    for (double t = e.dFrom; t <= e.dTo; t += 1e-4) {
        const double v = OnFloor(row.wave, dLength, t);
        if (e.kind == Kind::Max ? v > best.dHeight : v < best.dHeight)
            best = {t, v};
    }
    best.dHeight *= HEIGHT;
    return best;
}

// The beat with the one before it and the one after it for margins, as the analysis holds it.
BeatShape Measure(const ShapeRow& row, double& dOnsetSeconds) {
    const double dLength = 60.0 / row.dHeartRate;
    const int nMargin = BeatMargin(row.dSampleRate) + 2;
    const int n = static_cast<int>(std::lround(dLength * row.dSampleRate));
    std::mt19937 random(row.nSeed);
    std::normal_distribution<double> noise(0.0, row.dNoise * HEIGHT);
    std::vector<double> x;
    for (int k = -nMargin; k < n + nMargin; ++k) {
        const double t = k / row.dSampleRate;
        const double dPhase = t < 0 ? t + dLength : (t >= dLength ? t - dLength : t);
        x.push_back(FLOOR + HEIGHT * OnFloor(row.wave, dLength, dPhase) + row.dWander * t +
                    (row.dNoise > 0 ? noise(random) : 0.0));
    }
    dOnsetSeconds = ONSET_AFTER_S;
    const double dOnset = nMargin + ONSET_AFTER_S * row.dSampleRate;
    return MeasureBeat(x, dOnset,
                       nMargin + dLength * row.dSampleRate + ONSET_AFTER_S * row.dSampleRate,
                       row.dSampleRate);
}

void CheckPoint(const ShapeRow& row, const char* pszPoint, const Expect& e,
                const std::optional<double>& found, const std::optional<double>& height,
                double h1) {
    SCOPED_TRACE(pszPoint);
    if (e.kind == Kind::Unchecked)
        return;
    const double dLength = 60.0 / row.dHeartRate;
    if (e.kind == Kind::None) {
        EXPECT_FALSE(found) << "found at " << *found / row.dSampleRate + ONSET_AFTER_S << " s";
        EXPECT_FALSE(height);
        return;
    }
    ASSERT_TRUE(found && height) << "missing";
    const double dAt = *found / row.dSampleRate + ONSET_AFTER_S;
    if (e.kind == Kind::Shoulder) {
        EXPECT_GE(dAt, e.dFrom);
        EXPECT_LE(dAt, e.dTo);
        return;
    }
    const Truth truth = Extremum(row, dLength, e);
    EXPECT_NEAR(dAt, truth.dAt, TIME_TOLERANCE_S);
    EXPECT_NEAR(*height, truth.dHeight, HEIGHT_TOLERANCE * h1);
}

void PrintTo(const ShapeRow& row, std::ostream* os) {
    *os << row.name;
}

class BeatShapeTable : public ::testing::TestWithParam<ShapeRow> {};

TEST_P(BeatShapeTable, PlacesThePoints) {
    const ShapeRow& row = GetParam();
    double dOnset = 0;
    const BeatShape shape = Measure(row, dOnset);
    const ParamValues& p = shape.params;
    ASSERT_TRUE(p[PARAM_H1] && shape.points.dPeak);
    const double h1 = *p[PARAM_H1];
    CheckPoint(row, "main wave", row.main, shape.points.dPeak, p[PARAM_H1], h1);
    CheckPoint(row, "tidal wave", row.tidal, shape.points.dTidal, p[PARAM_H3], h1);
    CheckPoint(row, "notch", row.notch, shape.points.dNotch, p[PARAM_H4], h1);
    EXPECT_EQ(shape.points.bNoNotch, row.notch.kind == Kind::None);
    if (row.notch.kind == Kind::None) {
        EXPECT_FALSE(shape.points.dDicrotic || p[PARAM_H5] || p[PARAM_H5_NOTCH] || p[PARAM_T4]);
    } else {
        ASSERT_TRUE(shape.points.dDicrotic && p[PARAM_H5_NOTCH]);
        EXPECT_GE(*shape.points.dDicrotic, *shape.points.dNotch);
        EXPECT_GE(*p[PARAM_H5_NOTCH], 0.0);
    }
    if (row.bTidalAboveMain) {
        ASSERT_TRUE(p[PARAM_H3_H1]);
        EXPECT_GT(*p[PARAM_H3_H1], 1.0);
    }
    for (PulseParam param : {PARAM_H1, PARAM_H3, PARAM_H4, PARAM_H5}) {
        if (p[param]) {
            EXPECT_GE(*p[param], 0.0) << ParamInfo(param).pszLabel;
        }
    }
    // w's crossings stand at 2/3 of h1 on either side of the main wave.
    ASSERT_TRUE(shape.points.dWStart && shape.points.dWEnd && p[PARAM_W]);
    EXPECT_LT(*shape.points.dWStart, *shape.points.dPeak);
    EXPECT_GT(*shape.points.dWEnd, *shape.points.dPeak);
    EXPECT_NEAR(*p[PARAM_W], (*shape.points.dWEnd - *shape.points.dWStart) / row.dSampleRate, 1e-9);
    const double dLength = 60.0 / row.dHeartRate;
    for (double dCrossing : {*shape.points.dWStart, *shape.points.dWEnd})
        EXPECT_NEAR(HEIGHT * OnFloor(row.wave, dLength, dCrossing / row.dSampleRate + dOnset),
                    W_FRACTION * h1, HEIGHT_TOLERANCE * h1);
}

Wave Normal() {
    return [](double t) {
        return Rise(t) + 0.45 * Bell(t, 0.21, 0.05, 0.06) + Dicrotic(t, 0.36) + Decay(t);
    };
}

Wave NoNotch() {
    return [](double t) {
        return Rise(t) + 0.45 * Bell(t, 0.20, 0.05, 0.1) + 0.45 * Bell(t, 0.20, 0.1, 0.4);
    };
}

Wave TwoNotches() {
    return [](double t) {
        return Rise(t) + 0.45 * Bell(t, 0.21, 0.05, 0.06) + 0.3 * Bell(t, 0.275, 0.025, 0.035) +
               Dicrotic(t, 0.37) + Decay(t);
    };
}

const ShapeRow SHAPE_ROWS[] = {
    {"normal_tidal_shoulder_then_notch",
     Normal(),
     72,
     250,
     {Kind::Max, 0.07, 0.14},
     {Kind::Shoulder, 0.16, 0.23},
     {Kind::Min, 0.26, 0.36}},
    {"normal_at_125",
     Normal(),
     72,
     125,
     {Kind::Max, 0.07, 0.14},
     {Kind::Shoulder, 0.16, 0.23},
     {Kind::Min, 0.26, 0.36}},
    {"noise_one_percent",
     Normal(),
     72,
     250,
     {Kind::Max, 0.07, 0.14},
     {Kind::Shoulder, 0.16, 0.24},
     {Kind::Min, 0.26, 0.36},
     false,
     0.01},
    {"wander_rising_under_the_beat",
     Normal(),
     72,
     250,
     {Kind::Max, 0.07, 0.14},
     {Kind::Shoulder, 0.16, 0.23},
     {Kind::Min, 0.26, 0.36},
     false,
     0,
     150},
    // Stiff arteries: the early wave, then the tidal wave higher than it.
    {"stiff_first_peak_then_higher_tidal",
     [](double t) {
         return 0.8 * Bell(t, 0.085, 0.03, 0.05) + 0.75 * Bell(t, 0.19, 0.05, 0.06) +
                0.18 * Bell(t, 0.37, 0.03, 0.10) + Decay(t);
     },
     72,
     250,
     {Kind::Max, 0.06, 0.11},
     {Kind::Max, 0.15, 0.23},
     {Kind::Min, 0.27, 0.37},
     true},
    {"stiff_shoulder_then_higher_peak",
     [](double t) {
         return 0.62 * Bell(t, 0.075, 0.028, 0.2) + 0.7 * Bell(t, 0.20, 0.05, 0.06) +
                0.18 * Bell(t, 0.37, 0.03, 0.10) + 0.35 * Bell(t, 0.30, 0.07, 0.45);
     },
     72,
     250,
     {Kind::Shoulder, 0.06, 0.13},
     {Kind::Max, 0.16, 0.24},
     {Kind::Min, 0.27, 0.37},
     true},
    {"no_notch_smooth_decline",
     NoNotch(),
     72,
     250,
     {Kind::Max, 0.07, 0.15},
     {Kind::Shoulder, 0.14, 0.24},
     {}},
    {"no_notch_with_noise",
     NoNotch(),
     72,
     250,
     {Kind::Max, 0.07, 0.15},
     {Kind::Unchecked},
     {},
     false,
     0.01},
    // The dip between the main and the tidal wave is no notch, with a notch after it or not.
    {"dip_before_tidal_then_notch",
     [](double t) {
         return Bell(t, 0.09, 0.03, 0.03) + 0.6 * Bell(t, 0.17, 0.03, 0.05) + Dicrotic(t, 0.36) +
                Decay(t);
     },
     72,
     250,
     {Kind::Max, 0.06, 0.12},
     {Kind::Max, 0.14, 0.21},
     {Kind::Min, 0.24, 0.35}},
    {"dip_before_tidal_and_no_notch",
     [](double t) {
         return Bell(t, 0.09, 0.03, 0.03) + 0.6 * Bell(t, 0.17, 0.03, 0.1) +
                0.45 * Bell(t, 0.18, 0.1, 0.4);
     },
     72,
     250,
     {Kind::Max, 0.06, 0.12},
     {Kind::Max, 0.14, 0.21},
     {}},
    // Dips at about 0.25 and 0.33 s: the notch is the one nearest the ejection time the rate
    // predicts, 0.30 s at 72 a minute and 0.23 s at 110.
    {"two_notches_nearest_ejection_at_72",
     TwoNotches(),
     72,
     250,
     {Kind::Max, 0.07, 0.14},
     {Kind::Unchecked},
     {Kind::Min, 0.30, 0.36}},
    {"two_notches_nearest_ejection_at_110",
     TwoNotches(),
     110,
     250,
     {Kind::Max, 0.07, 0.14},
     {Kind::Unchecked},
     {Kind::Min, 0.22, 0.27}},
};

INSTANTIATE_TEST_SUITE_P(Rows, BeatShapeTable, ::testing::ValuesIn(SHAPE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// Noise on a decline without a notch makes no notch, beat after beat.
TEST(BeatShapeNoise, ANotchlessDeclineStaysSoUnderNoise) {
    int nNotches = 0;
    const int nBeats = 60;
    for (int i = 0; i < nBeats; ++i) {
        ShapeRow row{"noisy", NoNotch(), 72, 250, {}, {}, {}, false, 0.01};
        row.nSeed = static_cast<unsigned>(i + 1);
        double dOnset = 0;
        nNotches += Measure(row, dOnset).points.dNotch ? 1 : 0;
    }
    EXPECT_LE(nNotches, nBeats / 20) << nNotches << " of " << nBeats << " noisy beats";
}

// A bounding pulse's deep notch and large dicrotic wave are one pulse; two pulses taken for one
// still tell their second upstroke apart.
TEST(BeatShapeSecondRise, ADicroticWaveIsNoSecondPulse) {
    const struct {
        const char* name;
        Wave wave;
        bool bOnePulse;
    } rows[] = {
        {"bounding",
         [](double t) {
             return Rise(t) + 0.3 * Bell(t, 0.19, 0.045, 0.05) + 0.62 * Bell(t, 0.36, 0.035, 0.3);
         },
         true},
        {"two pulses", [](double t) { return Rise(t) + Rise(t - 0.42); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShapeRow beat{row.name, row.wave, 60, 250, {}, {}, {}};
        double dOnset = 0;
        const BeatShape shape = Measure(beat, dOnset);
        EXPECT_EQ(shape.dSecondRise < 0.5, row.bOnePulse) << shape.dSecondRise;
        if (row.bOnePulse) {
            ASSERT_TRUE(shape.points.dNotch && shape.params[PARAM_H5_NOTCH]);
            EXPECT_GT(*shape.params[PARAM_H5_NOTCH], 0.3 * *shape.params[PARAM_H1]);
        }
    }
}

// What is no beat at all still gives points inside the beat, in order, or none.
TEST(BeatShapeOdd, NoBeatGivesPointsInsideItOrNone) {
    const double dRate = 250;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> noise(-300.0, 300.0);
    const std::vector<std::pair<const char*, Wave>> odd = {
        {"flat line", [](double) { return 0.0; }},
        {"step up", [](double t) { return t < 0.3 ? 0.0 : 1.0; }},
        {"falling ramp", [](double t) { return 1.0 - t; }},
        {"rising ramp", [](double t) { return t; }},
        {"noise", [&](double) { return noise(random) / HEIGHT; }},
        {"two pulses in one",
         [](double t) { return Bell(t, 0.1, 0.03, 0.06) + Bell(t, 0.5, 0.03, 0.06); }},
    };
    for (const auto& [pszName, wave] : odd) {
        for (double dLength : {0.02, 0.2, 0.8, 2.0}) {
            SCOPED_TRACE(std::string(pszName) + ", " + std::to_string(dLength) + " s");
            const int nMargin = BeatMargin(dRate);
            std::vector<double> x;
            const int n = static_cast<int>(dLength * dRate);
            for (int k = -nMargin; k <= n + nMargin; ++k)
                x.push_back(FLOOR + HEIGHT * wave(std::clamp(k / dRate, 0.0, dLength)));
            const BeatShape shape = MeasureBeat(x, nMargin + 0.3, nMargin + n + 0.3, dRate);
            const BeatPoints& p = shape.points;
            for (const std::optional<double>& point :
                 {p.dPeak, p.dTidal, p.dNotch, p.dDicrotic, p.dWStart, p.dWEnd}) {
                if (point) {
                    EXPECT_GE(*point, 0.0);
                    EXPECT_LE(*point, n);
                }
            }
            if (p.dNotch) {
                EXPECT_GT(*p.dNotch, *p.dPeak);
                EXPECT_GE(*shape.params[PARAM_H5_NOTCH], 0.0);
            }
            if (shape.params[PARAM_H1]) {
                EXPECT_GT(*shape.params[PARAM_H1], 0.0);
            }
        }
    }
}

// A real arterial record at 125/s, in the sensor's raw units, handed over in eights; its clean
// stretch runs from 22 to 133 s at about 60 a minute, each beat with a notch that is a knee on
// the decline rather than a dip.
TEST(BeatShapeReal, HeightsStandOnTheFootAndNotchesCloseSystole) {
    std::ifstream in(std::string(KORVELL_PULSE_DATA) + "/abp-3975656_0013.csv");
    ASSERT_TRUE(in);
    std::string line;
    std::getline(in, line);
    PulseAnalyzer analyzer;
    std::vector<double> raw;
    std::vector<PulseBeat> beats;
    while (std::getline(in, line)) {
        double t = 0, mmHg = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &t, &mmHg) != 2)
            continue;
        raw.push_back(std::clamp(std::floor(400.0 + (mmHg - 40.0) * 30.0), 0.0, 65535.0));
        const std::int64_t n = static_cast<std::int64_t>(raw.size()) - 1;
        const PulseEvents events = analyzer.Push(static_cast<double>((n / 8) * 8 + 7) / 125.0, 0,
                                                 static_cast<std::uint16_t>(raw.back()));
        if (events.beat && events.beat->IsAccepted() && events.beat->dOnset >= 22.0 &&
            events.beat->dEnd <= 133.0)
            beats.push_back(*events.beat);
    }
    ASSERT_GE(beats.size(), 100u);
    int nNearEjection = 0;
    for (const PulseBeat& b : beats) {
        SCOPED_TRACE("beat at " + std::to_string(b.dOnset) + " s");
        const ParamValues& p = b.params;
        for (PulseParam param : {PARAM_H1, PARAM_H3, PARAM_H4, PARAM_H5, PARAM_H5_NOTCH}) {
            if (p[param]) {
                EXPECT_GE(*p[param], 0.0) << ParamInfo(param).pszLabel;
            }
        }
        // The foot is the lowest point before the upstroke: the baseline never runs above it.
        EXPECT_LE(b.dFootLevel, raw[static_cast<std::size_t>(std::ceil(b.dOnsetSample))]);
        EXPECT_DOUBLE_EQ(b.dFoot, b.dOnset);
        ASSERT_TRUE(b.dNotch && b.dDicrotic && b.dPeak && p[PARAM_T4]) << "no notch";
        EXPECT_FALSE(b.bNoNotch);
        EXPECT_GT(*b.dNotch, *b.dPeak);
        EXPECT_GE(*b.dDicrotic, *b.dNotch);
        ASSERT_TRUE(b.dWStart && b.dWEnd);
        EXPECT_LT(*b.dWStart, *b.dPeak);
        EXPECT_GT(*b.dWEnd, *b.dPeak);
        const double dEjection = PredictedEjectionS(60.0 / b.dIbi);
        nNearEjection += std::abs(*p[PARAM_T4] - dEjection) <= 0.25 * dEjection ? 1 : 0;
    }
    EXPECT_GE(nNearEjection, 0.95 * static_cast<double>(beats.size()));
    // The averaged beat stands on its baseline too.
    const std::optional<AverageBeat> average = analyzer.Average();
    ASSERT_TRUE(average && average->params[PARAM_H1]);
    EXPECT_GE(*std::min_element(average->values.begin(), average->values.end()),
              -0.01 * *average->params[PARAM_H1]);
}

// The beats file as a plain CSV reader sees it: the points appended after today's columns, a
// missing point an empty field, and a '#' line for each definition.
TEST(BeatShapeFile, AppendsThePointsAndStatesTheirDefinitions) {
    PulseBeat beat;
    beat.nNumber = 3;
    beat.dOnset = beat.dFoot = 12.5;
    beat.dEnd = 13.3;
    beat.dPeak = 12.61;
    beat.dWStart = 12.5625;
    beat.dWEnd = 12.7;
    beat.bNoNotch = true;
    beat.bNn = true;
    beat.params[PARAM_H1] = 1234.5;
    std::vector<std::string> columns, fields;
    // A ',' after each line keeps a last empty field (the level, outside a guided take).
    for (auto [text, out] : {std::pair{std::string(BEATS_COLUMN_LINE), &columns},
                             std::pair{BeatsCsvRow(beat), &fields}}) {
        std::stringstream line(text.substr(0, text.find('\n')) + ',');
        std::string field;
        while (std::getline(line, field, ',')) out->push_back(field);
    }
    ASSERT_EQ(fields.size(), columns.size());
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < columns.size(); ++i) row[columns[i]] = fields[i];
    // The guided take's level follows the points.
    const std::vector<std::string> tail(columns.end() - 6, columns.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"foot_s", "tidal_s", "w_start_s", "w_end_s", "nn",
                                              "level"}));
    EXPECT_EQ(columns[26], "flags");
    EXPECT_EQ(row["foot_s"], "12.500");
    EXPECT_EQ(row["tidal_s"], "");
    EXPECT_EQ(row["notch_s"], "");
    EXPECT_EQ(row["h4"], "");
    EXPECT_EQ(row["w_start_s"], "12.563");
    EXPECT_EQ(row["w_end_s"], "12.700");
    EXPECT_EQ(row["nn"], "1");
    EXPECT_EQ(row["level"], "");
    beat.bNn = false;
    beat.strLevel = "deep";
    EXPECT_EQ(BeatsCsvRow(beat).substr(BeatsCsvRow(beat).size() - 8), ",0,deep\n");

    const std::string header = BeatsCsvHeader("Korvell test", SampleClock(250.0));
    for (const char* pszName :
         {"foot", "baseline", "main_wave", "tidal_wave", "notch", "dicrotic_wave", "w", "nn"}) {
        const std::string key = std::string("\n# ") + pszName + ": ";
        const std::size_t at = header.find(key);
        ASSERT_NE(at, std::string::npos) << pszName;
        EXPECT_GT(header.find('\n', at + 1) - at, key.size() + 20) << pszName;
        EXPECT_EQ(header.find(key, at + 1), std::string::npos) << pszName << " twice";
    }
    const std::string columnLine = std::string(BEATS_COLUMN_LINE) + '\n';
    EXPECT_EQ(header.substr(header.size() - columnLine.size()), columnLine);
}

}  // namespace

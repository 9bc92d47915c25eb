// Real arterial pressure, not the simulator's shape: drift, beat-to-beat change, artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "PulseAnalyzer.h"

namespace {

// The recordings in mmHg at 125/s, as the sensor's raw units would carry them.
std::vector<PulseBeat> AnalyseRecording(const char* pszName, std::vector<double>* pRates = nullptr) {
    std::ifstream in(std::string(KORVELL_PULSE_DATA) + "/" + pszName);
    EXPECT_TRUE(in) << pszName;
    std::string line;
    std::getline(in, line);
    PulseAnalyzer analyzer;
    std::vector<PulseBeat> beats;
    long n = 0;
    while (std::getline(in, line)) {
        double t = 0, mmHg = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &t, &mmHg) != 2)
            continue;
        const double raw = std::clamp(400.0 + (mmHg - 40.0) * 30.0, 0.0, 65535.0);
        // Handed over in eights, as an adapter would.
        const double dArrival = static_cast<double>((n / 8) * 8 + 7) / 125.0;
        const PulseEvents events = analyzer.Push(dArrival, 0, static_cast<std::uint16_t>(raw));
        if (events.beat)
            beats.push_back(*events.beat);
        if (events.beat && events.beat->dRate && pRates != nullptr)
            pRates->push_back(*events.beat->dRate);
        ++n;
    }
    return beats;
}

TEST(RealPulse, CleanBeatsAcceptedAndTheFlushAndFlatLineNot) {
    std::vector<double> rates;
    const std::vector<PulseBeat> beats = AnalyseRecording("abp-3975656_0013.csv", &rates);
    int nClean = 0, nElsewhere = 0;
    for (const PulseBeat& b : beats) {
        if (!b.IsAccepted())
            continue;
        if (b.dOnset >= 22.0 && b.dEnd <= 134.0)
            ++nClean;
        else
            ++nElsewhere;
        // Every accepted beat has its notch, and its heights in order.
        ASSERT_TRUE(b.params[PARAM_H1] && b.params[PARAM_H4]) << b.nNumber;
        EXPECT_LT(*b.params[PARAM_H4], *b.params[PARAM_H1]);
    }
    // About 60 a minute over 111 s: nearly all of them, and nothing from the flush or the end.
    EXPECT_GE(nClean, 100);
    EXPECT_EQ(nElsewhere, 0);
    ASSERT_FALSE(rates.empty());
    std::sort(rates.begin(), rates.end());
    EXPECT_NEAR(rates[rates.size() / 2], 60.0, 6.0);
}

TEST(RealPulse, NoPulseGivesNoAcceptedBeat) {
    const std::vector<PulseBeat> beats = AnalyseRecording("abp-3234460_0018.csv");
    for (const PulseBeat& b : beats) EXPECT_FALSE(b.IsAccepted()) << "beat at " << b.dOnset << " s";
}

}  // namespace

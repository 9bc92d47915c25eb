// The pulse options of the simulator as a program: what it takes and refuses, and a truth file
// written while it streams that names the data replies a reader receives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ReplyBytes.h"
#include "SimProcess.h"

namespace {

using namespace std::chrono_literals;

TEST(SimPulseOptions, AreCheckedAsAWhole) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* error;  // in standard error; none: the options are taken
    } cases[] = {
        {"each rhythm", {"--rhythm", "irregular", "--rhythm", "regular"}, nullptr},
        {"each shape",
         {"--shape", "stiff", "--shape", "no-notch", "--shape", "bounding", "--shape", "normal"},
         nullptr},
        {"ectopic period after the rhythm",
         {"--rhythm", "ectopic", "--ectopic-every", "2"},
         nullptr},
        {"ectopic period before the rhythm",
         {"--ectopic-every", "5", "--rhythm", "ectopic"},
         nullptr},
        {"no wander, no jitter", {"--wander", "0", "--jitter", "0"}, nullptr},
        {"sweep with its peak given first",
         {"--pressure-peak", "120", "--pressure-sweep", "50:250:12.5"},
         nullptr},
        {"unknown rhythm", {"--rhythm", "fast"}, "--rhythm"},
        {"unknown shape", {"--shape", "flat"}, "--shape"},
        {"shape with a replay", {"--replay", "x.csv", "--shape", "stiff"}, "--replay"},
        {"ectopic period without the ectopic rhythm", {"--ectopic-every", "4"}, "--ectopic-every"},
        {"every beat early", {"--rhythm", "ectopic", "--ectopic-every", "1"}, "--ectopic-every"},
        {"ectopic period not whole",
         {"--rhythm", "ectopic", "--ectopic-every", "2.5"},
         "--ectopic-every"},
        {"wander beyond the floor", {"--wander", "401"}, "--wander"},
        {"negative jitter", {"--jitter", "-1"}, "--jitter"},
        {"sweep downwards", {"--pressure-sweep", "250:50:10"}, "--pressure-sweep"},
        {"sweep without its time", {"--pressure-sweep", "50:250"}, "--pressure-sweep"},
        {"sweep with a part too many", {"--pressure-sweep", "50:250:10:1"}, "--pressure-sweep"},
        {"sweep too quick", {"--pressure-sweep", "50:250:0.5"}, "--pressure-sweep"},
        {"sweep beyond 16 bits", {"--pressure-sweep", "0:70000:10"}, "--pressure-sweep"},
        {"peak without a sweep", {"--pressure-peak", "100"}, "--pressure-peak"},
        {"peak outside the sweep",
         {"--pressure-sweep", "50:250:10", "--pressure-peak", "251"},
         "--pressure-peak"},
        {"pulse options with a replay", {"--replay", "x.csv", "--truth-file", "t.csv"}, "--replay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // --help answers only once every option has been taken.
        if (!c.error)
            args.push_back("--help");
        std::string out, err;
        EXPECT_EQ(SimProcess::RunToEnd(args, out, err), c.error ? 2 : 0) << err;
        if (c.error) {
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        }
    }
}

// A line of the truth file split at its commas, empty fields kept.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    // getline yields nothing after a final comma: "1,2," gives two fields in the loop and the
    // empty third here. An empty line gives no fields.
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

std::vector<std::string> Lines(const std::string& strPath) {
    // A file that does not exist yet reads as no lines, so this can be polled before the simulator
    // has created it.
    std::ifstream in(strPath);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The truth file is followed while the simulator streams; its sample numbers count the data
// replies as they arrive, so its peaks and heights are found in the received samples.
TEST(SimPulseStream, TruthFileNamesTheReceivedSamples) {
    char dir[] = "/tmp/korvell-truth-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string truth = std::string(dir) + "/truth.csv";
    constexpr int ECTOPIC_EVERY = 3;
    constexpr std::size_t BEATS = 7;
    SimProcess sim({"--truth-file", truth, "--rate", "500", "--heart-rate", "150", "--rhythm",
                    "ectopic", "--ectopic-every", std::to_string(ECTOPIC_EVERY)});
    ASSERT_TRUE(sim.IsOpen());
    ASSERT_TRUE(sim.Send(CommandFrame('2')));
    ASSERT_TRUE(sim.ReadUntil([&] { return Lines(truth).size() >= BEATS + 1; }, 10s))
        << Lines(truth).size() << " lines";
    ASSERT_TRUE(sim.Send(CommandFrame('3')));
    ASSERT_TRUE(sim.ReadUntil([&] { return sim.Scanner().Count('3') == 1; }, 2s));
    ASSERT_EQ(sim.Stop(), 0);

    std::vector<double> samples;
    for (const ScannedReply& r : sim.Scanner().Replies()) {
        if (r.IsMeasurement())
            samples.push_back(r.wSample);
    }
    const std::vector<std::string> lines = Lines(truth);
    ASSERT_EQ(lines.front(),
              "beat,onset,peak,notch,dicrotic,tidal,h1,h3,h4,h5,interval,ectopic,"
              "foot_level,peak_at,tidal_at,notch_at,dicrotic_at,w_start,w_end,no_notch");
    // The default jitter, at a point and on the line; the wander's 60 either way moves the
    // samples' foot levels off the truth's, which has none, but bends the line little.
    const double dNoise = 2 * (3 + 0.5) + 5;
    const auto at = [&](double d) {
        const auto n = static_cast<std::size_t>(d);
        return samples[n] + (d - std::floor(d)) * (samples[n + 1] - samples[n]);
    };
    // The lowest received sample within 100 ms (50 samples at 500 a second) before a foot.
    const auto footLevel = [&](double dFoot) {
        double d = at(dFoot);
        for (auto n = static_cast<std::size_t>(std::max(0.0, std::ceil(dFoot - 50))); n < dFoot;
             ++n)
            d = std::min(d, samples[n]);
        return d;
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 20u);
        EXPECT_EQ(std::stoul(f[0]), i - 1);
        EXPECT_EQ(f[11], (i % ECTOPIC_EVERY == 0) ? "1" : "0");
        EXPECT_EQ(f[19], "0");  // the default shape has its notch
        const double dOnset = std::stod(f[1]);
        const double dNext = dOnset + std::stod(f[10]);
        const std::size_t nPeak = std::stoul(f[2]);
        EXPECT_NEAR(std::stod(f[13]), static_cast<double>(nPeak), 0.5);
        EXPECT_LT(dOnset, std::stod(f[17]));
        EXPECT_LT(std::stod(f[17]), std::stod(f[13]));
        EXPECT_LT(std::stod(f[13]), std::stod(f[18]));
        ASSERT_LT(dNext + 1, samples.size());
        double dHighest = 0;
        for (auto n = static_cast<std::size_t>(std::ceil(dOnset)); n < dNext; ++n)
            dHighest = std::max(dHighest, samples[n]);
        EXPECT_GE(samples[nPeak], dHighest - dNoise);
        const double dFrom = footLevel(dOnset);
        const double dBase =
            dFrom + (footLevel(dNext) - dFrom) * (nPeak - dOnset) / (dNext - dOnset);
        EXPECT_NEAR(samples[nPeak] - dBase, std::stod(f[6]), dNoise);
    }
    std::remove(truth.c_str());
    rmdir(dir);
}

}  // namespace

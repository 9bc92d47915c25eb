#include "AnalyseCommand.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "BeatsCsv.h"
#include "BeatsCsvWriter.h"
#include "KorvellVersion.h"
#include "LevelParams.h"
#include "PulseSummary.h"
#include "RecordingAnalysis.h"

namespace {

// The parameters --analyse states, in the order a pulse graph is read.
constexpr PulseParam SUMMARY_PARAMS[] = {PARAM_H1,    PARAM_H3,    PARAM_H4,    PARAM_H5,
                                         PARAM_H3_H1, PARAM_H4_H1, PARAM_H5_H1, PARAM_T,
                                         PARAM_T1,    PARAM_T4,    PARAM_T5,    PARAM_W,
                                         PARAM_W_T,   PARAM_T1_T};

// What the summary is made of, gathered beat by beat in memory that does not grow with the
// recording but for one pair of numbers a beat for the pressure curve.
struct SummaryInput {
    long nBeats = 0;
    RhythmAccumulator rhythm;
    ParamAccumulator params;
    std::vector<std::pair<double, double>> points;  // (pressure, h1) of accepted beats

    void Add(const PulseBeat& beat) {
        ++nBeats;
        rhythm.Add(beat);
        params.Add(beat);
        if (beat.IsAccepted() && beat.params[PARAM_H1])
            points.emplace_back(beat.dPressure, *beat.params[PARAM_H1]);
    }
};

void PrintParam(PulseParam param, const ParamStat& stat) {
    const PulseParamInfo& info = ParamInfo(param);
    const char* pszUnit = info.unit == ParamUnit::Seconds ? " s" : "";
    std::printf("%s: ", info.pszLabel);
    if (stat.dMean)
        std::printf("%.*f", info.nDecimals, *stat.dMean);
    else
        std::printf("--");
    if (stat.dSd)
        std::printf(" ± %.*f", info.nDecimals, *stat.dSd);
    std::printf("%s (%d beats)\n", pszUnit, stat.nCount);
}

void PrintRhythm(const RhythmSummary& rhythm) {
    if (rhythm.dMeanRate)
        std::printf("mean rate: %.1f /min\n", *rhythm.dMeanRate);
    else
        std::printf("mean rate: --\n");
    if (rhythm.dSdnn)
        std::printf("SDNN: %.1f ms\n", *rhythm.dSdnn * 1000.0);
    else
        std::printf("SDNN: --\n");
    if (rhythm.dRmssd)
        std::printf("RMSSD: %.1f ms\n", *rhythm.dRmssd * 1000.0);
    else
        std::printf("RMSSD: --\n");
    std::printf("irregular: %.1f %%\n", rhythm.dIrregularShare.value_or(0) * 100.0);
    if (rhythm.bIrregularThroughout)
        std::printf("rhythm: irregular throughout\n");
    std::printf("premature beats: %d (%.1f per minute)\n", rhythm.nPremature,
                rhythm.dPrematurePerMin.value_or(0));
    std::printf("pauses: %d (%.1f per minute)\n", rhythm.nPauses, rhythm.dPausesPerMin.value_or(0));
}

void PrintSummary(const std::string& strCsv, const SummaryInput& input, const SampleClock& clock,
                  const std::string& strBeats) {
    const RhythmSummary rhythm = input.rhythm.Result();
    const PressureCurve pressure = BinPressure(input.points);
    std::printf("%s: %ld beats, %d accepted\n", strCsv.c_str(), input.nBeats, rhythm.nBeats);
    if (rhythm.HasPulse())
        PrintRhythm(rhythm);
    else
        std::printf("no pulse found\n");
    if (!rhythm.HasPulse())
        std::printf("best pressure: -- (no pulse found)\n");
    else if (pressure.bSwept && pressure.dBestPressure)
        std::printf("best pressure: %.0f\n", *pressure.dBestPressure);
    else
        std::printf("best pressure: -- (too little pressure change)\n");
    std::printf("sample rate: %.3f Hz %s\n", clock.Rate(), clock.Method());
    std::printf("beats file: %s\n", strBeats.c_str());
    if (!rhythm.HasPulse())
        return;
    const ParamStats stats = input.params.Result();
    for (PulseParam param : SUMMARY_PARAMS) PrintParam(param, stats[param]);
}

// A guided take's parameters at each level it was pressed at, one line a level: what the
// pooled figures of a press through every depth cannot say.
void PrintLevelParams(const std::vector<PulseBeat>& levelled) {
    for (const LevelParams& level : ParamsByLevel(levelled)) {
        std::printf("level %s: %ld accepted", level.strLevel.c_str(), level.nAccepted);
        for (const PulseParam param : {PARAM_H1, PARAM_H3_H1, PARAM_H4_H1, PARAM_H5_H1, PARAM_W_T,
                                       PARAM_T1}) {
            const PulseParamInfo& info = ParamInfo(param);
            const ParamStat& stat = level.stats[param];
            if (stat.dMean)
                std::printf(", %s %.*f", info.pszLabel, info.nDecimals, *stat.dMean);
            else
                std::printf(", %s --", info.pszLabel);
        }
        std::printf("\n");
    }
}

}  // namespace

int RunAnalyse(const std::string& strCsv, double dFixedRate) {
    PulseAnalyzer analyzer({dFixedRate});
    const std::string strBeats = BeatsPathFor(strCsv);
    BeatsCsvWriter writer;
    SummaryInput summary;
    std::vector<PulseBeat> levelled;  // the beats of a guided take, which has levels
    bool bOpened = false;
    const RecordingAnalysis result =
        AnalyseRecording(strCsv, analyzer, [&](const RecordRow&, const PulseEvents& events) {
            // Opened at the first measurement: a file that is not a recording leaves nothing
            // behind. A file that cannot be created says so when it is closed. It replaces the
            // beats file of an earlier run only once the whole recording has been read.
            if (!bOpened) {
                bOpened = true;
                writer.OpenWhole(strBeats, "Korvell " KORVELL_VERSION, {strCsv});
            }
            if (!events.beat)
                return;
            writer.Add(*events.beat, analyzer.Clock());
            summary.Add(*events.beat);
            if (!events.beat->strLevel.empty())
                levelled.push_back(*events.beat);
        });
    // The last beat waits for a successor that never comes.
    if (const PulseEvents last = analyzer.Finish(); last.beat && bOpened) {
        writer.Add(*last.beat, analyzer.Clock());
        summary.Add(*last.beat);
        if (!last.beat->strLevel.empty())
            levelled.push_back(*last.beat);
    }
    if (!result.strWarning.empty())
        std::fprintf(stderr, "korvell: %s: warning: %s\n", strCsv.c_str(),
                     result.strWarning.c_str());
    if (!result.bOk) {
        std::fprintf(stderr, "korvell: %s: %s\n", strCsv.c_str(), result.strError.c_str());
        return 1;
    }
    if (!writer.Close(analyzer.Clock())) {
        std::fprintf(stderr, "korvell: %s\n", writer.Error().c_str());
        return 1;
    }
    PrintSummary(strCsv, summary, analyzer.Clock(), strBeats);
    PrintLevelParams(levelled);
    return 0;
}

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

void PrintSummary(const std::string& strCsv, long nBeats, const RhythmSummary& rhythm,
                  const PressureCurve& pressure, const SampleClock& clock,
                  const std::string& strBeats) {
    std::printf("%s: %ld beats, %d accepted\n", strCsv.c_str(), nBeats, rhythm.nBeats);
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
    if (pressure.bSwept && pressure.dBestPressure)
        std::printf("best pressure: %.0f\n", *pressure.dBestPressure);
    else
        std::printf("best pressure: -- (too little pressure change)\n");
    std::printf("sample rate: %.3f Hz %s\n", clock.Rate(), clock.Method());
    std::printf("beats file: %s\n", strBeats.c_str());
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
    RhythmAccumulator rhythm;
    std::vector<std::pair<double, double>> points;
    long nBeats = 0;
    std::vector<PulseBeat> levelled;  // the beats of a guided take, which has levels
    bool bOpened = false;
    const RecordingAnalysis result =
        AnalyseRecording(strCsv, analyzer, [&](const RecordRow&, const PulseEvents& events) {
            // Opened at the first measurement: a file that is not a recording leaves nothing
            // behind. A file that cannot be created says so when it is closed.
            if (!bOpened) {
                bOpened = true;
                writer.Open(strBeats, "Korvell " KORVELL_VERSION);
            }
            if (!events.beat)
                return;
            writer.Add(*events.beat, analyzer.Clock());
            ++nBeats;
            rhythm.Add(*events.beat);
            if (!events.beat->strLevel.empty())
                levelled.push_back(*events.beat);
            if (events.beat->IsAccepted())
                points.emplace_back(events.beat->dPressure, *events.beat->params[PARAM_H1]);
        });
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
    PrintSummary(strCsv, nBeats, rhythm.Result(), BinPressure(points), analyzer.Clock(),
                 strBeats);
    PrintLevelParams(levelled);
    return 0;
}

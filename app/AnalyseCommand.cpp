#include "AnalyseCommand.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "BeatsCsv.h"
#include "BeatsCsvWriter.h"
#include "KorvellVersion.h"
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

}  // namespace

int RunAnalyse(const std::string& strCsv, double dFixedRate) {
    PulseAnalyzer analyzer({dFixedRate});
    const std::string strBeats = BeatsPathFor(strCsv);
    BeatsCsvWriter writer;
    RhythmAccumulator rhythm;
    std::vector<std::pair<double, double>> points;
    long nBeats = 0;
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
            ++nBeats;
            rhythm.Add(*events.beat);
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
    return 0;
}

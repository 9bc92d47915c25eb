#include "TakeFixture.h"

#include "BeatsCsv.h"
#include "BeatsCsvWriter.h"
#include "CsvRecordWriter.h"
#include "PulseAnalyzer.h"

bool WriteTake(const std::string& strCsv, const TakeOptions& options, std::string& strError) {
    CsvRecordWriter csv;
    RecordHeader header{"Korvell test", "COM1 /dev/null", "2027-01-02T10:00:00+00:00"};
    if (!csv.Open(strCsv, header)) {
        strError = csv.Error();
        return false;
    }
    SimPulse pulse(options.pulse);
    PulseAnalyzer analyzer;
    BeatsCsvWriter beats;
    if (options.bBeatsFile && !beats.Open(BeatsPathFor(strCsv), "Korvell test")) {
        strError = beats.Error();
        return false;
    }
    const long nRows = static_cast<long>(options.dSeconds * options.pulse.dSampleRate);
    for (long i = 0; i < nRows; ++i) {
        const SimSample s = pulse.Next();
        double dTime = static_cast<double>(i) / options.pulse.dSampleRate;
        if (options.dStallS > 0 && dTime >= options.dStallAt)
            dTime += options.dStallS;
        if (!csv.WriteRow(dTime, s.wPressure, s.wSample)) {
            strError = csv.Error();
            return false;
        }
        const PulseEvents ev = analyzer.Push(dTime, s.wPressure, s.wSample);
        if (ev.beat && options.bBeatsFile)
            beats.Add(*ev.beat, analyzer.Clock());
    }
    if (!csv.Close()) {
        strError = csv.Error();
        return false;
    }
    if (options.bBeatsFile && !beats.Close(analyzer.Clock())) {
        strError = beats.Error();
        return false;
    }
    return true;
}

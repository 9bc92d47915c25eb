#include "TakeFixture.h"

#include "BeatsCsv.h"
#include "BeatsCsvWriter.h"
#include "CsvRecordWriter.h"
#include "PulseAnalyzer.h"

bool WriteTake(const std::string& strCsv, const TakeSpec& spec, std::string& strError) {
    CsvRecordWriter csv;
    RecordHeader header{"Korvell test", "COM1 /dev/null", "2027-01-02T10:00:00+00:00"};
    if (!csv.Open(strCsv, header)) {
        strError = csv.Error();
        return false;
    }
    SimPulse pulse(spec.pulse);
    PulseAnalyzer analyzer;
    BeatsCsvWriter beats;
    if (spec.bBeatsFile && !beats.Open(BeatsPathFor(strCsv), "Korvell test")) {
        strError = beats.Error();
        return false;
    }
    const long nRows = static_cast<long>(spec.dSeconds * spec.pulse.dSampleRate);
    for (long i = 0; i < nRows; ++i) {
        const SimSample s = pulse.Next();
        double dTime = static_cast<double>(i) / spec.pulse.dSampleRate;
        if (spec.dStallS > 0 && dTime >= spec.dStallAt)
            dTime += spec.dStallS;
        if (!csv.WriteRow(dTime, s.wPressure, s.wSample)) {
            strError = csv.Error();
            return false;
        }
        const PulseEvents ev = analyzer.Push(dTime, s.wPressure, s.wSample);
        if (ev.beat && spec.bBeatsFile)
            beats.Add(*ev.beat, analyzer.Clock());
    }
    if (!csv.Close()) {
        strError = csv.Error();
        return false;
    }
    if (spec.bBeatsFile && !beats.Close(analyzer.Clock())) {
        strError = beats.Error();
        return false;
    }
    return true;
}

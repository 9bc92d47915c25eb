#include "RecordingAnalysis.h"

#include "CsvRecordReader.h"

RecordingAnalysis AnalyseRecording(
    const std::string& strCsv, PulseAnalyzer& analyzer,
    const std::function<void(const RecordRow&, const PulseEvents&)>& onRow) {
    RecordingAnalysis result;
    CsvRecordStream stream;
    if (!stream.Open(strCsv)) {
        result.strError = stream.Error();
        return result;
    }
    result.header = stream.Header();
    RecordRow row{};
    RecordEvent ev;
    for (;;) {
        const CsvLineParser::Item item = stream.Next(row, ev);
        if (item == CsvLineParser::END)
            break;
        if (item == CsvLineParser::FAILED) {
            result.strError = stream.Error();
            return result;
        }
        if (item == CsvLineParser::EVENT) {
            // A guided take's "level light": the beats pressed from here on are at that level.
            constexpr char LEVEL_EVENT[] = "level ";
            if (ev.strWhat.rfind(LEVEL_EVENT, 0) == 0)
                analyzer.SetLevel(ev.strWhat.substr(sizeof LEVEL_EVENT - 1));
            continue;
        }
        if (item != CsvLineParser::ROW)
            continue;
        ++result.nRows;
        const PulseEvents events = analyzer.Push(row.dTime, row.wPressure, row.wSample);
        if (onRow)
            onRow(row, events);
    }
    result.strWarning = stream.Warning();
    if (result.nRows == 0) {
        result.strError = "the recording holds no measurements";
        return result;
    }
    result.bOk = true;
    return result;
}

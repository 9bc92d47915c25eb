#include "ReportCommand.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "CsvRecordReader.h"
#include "KorvellVersion.h"
#include "PulseReport.h"
#include "ReportCollector.h"
#include "UiLanguage.h"

namespace {

int Fail(const QString& strPath, const std::string& strWhy) {
    std::fprintf(stderr, "korvell: %s: %s\n", QFile::encodeName(strPath).constData(),
                 strWhy.c_str());
    return 1;
}

}  // namespace

QString ReportPathFor(const QString& strCsvPath) {
    if (strCsvPath.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return strCsvPath.chopped(4) + QLatin1String(".pdf");
    return strCsvPath + QLatin1String(".pdf");
}

int RunReport(const CommandLine& options, const char* pszProgram) {
    // The page's text is laid out with the toolkit's fonts, which only a GUI application has;
    // the offscreen platform gives one without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char* argv[] = {const_cast<char*>(pszProgram), nullptr};
    QGuiApplication app(argc, argv);
    InstallTranslation(ChooseUiLanguage(options.strLang));

    const QString& strCsv = options.strReport;
    CsvRecordStream stream;
    if (!stream.Open(QFile::encodeName(strCsv).toStdString()))
        return Fail(strCsv, stream.Error());
    PulseConfig config;
    config.dFixedRate = options.dSampleRate;
    RecordingReport analysis(config);
    RecordRow row{};
    RecordEvent ev;
    for (bool bMore = true; bMore;) {
        switch (stream.Next(row, ev)) {
            case CsvLineParser::ROW:
                analysis.Add(row);
                break;
            case CsvLineParser::FAILED:
                return Fail(strCsv, stream.Error());
            case CsvLineParser::END:
                bMore = false;
                break;
            default:
                break;
        }
    }
    if (!stream.Warning().empty())
        std::fprintf(stderr, "korvell: %s: warning: %s\n", QFile::encodeName(strCsv).constData(),
                     stream.Warning().c_str());
    if (!analysis.CanReport())
        return Fail(strCsv, "fewer than two measurements, nothing to report");

    ReportInput input = analysis.Finish(stream.Header());
    input.strSource = strCsv;
    input.strProgram = QStringLiteral("Korvell " KORVELL_VERSION);
    const QString strPdf =
        options.strReportOut.isEmpty() ? ReportPathFor(strCsv) : options.strReportOut;
    QString strError;
    if (!WritePulseReport(input, strPdf, &strError))
        return Fail(strPdf, "cannot write the report: " + strError.toStdString());
    std::fprintf(stderr, "korvell: %s: %zu beats, %ld accepted; report written to %s\n",
                 QFile::encodeName(strCsv).constData(), input.beats.size(),
                 analysis.Analyzer().AcceptedCount(), QFile::encodeName(strPdf).constData());
    return 0;
}

#include "ReportCommand.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "KorvellVersion.h"
#include "PulseReport.h"
#include "ReportCollector.h"
#include "ReviewedInput.h"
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
    PulseConfig config;
    config.dFixedRate = options.dSampleRate;
    RecordingReport report = ReportOfRecording(QFile::encodeName(strCsv).toStdString(), config);
    if (!report.analysis.strWarning.empty())
        std::fprintf(stderr, "korvell: %s: warning: %s\n", QFile::encodeName(strCsv).constData(),
                     report.analysis.strWarning.c_str());
    if (!report.analysis.bOk)
        return Fail(strCsv, report.analysis.strError);
    if (!report.bCanReport)
        return Fail(strCsv, "fewer than two measurements, nothing to report");

    ReportInput& input = report.input;
    input.strSource = strCsv;
    input.strProgram = QStringLiteral("Korvell " KORVELL_VERSION);
    // The corrections a clinician saved beside the recording are what the report states.
    if (std::string strWhy; !UseReviewedBeats(input, strWhy))
        std::fprintf(stderr, "korvell: %s: warning: the review is not used: %s\n",
                     QFile::encodeName(strCsv).constData(), strWhy.c_str());
    const QString strPdf =
        options.strReportOut.isEmpty() ? ReportPathFor(strCsv) : options.strReportOut;
    QString strError;
    if (!WritePulseReport(input, strPdf, &strError))
        return Fail(strPdf, "cannot write the report: " + strError.toStdString());
    long nAccepted = 0;
    for (const PulseBeat& beat : input.beats) nAccepted += beat.IsAccepted() ? 1 : 0;
    std::fprintf(stderr, "korvell: %s: %zu beats, %ld accepted%s; report written to %s\n",
                 QFile::encodeName(strCsv).constData(), input.beats.size(), nAccepted,
                 input.nReviewChanged ? " as reviewed" : "", QFile::encodeName(strPdf).constData());
    return 0;
}

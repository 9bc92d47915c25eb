#include "ReportCommand.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "DatabaseAddress.h"
#include "KorvellVersion.h"
#include "PulseReport.h"
#include "ReportCollector.h"
#include "Store.h"
#include "StoreCommands.h"
#include "TakeIdentity.h"
#include "ReviewedInput.h"
#include "UiLanguage.h"

namespace {

// Prints one line naming the file concerned and returns the exit status, so a caller can report
// and leave in one statement.
int Fail(const QString& strPath, const std::string& strWhy) {
    std::fprintf(stderr, "korvell: %s: %s\n", QFile::encodeName(strPath).constData(),
                 strWhy.c_str());
    return 1;
}

// A take's report names its patient and place: the code and place from the recording's own
// take lines, the name, sex, birth date and visit from the store when the take's examination
// is in it. A recording that is no take has none. A store not yet made is not made for this.
std::optional<ReportIdentity> IdentityOfTake(const std::string& strTakeLines,
                                             const CommandLine& options) {
    QString strExamination;
    Patient patient;
    TakePlace place;
    bool bTake = false;
    QString strLines = QString::fromStdString(strTakeLines);
    QTextStream lines(&strLines);
    for (QString strLine; lines.readLineInto(&strLine);) {
        const QString strKey = strLine.section(u' ', 1, 1);
        const QString strValue = strLine.section(u' ', 2).trimmed();
        if (strKey == QLatin1String("take"))
            bTake = true;
        else if (strKey == QLatin1String("examination"))
            strExamination = strValue;
        else if (strKey == QLatin1String("patient"))
            patient.strCode = strValue;
        else if (strKey == QLatin1String("hand") && HandFromWord(strValue))
            place.hand = *HandFromWord(strValue);
        else if (strKey == QLatin1String("position") && PositionFromWord(strValue))
            place.position = *PositionFromWord(strValue);
        else if (strKey == QLatin1String("depth") && DepthFromWord(strValue))
            place.depth = *DepthFromWord(strValue);
    }
    if (!bTake)
        return std::nullopt;
    Examination examination;
    examination.strUuid = strExamination;
    DatabaseAddress address;
    QString strError;
    Store store;
    if (ChooseDatabase(options.strDatabase, address, strError) &&
        (address.engine != DatabaseAddress::SQLITE || QFile::exists(address.strPath)) &&
        OpenCommandStore(options, store, strError)) {
        if (const auto stored = store.FindExamination(strExamination))
            examination = *stored;
        if (const auto stored = store.FindPatient(patient.strCode))
            patient = *stored;
    }
    return ReportIdentityOf(patient, examination, place);
}

}  // namespace

QString ReportPathFor(const QString& strCsvPath) {
    // The match ignores case and the new ending is lower case: "REC.CSV" becomes "REC.pdf".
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
    input.identity = IdentityOfTake(report.analysis.header.strExtraLines, options);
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

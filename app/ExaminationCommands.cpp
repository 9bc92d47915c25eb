#include "ExaminationCommands.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <sys/stat.h>

#include "CommandLine.h"
#include "ExaminationFiles.h"
#include "KorvellVersion.h"
#include "Store.h"
#include "StoreCommands.h"
#include "UiLanguage.h"

namespace {

int Fail(const QString& strWhy) {
    std::fprintf(stderr, "korvell: %s\n", strWhy.toLocal8Bit().constData());
    return 1;
}

// The pages are laid out with the toolkit's fonts, which only a GUI application has; the
// offscreen platform gives one without a display.
struct PageApplication {
    explicit PageApplication(const char* pszProgram)
        : argv{const_cast<char*>(pszProgram), nullptr} {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int argc = 1;
    char* argv[2];
};

bool Load(const CommandLine& options, const QString& strUuid, StoredExamination& visit,
          QString& strError) {
    Store store;
    if (!OpenCommandStore(options, store, strError))
        return false;
    return LoadExamination(store, strUuid, visit, strError);
}

}  // namespace

int RunExaminationReport(const CommandLine& options, const char* pszProgram) {
    PageApplication args(pszProgram);
    QGuiApplication app(args.argc, args.argv);
    InstallTranslation(ChooseUiLanguage(options.strLang));
    const QString& strUuid = options.strExaminationReport;
    StoredExamination visit;
    QString strError;
    if (!Load(options, strUuid, visit, strError))
        return Fail(strError);
    ExaminationReportInput input;
    const QString strProgram = QStringLiteral("Korvell " KORVELL_VERSION);
    if (!ExaminationReportOf(visit, strProgram, input, strError))
        return Fail(strError);
    const QString strPdf = options.strReportOut.isEmpty() ? strUuid + QStringLiteral(".pdf")
                                                          : options.strReportOut;
    // A visit's report is health data: only its owner reads it.
    const mode_t previous = ::umask(077);
    const bool bWritten = WriteExaminationReport(input, strPdf, &strError);
    ::umask(previous);
    if (!bWritten)
        return Fail(QStringLiteral("%1: cannot write the report: %2").arg(strPdf, strError));
    std::fprintf(stderr, "korvell: examination %s: %zu takes; report written to %s\n",
                 strUuid.toLocal8Bit().constData(), visit.takes.size(),
                 QFile::encodeName(strPdf).constData());
    return 0;
}

int RunExportExamination(const CommandLine& options, const char* pszProgram) {
    PageApplication args(pszProgram);
    QGuiApplication app(args.argc, args.argv);
    InstallTranslation(ChooseUiLanguage(options.strLang));
    StoredExamination visit;
    QString strError;
    if (!Load(options, options.strExportExamination, visit, strError))
        return Fail(strError);
    // Whatever is made in the folder, on the way too, only its owner reads.
    const mode_t previous = ::umask(077);
    const ExaminationExport result =
        ExportExamination(visit, options.strReportOut, options.bAnonymise,
                          QStringLiteral("Korvell " KORVELL_VERSION));
    ::umask(previous);
    if (!result.bOk)
        return Fail(result.strError);
    std::fprintf(stderr, "korvell: examination %s: %zu takes, %lld files written to %s\n",
                 options.strExportExamination.toLocal8Bit().constData(), visit.takes.size(),
                 static_cast<long long>(result.written.size()),
                 QFile::encodeName(options.strReportOut).constData());
    return 0;
}

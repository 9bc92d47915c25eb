// Process entry: the command line, the language, the toolkit's application, then the
// application object's start-up.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include "CKorvellApp.h"
#include "AnalyseCommand.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "DisplayConnection.h"
#include "DisplayProbe.h"
#include "ExaminationCommands.h"
#include "ExportEdfCommand.h"
#include "KorvellVersion.h"
#include "QuitSignals.h"
#include "ReportCommand.h"
#include "ReviewCommand.h"
#include "StoreCommands.h"
#include "UiLanguage.h"

namespace {

// On X11 the toolkit hands the window's pixels to the server through shared memory by default,
// and then, before painting again over pixels it handed over, waits a round trip for the
// server to have read them: once per waveform frame, since each frame paints over the last
// one's newest columns. Sent over the connection instead, a frame's strip costs a write and no
// wait. KORVELL_MITSHM=1 keeps shared memory.
void UseSocketImageTransfer() {
    if (qEnvironmentVariable("KORVELL_MITSHM") != QLatin1String("1"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

// What the X connection may hold unread: a whole scrolling frame of the waveform (about 1.2 MB)
// then goes out in one write. With the system's default (about 208 KiB) it took six, each
// waiting for the server to read the last.
constexpr int DISPLAY_SEND_BUFFER = 2 * 1024 * 1024;

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVELL_VERSION));
    CommandLineResult cmd;
    std::string strNoDisplay;
    bool bHasDisplay = true;
    QStringList toolkitArgs;
    {
        // Read with a core application only, gone before the widgets' one: --help, --version
        // and a wrong option work without a display (over SSH, in a package build).
        QCoreApplication core(argc, argv);
        QStringList args = QCoreApplication::arguments();
        toolkitArgs = TakeToolkitOptions(args);
        cmd = ParseCommandLine(args);
        // Said in the user's language, which only an application can translate into; made
        // ready for a display that turns out to be missing only once the toolkit starts.
        if (cmd.nExitCode < 0 && cmd.options.strExportEdf.isEmpty() && !cmd.options.bTakes &&
            cmd.options.strImport.isEmpty() && cmd.options.strExaminationReport.isEmpty() &&
            cmd.options.strExportExamination.isEmpty()) {
            InstallTranslation(ChooseUiLanguage(cmd.options.strLang));
            strNoDisplay = NoDisplayMessage(argv[0]);
            bHasDisplay = HasDisplay(argc, argv);
        }
    }
    if (cmd.nExitCode >= 0) {
        std::fputs(cmd.strOut.toLocal8Bit().constData(), stdout);
        std::fputs(cmd.strErr.toLocal8Bit().constData(), stderr);
        return cmd.nExitCode;
    }
    // A conversion needs no display, so it runs before the toolkit starts.
    if (!cmd.options.strExportEdf.isEmpty())
        return RunExportEdf(QFile::encodeName(cmd.options.strExportEdf).toStdString(),
                            cmd.options.dSampleRate);
    if (!cmd.options.strAnalyse.isEmpty())
        return RunAnalyse(QFile::encodeName(cmd.options.strAnalyse).toStdString(),
                          cmd.options.dSampleRate);
    if (!cmd.options.strReport.isEmpty())
        return RunReport(cmd.options, argv[0]);
    if (!cmd.options.strExaminationReport.isEmpty())
        return RunExaminationReport(cmd.options, argv[0]);
    if (!cmd.options.strExportExamination.isEmpty())
        return RunExportExamination(cmd.options, argv[0]);
    if (cmd.options.bTakes || !cmd.options.strImport.isEmpty()) {
        // The store's commands run with a core application of their own: Qt SQL needs one.
        QCoreApplication core(argc, argv);
        return cmd.options.bTakes ? RunTakes(cmd.options) : RunImport(cmd.options, stdin);
    }
    if (!bHasDisplay) {
        std::fprintf(stderr, "%s\n", strNoDisplay.c_str());
        return 1;
    }

    // The options are read: the toolkit gets the program's name and its own options only, so
    // that a value such as "--port -style" is never taken for one of its options.
    QByteArrayList qtArgBytes{QByteArray(argv[0])};
    for (const QString& arg : toolkitArgs) qtArgBytes << arg.toLocal8Bit();
    std::vector<char*> qtArgv;
    for (QByteArray& arg : qtArgBytes) qtArgv.push_back(arg.data());
    qtArgv.push_back(nullptr);
    int nQtArgc = static_cast<int>(qtArgBytes.size());
    UseSocketImageTransfer();
    HoldStartupMessages(strNoDisplay);
    const std::unique_ptr<QApplication> app = MakeApplication(nQtArgc, qtArgv.data());
    ReleaseStartupMessages();
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVELL_APP_ID));
    InstallQuitSignals();
    WidenDisplaySendBuffer(DISPLAY_SEND_BUFFER);
    if (!InstallTranslation(ChooseUiLanguage(cmd.options.strLang)))
        std::fputs("korvell: the English translation is missing; showing Chinese\n", stderr);
    if (!cmd.options.strReview.isEmpty())
        return RunReview(cmd.options);
    theApp.m_commandLine = cmd.options;
    theApp.InitInstance();
    return 0;
}

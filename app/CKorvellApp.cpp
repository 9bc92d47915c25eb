#include "CKorvellApp.h"

#include <QTimer>

#include "CAboutDlg.h"
#include "CKorvellDlg.h"
#include "StoreCommands.h"

namespace {

// --patient and its company, for the window: the examination it begins.
ExaminationStart StartOf(const CommandLine& options) {
    ExaminationStart start;
    start.patient.strCode = options.strPatient;
    if (options.bPatientName)
        start.patient.strName = options.strPatientName == QLatin1String("-")
                                    ? ReadPatientName(stdin).value_or(QString())
                                    : options.strPatientName;
    start.patient.strSex = options.strSex;
    start.patient.strLatinName = options.strPatientLatin;
    if (!options.strBirth.isEmpty())
        start.patient.birth = ParseIsoDate(options.strBirth);
    if (const auto hand = HandFromWord(options.strHand))
        start.place.hand = *hand;
    if (const auto position = PositionFromWord(options.strPosition))
        start.place.position = *position;
    if (const auto depth = DepthFromWord(options.strDepth))
        start.place.depth = *depth;
    return start;
}

}  // namespace

CKorvellApp theApp;

bool CKorvellApp::InitInstance() {
    CKorvellDlg::SetAboutBoxRunner([](QWidget* owner) {
        CAboutDlg dlgAbout(owner);
        dlgAbout.exec();
    });

    CKorvellDlg dlg;
    dlg.SetStartPort(m_commandLine.strPort);
    dlg.SetAnalysisSampleRate(m_commandLine.dSampleRate);
    dlg.SetDatabaseOption(m_commandLine.strDatabase);
    if (!m_commandLine.strPatient.isEmpty())
        dlg.SetStartExamination(StartOf(m_commandLine));
    // Opened once the main window is up, beside it.
    if (m_commandLine.bAnalysis)
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.OpenAnalysisWindow(); });
    if (m_commandLine.bRecord) {
        dlg.GetRecorder().SetFolder(m_commandLine.strRecordFolder);
        dlg.GetRecorder().SetEnabled(true);
    }
    m_pMainWnd = &dlg;
    dlg.DoModal();  // every way the window ends leads to the same exit
    m_pMainWnd = nullptr;
    return false;
}

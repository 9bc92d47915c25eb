#include "CKorvellApp.h"

#include <QTimer>

#include "CAboutDlg.h"
#include "CKorvellDlg.h"

CKorvellApp theApp;

bool CKorvellApp::InitInstance() {
    CKorvellDlg::SetAboutBoxRunner([](QWidget* owner) {
        CAboutDlg dlgAbout(owner);
        dlgAbout.exec();
    });

    CKorvellDlg dlg;
    dlg.SetStartPort(m_commandLine.strPort);
    dlg.SetAnalysisSampleRate(m_commandLine.dSampleRate);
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

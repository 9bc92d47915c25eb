// The main window's pulse report: the observation under way (or the last one) as a PDF, where
// the user chooses.
#include <QFileDialog>
#include <QStandardPaths>

#include "CAnalysisWnd.h"
#include "CKorvellDlg.h"
#include "KorvellVersion.h"
#include "MessageBox.h"
#include "PulseReport.h"

void CKorvellDlg::OnSaveReport() {
    if (!m_pAnalyzer || !m_reportCollector.CanReport())
        return;
    ReportInput input = m_reportCollector.Build(*m_pAnalyzer);
    input.strStart = m_strAnalysisStart;
    input.strPort = m_strAnalysisPort;
    input.strProgram = QStringLiteral("Korvell " KORVELL_VERSION);
    // The recording the analysis ran on, named in the footer and beside which the report goes.
    if (m_bAnalysisOnRecording)
        input.strSource = m_recorder.CsvPath();
    const QString strFolder = input.strSource.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : QFileInfo(input.strSource).absolutePath();
    const QString strSuggested = QDir(strFolder).filePath(SuggestedReportName(input));
    QWidget* pOwner = m_pAnalysisWnd != nullptr ? static_cast<QWidget*>(m_pAnalysisWnd) : this;
    const QString strPath =
        m_chooseReportPath
            ? m_chooseReportPath(pOwner, strSuggested)
            : QFileDialog::getSaveFileName(pOwner, tr("保存报告"), strSuggested,
                                           tr("PDF 文件 (*.pdf)"));
    if (strPath.isEmpty())
        return;
    QString strError;
    if (!WritePulseReport(input, strPath, &strError))
        ShowMessageBox(pOwner, tr("报告未能保存：%1").arg(strError), MsgIcon::Stop);
}

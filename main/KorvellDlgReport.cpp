// The main window's pulse report: the observation under way (or the last one) as a PDF, where
// the user chooses.
#include <QFileDialog>
#include <QStandardPaths>

#include "CAnalysisWnd.h"
#include "CKorvellDlg.h"
#include "MessageBox.h"
#include "PulseReport.h"
#include "ReviewedInput.h"

void CKorvellDlg::OnSaveReport() {
    if (!m_session.CanReport())
        return;
    ReportInput input = m_session.ReportData();
    // A recording reviewed since is reported as its saved corrections have it.
    if (std::string strWhy; !UseReviewedBeats(input, strWhy))
        ShowMessageBox(m_pAnalysisWnd != nullptr ? static_cast<QWidget*>(m_pAnalysisWnd) : this,
                       tr("复核结果无法读取，报告按分析结果：%1").arg(QString::fromStdString(strWhy)),
                       MsgIcon::Stop);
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

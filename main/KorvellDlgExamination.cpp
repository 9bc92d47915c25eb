// The main window's examinations: the store it opens when first needed, the examination window,
// each take stored on the store's own thread once its files are finished, and the takes a
// killed or disconnected run left behind stored at the next start.
#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>

#include "CExaminationWnd.h"
#include "CGuidedBar.h"
#include "CKorvellDlg.h"
#include "DebugOutput.h"
#include "ExaminationFiles.h"
#include "KorvellVersion.h"
#include "MessageBox.h"
#include "Store.h"
#include "StoreThread.h"
#include "TakeFolder.h"
#include "TakeRecording.h"

namespace {

// The guided bar follows the pressure this often: as often as a hand moves.
constexpr std::chrono::milliseconds GUIDED_PERIOD{100};

struct StoredTake {
    bool bOk = false;
    QString strError;
};

struct VisitFiles {
    bool bOk = false;
    QString strError;
};

}  // namespace

bool CKorvellDlg::OpenStore() {
    if (m_pStore && m_pStore->IsOpen())
        return true;
    QString strError;
    DatabaseAddress address;
    if (!ChooseDatabase(m_strDatabase, address, strError)) {
        m_strStoreError = strError;
        return false;
    }
    m_pStore = std::make_unique<Store>();
    bool bOpen = m_pStore->Open(address);
    // A clinic's server that wants a password libpq has none for: asked of the user, kept in
    // memory for this run and handed to this window's connections only.
    while (!bOpen && m_pStore->LastFault() == StoreConnection::PASSWORD) {
        const std::optional<QString> password = AskPassword(address.Describe());
        if (!password)
            break;
        address.strPassword = *password;
        m_pStore = std::make_unique<Store>();
        bOpen = m_pStore->Open(address);
    }
    if (!bOpen) {
        m_strStoreError = m_pStore->Error();
        return false;
    }
    if (!m_pStoreThread)
        m_pStoreThread = std::make_unique<StoreThread>(address);
    m_session.SetTakeDatabase(address.Describe());
    m_strStoreError.clear();
    return true;
}

std::optional<QString> CKorvellDlg::AskPassword(const QString& strDatabase) {
    if (m_askPassword)
        return m_askPassword(this, strDatabase);
    bool bOk = false;
    const QString strPassword =
        QInputDialog::getText(this, tr("数据库密码"), tr("%1 的密码：").arg(strDatabase),
                              QLineEdit::Password, QString(), &bOk);
    if (!bOk)
        return std::nullopt;
    return strPassword;
}

void CKorvellDlg::AddExaminationItem(QMenu& menu) {
    QAction* item = menu.addAction(tr("检查(&E)…"));
    connect(item, &QAction::triggered, this, &CKorvellDlg::OpenExaminationWindow);
}

void CKorvellDlg::OpenExaminationWindow() {
    if (m_pExamWnd == nullptr) {
        if (!OpenStore() && !m_pStore)
            m_pStore = std::make_unique<Store>();
        m_pExamWnd = new CExaminationWnd(*m_pStore, this);
        if (!m_strStoreError.isEmpty())
            ShowMessageBox(m_pExamWnd, tr("数据库无法打开：%1").arg(m_strStoreError),
                           MsgIcon::Stop);
        connect(m_pExamWnd, &CExaminationWnd::ContextChanged, this,
                [this] { m_session.SetTakeContext(m_pExamWnd->Context()); });
        connect(m_pExamWnd, &CExaminationWnd::ExaminationReportRequested, this,
                &CKorvellDlg::OnExaminationReport);
        connect(m_pExamWnd, &CExaminationWnd::ExaminationExportRequested, this,
                &CKorvellDlg::OnExportExamination);
        connect(m_pExamWnd, &CExaminationWnd::ReviewRequested, this,
                &CKorvellDlg::OpenTakeReview);
        connect(m_pExamWnd, &CExaminationWnd::CompareRequested, this,
                &CKorvellDlg::OpenTakeComparison);
        connect(&m_pExamWnd->GuidedBar(), &CGuidedBar::EndPressRequested, this,
                [this] { m_session.EndPress(); });
        m_guidedTimer.setInterval(GUIDED_PERIOD);
        connect(&m_guidedTimer, &QTimer::timeout, this, [this] {
            if (m_pExamWnd != nullptr && m_session.IsGuided())
                m_pExamWnd->GuidedBar().SetState(m_session.Guided(), m_nPressure);
        });
        m_guidedTimer.start();
        StorePendingTakes();
    }
    m_pExamWnd->show();
    m_pExamWnd->raise();
    m_pExamWnd->activateWindow();
}

void CKorvellDlg::OnTakeStarted(const Take& take) {
    if (!OpenStore())
        return;  // the take's mark keeps it for the next start
    m_pStoreThread->Run([take](Store& store) { store.BeginTake(take); });
}

void CKorvellDlg::OnTakeRecorded(const QString& strUuid, const QString& strCsv,
                                 const QString& strEdf, const QString& strBeats) {
    if (!OpenStore()) {
        // The take stays marked in its folder: the next start stores it.
        ShowMessageBox(this, tr("采集已记录到 %1，但未能存入数据库：%2。下次启动时将再次存入。")
                                 .arg(strCsv, m_strStoreError),
                       MsgIcon::Stop);
        return;
    }
    const QString strFolder = m_session.TakeFolderPath();
    m_pStoreThread->Run<StoredTake>(
        [strUuid, strCsv, strEdf, strBeats, strFolder](Store& store) {
            StoredTake result;
            Take take;
            if (!TakeFromRecording(strCsv, take, result.strError))
                return result;
            if (!strEdf.isEmpty())
                AddTakeFile(take, QStringLiteral("edf"), strEdf);
            if (!strBeats.isEmpty())
                AddTakeFile(take, QStringLiteral("beats"), strBeats);
            if (store.AddTake(take) == Store::FAILED) {
                result.strError = store.Error();
                return result;
            }
            TakeFolder(strFolder).Stored(strUuid);
            result.bOk = true;
            return result;
        },
        this,
        [this, strCsv](const StoredTake& result) {
            if (!result.bOk)
                ShowMessageBox(this,
                               tr("采集已记录到 %1，但未能存入数据库：%2。下次启动时将再次存入。")
                                   .arg(strCsv, result.strError),
                               MsgIcon::Stop);
            if (m_pExamWnd != nullptr)
                m_pExamWnd->RefreshTakes();
        });
}

void CKorvellDlg::StorePendingTakes() {
    const QString strFolder = m_session.TakeFolderPath();
    if (TakeFolder(strFolder).Pending().empty() || !OpenStore())
        return;
    m_pStoreThread->Run<PendingResult>(
        [strFolder](Store& store) {
            TakeFolder folder(strFolder);
            return ::StorePendingTakes(store, folder);
        },
        this,
        [this](const PendingResult& result) {
            for (const QString& strError : result.errors)
                OutputDebugStringA((strError + QLatin1Char('\n')).toLocal8Bit().constData());
            if (m_pExamWnd != nullptr)
                m_pExamWnd->RefreshTakes();
        });
}

void CKorvellDlg::OnExaminationReport(const QString& strUuid) {
    if (!OpenStore()) {
        ShowMessageBox(m_pExamWnd, tr("数据库无法打开：%1").arg(m_strStoreError), MsgIcon::Stop);
        return;
    }
    const QString strSuggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("examination-%1.pdf").arg(strUuid.left(8)));
    const QString strPath =
        m_chooseReportPath ? m_chooseReportPath(m_pExamWnd, strSuggested)
                           : QFileDialog::getSaveFileName(m_pExamWnd, tr("保存检查报告"),
                                                          strSuggested, tr("PDF 文件 (*.pdf)"));
    if (strPath.isEmpty())
        return;
    // The takes are analysed from the store on its thread; the page is painted here.
    m_pStoreThread->Run<std::pair<bool, std::pair<QString, ExaminationReportInput>>>(
        [strUuid](Store& store) {
            StoredExamination visit;
            ExaminationReportInput input;
            QString strError;
            const bool bOk = LoadExamination(store, strUuid, visit, strError) &&
                             ExaminationReportOf(visit, QStringLiteral("Korvell " KORVELL_VERSION),
                                                 input, strError);
            return std::make_pair(bOk, std::make_pair(strError, input));
        },
        this,
        [this, strPath](const std::pair<bool, std::pair<QString, ExaminationReportInput>>& r) {
            QString strError = r.second.first;
            if (!r.first || !WriteExaminationReport(r.second.second, strPath, &strError))
                ShowMessageBox(m_pExamWnd, tr("检查报告未能保存：%1").arg(strError),
                               MsgIcon::Stop);
        });
}

void CKorvellDlg::OnExportExamination(const QString& strUuid, bool bAnonymise) {
    if (!OpenStore()) {
        ShowMessageBox(m_pExamWnd, tr("数据库无法打开：%1").arg(m_strStoreError), MsgIcon::Stop);
        return;
    }
    const QString strSuggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("examination-%1").arg(strUuid.left(8)));
    const QString strFolder =
        m_chooseReportPath ? m_chooseReportPath(m_pExamWnd, strSuggested)
                           : QFileDialog::getExistingDirectory(m_pExamWnd, tr("导出检查到文件夹"),
                                                               strSuggested);
    if (strFolder.isEmpty())
        return;
    m_pStoreThread->Run<VisitFiles>(
        [strUuid, strFolder, bAnonymise](Store& store) {
            VisitFiles result;
            StoredExamination visit;
            if (!LoadExamination(store, strUuid, visit, result.strError))
                return result;
            const ExaminationExport exported = ExportExamination(
                visit, strFolder, bAnonymise, QStringLiteral("Korvell " KORVELL_VERSION));
            result.bOk = exported.bOk;
            result.strError = exported.strError;
            return result;
        },
        this,
        [this](const VisitFiles& result) {
            if (!result.bOk)
                ShowMessageBox(m_pExamWnd, tr("检查未能导出：%1").arg(result.strError),
                               MsgIcon::Stop);
        });
}

void CKorvellDlg::BeginStartExamination() {
    if (!m_startExamination)
        return;
    const ExaminationStart start = *m_startExamination;
    m_startExamination.reset();
    OpenExaminationWindow();
    if (!OpenStore())
        return;  // the window has said why
    std::optional<Patient> patient = m_pStore->FindPatient(start.patient.strCode);
    if (!patient) {
        Patient added = start.patient;
        if (!m_pStore->AddPatient(added)) {
            ShowMessageBox(m_pExamWnd, m_pStore->Error(), MsgIcon::Stop);
            return;
        }
        patient = added;
    }
    Examination examination;
    examination.nPatientId = patient->nId;
    if (!m_pStore->AddExamination(examination)) {
        ShowMessageBox(m_pExamWnd, m_pStore->Error(), MsgIcon::Stop);
        return;
    }
    m_pExamWnd->SetContext({*patient, examination, start.place});
    m_session.SetTakeContext(m_pExamWnd->Context());
}

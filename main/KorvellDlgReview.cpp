// The main window's reviews: a take of the store reviewed or compared from the examination
// window, made again from the database when its files are gone, its saved review kept with it;
// and the observation just ended reviewed from the analysis window.
#include <QFileInfo>
#include <QTemporaryDir>

#include "CAnalysisWnd.h"
#include "CCompareWnd.h"
#include "CExaminationWnd.h"
#include "CKorvellDlg.h"
#include "CReviewWnd.h"
#include "MessageBox.h"
#include "Store.h"
#include "StoredTake.h"

namespace {

// A private folder (0700) the database's copy of a take is written into for its window; it
// goes with the window.
class CTakeCopies : public QObject {
public:
    explicit CTakeCopies(QObject* pParent) : QObject(pParent) {}
    QString Path() const { return m_dir.isValid() ? m_dir.path() : QString(); }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/korvell-review-XXXXXX")};
};

template <typename W>
W* NewWindow(QWidget* pOwner) {
    auto* pWnd = new W(pOwner);
    pWnd->setWindowFlag(Qt::Window);
    pWnd->setAttribute(Qt::WA_DeleteOnClose);
    return pWnd;
}

}  // namespace

void CKorvellDlg::KeepReviewInStore(CReviewWnd& wnd, const QString& strUuid) {
    wnd.SetSavedHook([this, strUuid](const ReviewSession& session) {
        if (!OpenStore())
            return m_strStoreError;
        QString strWhy;
        if (!SaveStoredReview(*m_pStore, strUuid, session, strWhy))
            return strWhy;
        if (m_pExamWnd != nullptr)
            m_pExamWnd->RefreshTakes();
        return QString();
    });
}

bool CKorvellDlg::PrepareTake(const QString& strUuid, const QString& strFolder, QString& strCsv) {
    QString strError;
    if (!OpenStore())
        strError = m_strStoreError;
    else if (strFolder.isEmpty())
        strError = tr("无法创建临时文件夹");
    else if (PrepareStoredTake(*m_pStore, strUuid, strFolder, strCsv, strError))
        return true;
    QWidget* pOwner = m_pExamWnd != nullptr ? static_cast<QWidget*>(m_pExamWnd) : this;
    ShowMessageBox(pOwner, tr("采集无法打开：%1").arg(strError), MsgIcon::Stop);
    return false;
}

void CKorvellDlg::OpenTakeReview(const QString& strUuid) {
    CReviewWnd* pWnd = NewWindow<CReviewWnd>(this);
    auto* pCopies = new CTakeCopies(pWnd);
    QString strCsv;
    if (!PrepareTake(strUuid, pCopies->Path(), strCsv)) {
        delete pWnd;
        return;
    }
    pWnd->SetSampleRate(m_session.FixedRate());
    KeepReviewInStore(*pWnd, strUuid);
    if (!pWnd->Open(strCsv)) {
        delete pWnd;
        return;
    }
    pWnd->show();
    pWnd->activateWindow();
}

void CKorvellDlg::OpenTakeComparison(const QString& strUuid, const QString& strOther) {
    CCompareWnd* pWnd = NewWindow<CCompareWnd>(this);
    auto* pCopies = new CTakeCopies(pWnd);
    QString strA, strB;
    if (!PrepareTake(strUuid, pCopies->Path(), strA) ||
        !PrepareTake(strOther, pCopies->Path(), strB) || !pWnd->Open(strA, strB)) {
        delete pWnd;
        return;
    }
    pWnd->show();
    pWnd->activateWindow();
}

QString CKorvellDlg::ReviewableRecording() const {
    const QString& strCsv = m_session.GetRecorder().CsvPath();
    if (strCsv.isEmpty() || m_session.GetRecorder().IsRecording() || !QFileInfo::exists(strCsv))
        return QString();
    return strCsv;
}

void CKorvellDlg::OpenObservationReview() {
    const QString strCsv = ReviewableRecording();
    if (strCsv.isEmpty())
        return;
    CReviewWnd* pWnd = NewWindow<CReviewWnd>(this);
    pWnd->SetSampleRate(m_session.FixedRate());
    // A take's corrections are kept in its database too.
    if (const QString strUuid = TakeUuidOf(strCsv); !strUuid.isEmpty())
        KeepReviewInStore(*pWnd, strUuid);
    if (!pWnd->Open(strCsv)) {
        delete pWnd;
        return;
    }
    pWnd->show();
    pWnd->activateWindow();
}

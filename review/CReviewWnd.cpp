#include "CReviewWnd.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "CLinePlot.h"
#include "CTakeStrips.h"
#include "CTraceView.h"
#include "MessageBox.h"
#include "ReviewColors.h"
#include "ReviewFiles.h"
#include "ReviewStrings.h"

namespace {

// How often the window looks at the analysis's progress.
constexpr int ANALYSIS_TICK_MS = 50;

QString Native(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CReviewWnd::CReviewWnd(QWidget* pParent) : QWidget(pParent) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    m_pOverview = new COverview(&m_view, this);
    m_pTrace = new CTraceView(&m_view, this);
    m_pPressure = new CPressureStrip(&m_view, CTraceView::LEFT_MARGIN, this);
    m_pScroll = new QScrollBar(Qt::Horizontal, this);
    m_pScroll->setFocusPolicy(Qt::NoFocus);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 1000);
    m_pProgress->setFormat(ReviewStrings::Analysing());
    m_pProgress->hide();
    m_pStatus = new QLabel(this);
    m_pBeat = new QLabel(this);
    m_pBeat->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_pBeat->setMinimumWidth(220);
    m_pSummary = new QLabel(this);
    m_pSummary->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_pSummary->setWordWrap(true);
    m_pCurve = new CLinePlot(ReviewStrings::PressureCurves(), this);

    auto* pLeft = new QVBoxLayout;
    pLeft->addWidget(m_pOverview);
    pLeft->addWidget(m_pTrace, 1);
    pLeft->addWidget(m_pPressure);
    pLeft->addWidget(m_pScroll);
    pLeft->addWidget(m_pProgress);
    pLeft->addWidget(m_pStatus);
    auto* pRight = new QVBoxLayout;
    pRight->addWidget(m_pBeat, 1);
    pRight->addWidget(m_pSummary);
    pRight->addWidget(m_pCurve);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->addLayout(pLeft, 1);
    pLayout->addLayout(pRight);
    resize(1200, 720);

    connect(m_pTrace, &CTraceView::ViewChanged, this, &CReviewWnd::ShowView);
    connect(m_pOverview, &COverview::ViewChanged, this, &CReviewWnd::ShowView);
    connect(m_pTrace, &CTraceView::BeatClicked, this, &CReviewWnd::Select);
    connect(m_pTrace, &CTraceView::PointDragged, this, &CReviewWnd::OnPointDragged);
    connect(m_pScroll, &QScrollBar::valueChanged, this, [this](int nValue) {
        m_view.SetFirst(nValue);
        ShowView();
    });
    m_analysisTimer.setInterval(ANALYSIS_TICK_MS);
    connect(&m_analysisTimer, &QTimer::timeout, this, &CReviewWnd::OnAnalysisTick);
}

CReviewWnd::~CReviewWnd() {
    StopWorker();
}

void CReviewWnd::StopWorker() {
    if (!m_worker.joinable())
        return;
    m_bCancel = true;
    m_worker.join();
    m_analysisTimer.stop();
}

bool CReviewWnd::Open(const QString& strCsv) {
    StopWorker();
    const QString strName = QFileInfo(strCsv).fileName();
    m_take = std::make_shared<ReviewTake>();
    m_take->dFixedRate = m_dFixedRate;
    std::string strError;
    const std::string strPath = QFile::encodeName(strCsv).toStdString();
    BeatsSource source = BeatsSource::ANALYSE;
    if (!ReadTakeSamples(strPath, *m_take, strError) || !ReadTakeBeats(*m_take, source, strError)) {
        AfxMessageBox(this, ReviewStrings::CannotOpen(strName, Native(strError)), MsgIcon::Stop);
        m_take.reset();
        return false;
    }
    setWindowTitle(ReviewStrings::WindowTitle(strName) + QStringLiteral("[*]"));
    m_view.SetCount(m_take->samples.size());
    m_view.SetWidth(m_pTrace->PlotRect().width());
    m_view.SetFirst(0);
    m_view.SetSpan(FIRST_SPAN_S * m_take->clock.Rate());
    m_view.SetFirst(0);
    // The trace is shown at once; the beats follow.
    m_session = std::make_unique<ReviewSession>(m_take);
    m_pOverview->SetTake(m_take.get());
    m_pPressure->SetTake(m_take.get());
    m_pTrace->SetSession(m_session.get());
    if (source == BeatsSource::FILE) {
        StartSession();
    } else {
        m_bCancel = false;
        m_bDone = false;
        m_nPermille = 0;
        m_pProgress->setValue(0);
        m_pProgress->show();
        const ReviewTake* pTake = m_take.get();
        m_worker = std::thread([this, pTake] {
            AnalyseSamples(*pTake, m_analysed,
                           [this](double f) { m_nPermille = static_cast<int>(f * 1000); },
                           &m_bCancel);
            m_bDone = true;
        });
        m_analysisTimer.start();
    }
    if (!m_take->strWarning.empty())
        m_pStatus->setText(ReviewStrings::Warning(Native(m_take->strWarning)));
    ShowView();
    return true;
}

void CReviewWnd::OnAnalysisTick() {
    m_pProgress->setValue(m_nPermille.load());
    if (!m_bDone.load())
        return;
    m_worker.join();
    m_analysisTimer.stop();
    m_pProgress->hide();
    UseAnalysis(*m_take, std::move(m_analysed));
    m_view.SetCount(m_take->samples.size());
    StartSession();
}

void CReviewWnd::StartSession() {
    m_session = std::make_unique<ReviewSession>(m_take);
    std::string strError;
    if (!m_session->LoadSaved(strError))
        AfxMessageBox(this, ReviewStrings::Warning(Native(strError)), MsgIcon::Stop);
    else if (m_session->Unmatched() > 0)
        m_pStatus->setText(ReviewStrings::Unmatched(m_session->Unmatched()));
    m_pTrace->SetSession(m_session.get());
    m_nSelected = -1;
    if (!m_session->Beats().empty())
        Select(0);
    Refresh();
}

void CReviewWnd::ShowView() {
    const QSignalBlocker block(m_pScroll);
    const int nMax = static_cast<int>(std::max(0.0, static_cast<double>(m_view.Count()) - 1 - m_view.Span()));
    m_pScroll->setRange(0, nMax);
    m_pScroll->setPageStep(static_cast<int>(m_view.Span()));
    m_pScroll->setSingleStep(std::max(1, static_cast<int>(m_view.Span() / 10)));
    m_pScroll->setValue(static_cast<int>(std::lround(m_view.First())));
    m_pOverview->update();
    m_pTrace->update();
    m_pPressure->update();
}

void CReviewWnd::Select(int nBeat) {
    if (!m_session || nBeat < 0 || nBeat >= static_cast<int>(m_session->Beats().size()))
        return;
    m_nSelected = nBeat;
    const PulseBeat& beat = m_session->Beats()[static_cast<std::size_t>(nBeat)].beat;
    m_view.Reveal(m_take->clock.Index(beat.dOnset), m_take->clock.Index(beat.dEnd));
    m_pTrace->SetSelected(nBeat);
    m_pBeat->setText(BeatText());
    ShowView();
}

QString CReviewWnd::BeatText() const {
    if (!m_session || m_nSelected < 0 ||
        m_nSelected >= static_cast<int>(m_session->Beats().size()))
        return QString();
    return ReviewStrings::BeatParams(m_session->Beats()[static_cast<std::size_t>(m_nSelected)]);
}

QString CReviewWnd::SummaryText() const {
    return m_pSummary->text();
}

void CReviewWnd::Refresh() {
    if (!m_session)
        return;
    const TakeFigures figures = m_session->Figures();
    m_pSummary->setText(ReviewStrings::Summary(figures, *m_session));
    std::vector<QPointF> curve;
    for (const PressurePoint& p : figures.pressure.points) curve.emplace_back(p.dPressure, p.dH1);
    m_pCurve->SetSeries({{curve, REVIEW_TRACE, QString()}});
    m_pBeat->setText(BeatText());
    m_pTrace->update();
    setWindowModified(m_session->IsModified());
}

void CReviewWnd::Edit(EditKind kind) {
    if (!m_session || IsAnalysing() || m_nSelected < 0 ||
        m_nSelected >= static_cast<int>(m_session->Beats().size()))
        return;
    BeatEdit edit;
    edit.kind = kind;
    edit.dOnset = m_session->Beats()[static_cast<std::size_t>(m_nSelected)].beat.dOnset;
    m_session->Apply(edit);
    Refresh();
}

void CReviewWnd::AddAtPointer() {
    const std::optional<double> at = m_pTrace->PointerIndex();
    if (!m_session || IsAnalysing() || !at)
        return;
    const double dFoot = m_take->clock.Time(std::round(*at));
    // A beat whose foot is already there is selected, not added twice.
    if (const int nThere = FindBeat(m_session->Beats(), dFoot); nThere >= 0) {
        Select(nThere);
        return;
    }
    BeatEdit edit;
    edit.kind = EditKind::ADD;
    edit.dOnset = dFoot;
    edit.dTo = dFoot;
    m_session->Apply(edit);
    Select(FindBeat(m_session->Beats(), dFoot));
    Refresh();
}

void CReviewWnd::OnPointDragged(int nBeat, int nPoint, double dToIndex) {
    if (!m_session || IsAnalysing() || nBeat < 0 ||
        nBeat >= static_cast<int>(m_session->Beats().size()))
        return;
    const std::vector<ReviewedBeat>& beats = m_session->Beats();
    const PulseBeat& beat = beats[static_cast<std::size_t>(nBeat)].beat;
    const double dTo = m_take->clock.Time(std::round(dToIndex));
    // A point stays within its beat, a foot between the feet either side of it.
    double dLow = beat.dOnset;
    if (nPoint == POINT_FOOT)
        dLow = nBeat > 0 ? beats[static_cast<std::size_t>(nBeat - 1)].beat.dOnset
                         : m_take->clock.Start() - 1.0;
    if (!(dTo > dLow && dTo < beat.dEnd))
        return;
    BeatEdit edit;
    edit.kind = EditKind::MOVE;
    edit.point = static_cast<BeatPoint>(nPoint);
    edit.dOnset = beat.dOnset;
    edit.dFrom = PointTime(beat, edit.point);
    edit.dTo = dTo;
    m_session->Apply(edit);
    Select(nPoint == POINT_FOOT ? FindBeat(m_session->Beats(), dTo) : nBeat);
    Refresh();
}

void CReviewWnd::Zoom(double dFactor) {
    const std::optional<double> at = m_pTrace->PointerIndex();
    const double dX = at ? m_view.XOf(*at) : m_view.Width() / 2.0;
    m_view.ZoomAbout(dFactor, dX);
    ShowView();
}

bool CReviewWnd::Save() {
    if (!m_session || IsAnalysing())
        return false;
    std::string strError;
    if (!m_session->Save(strError)) {
        AfxMessageBox(this, ReviewStrings::CannotSave(Native(strError)), MsgIcon::Stop);
        return false;
    }
    m_pStatus->setText(ReviewStrings::Saved(
        QFileInfo(QFile::decodeName(ReviewedPathFor(m_take->strCsv).c_str())).fileName()));
    Refresh();
    // The files are saved whatever the database says: the take's files are what it is
    // stored from again.
    if (m_savedHook) {
        const QString strWhy = m_savedHook(*m_session);
        if (!strWhy.isEmpty())
            AfxMessageBox(this, ReviewStrings::NotStored(strWhy), MsgIcon::Stop);
    }
    return true;
}

void CReviewWnd::keyPressEvent(QKeyEvent* pEvent) {
    const Qt::KeyboardModifiers mods = pEvent->modifiers() & ~Qt::KeypadModifier;
    const bool bCtrl = mods & Qt::ControlModifier;
    const bool bShift = mods & Qt::ShiftModifier;
    const int nBeats = m_session ? static_cast<int>(m_session->Beats().size()) : 0;
    switch (pEvent->key()) {
        case Qt::Key_Left:
            Select(m_nSelected > 0 ? m_nSelected - 1 : 0);
            return;
        case Qt::Key_Right:
            Select(m_nSelected + 1 < nBeats ? m_nSelected + 1 : nBeats - 1);
            return;
        case Qt::Key_PageUp:
            m_view.ScrollBy(-m_view.Span());
            ShowView();
            return;
        case Qt::Key_PageDown:
            m_view.ScrollBy(m_view.Span());
            ShowView();
            return;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            Zoom(KEY_ZOOM);
            return;
        case Qt::Key_Minus:
            Zoom(1.0 / KEY_ZOOM);
            return;
        case Qt::Key_Delete:
            Edit(EditKind::REJECT);
            return;
        case Qt::Key_R:
            if (!bCtrl) {
                Edit(EditKind::RESTORE);
                return;
            }
            break;
        case Qt::Key_Insert:
            AddAtPointer();
            return;
        case Qt::Key_Z:
            if (bCtrl && m_session && !IsAnalysing()) {
                if (bShift)
                    m_session->Redo();
                else
                    m_session->Undo();
                Select(std::min(m_nSelected, static_cast<int>(m_session->Beats().size()) - 1));
                Refresh();
                return;
            }
            break;
        case Qt::Key_S:
            if (bCtrl) {
                Save();
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(pEvent);
}

void CReviewWnd::closeEvent(QCloseEvent* pEvent) {
    if (m_session && m_session->IsModified()) {
        switch (AfxAskSave(this, ReviewStrings::AskSave())) {
            case MsgAnswer::Save:
                if (!Save()) {
                    pEvent->ignore();
                    return;
                }
                break;
            case MsgAnswer::Discard:
                break;
            case MsgAnswer::Cancel:
                pEvent->ignore();
                return;
        }
    }
    StopWorker();
    pEvent->accept();
}

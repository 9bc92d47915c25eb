// The main window's pulse analysis: an analyser fed with every measurement the waveform gets,
// its onsets marked on the waveform, its beats in the recording, and the analysis window.
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "AnalysisPlacement.h"
#include "AnalysisSnapshot.h"
#include "CAnalysisWnd.h"
#include "CKorvellDlg.h"
#include "DialogBuilder.h"
#include "PulseAnalyzer.h"
#include "resource.h"

namespace {

// As often as a person reads a number, and seldom enough that the window costs next to
// nothing at the line rate.
constexpr std::chrono::milliseconds ANALYSIS_PERIOD{250};

// The user's own settings: ~/.config/Korvell/Korvell.conf.
const QString SETTINGS_ORGANIZATION = QStringLiteral("Korvell");
const QString SETTINGS_APPLICATION = QStringLiteral("Korvell");
const QString KEY_ONSET_MARKS = QStringLiteral("wave/onsetMarks");
const QString KEY_GEOMETRY = QStringLiteral("analysis/geometry");

// The waveform's newest part, as a share of its width, that the window leaves clear where it
// can: the older part is what a reader looks back at least.
constexpr int NEWEST_SHARE = 4;  // a quarter

QMargins FrameMargins(const QWidget& window) {
    const QRect rcFrame = window.frameGeometry();
    const QRect rcInner = window.geometry();
    return {rcInner.left() - rcFrame.left(), rcInner.top() - rcFrame.top(),
            rcFrame.right() - rcInner.right(), rcFrame.bottom() - rcInner.bottom()};
}

// On the screen, clear of the main window's column of controls where there is room, and a
// saved place that no longer fits the screen shrunk and moved onto it. The window has not been
// shown yet, so its frame is taken to be the main window's.
void PlaceAnalysisWnd(const QWidget& main, QWidget& window, const QByteArray& saved) {
    const QMargins frame = FrameMargins(main);
    const QSize preferred = window.size().grownBy(frame);
    AnalysisPlacement place;
    place.rcMain = main.frameGeometry();
    if (window.restoreGeometry(saved))
        place.saved = window.geometry().marginsAdded(frame);
    const QScreen* pScreen =
        place.saved ? QGuiApplication::screenAt(place.saved->center()) : nullptr;
    if (pScreen == nullptr)
        pScreen = main.screen();
    if (pScreen == nullptr)
        return;
    place.rcAvailable = pScreen->availableGeometry();
    place.rcControls = place.rcMain;
    if (const QWidget* pWave = GetDlgItem(&main, IDC_WAVE_FRAME)) {
        // The column: every control to the right of the waveform.
        const QRect rcWave(pWave->mapToGlobal(QPoint(0, 0)), pWave->size());
        QRect rcColumn;
        for (const QWidget* pChild :
             main.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!pChild->isHidden() && pChild->mapToGlobal(QPoint(0, 0)).x() > rcWave.right())
                rcColumn |= QRect(pChild->mapToGlobal(QPoint(0, 0)), pChild->size());
        if (rcColumn.isValid())
            place.rcControls = rcColumn;
        place.nNewest = rcWave.width() / NEWEST_SHARE;
    }
    place.preferred = preferred;
    place.least = window.minimumSizeHint().expandedTo(window.minimumSize()).grownBy(frame);
    window.setGeometry(PlaceAnalysisWindow(place).marginsRemoved(frame));
}

}  // namespace

void CKorvellDlg::InitAnalysis() {
    const QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    m_wave.SetOnsetMarks(settings.value(KEY_ONSET_MARKS, false).toBool());
    connect(&m_wave, &CWaveView::OnsetMarksToggled, this, [](bool bOn) {
        QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION).setValue(KEY_ONSET_MARKS, bOn);
    });
    connect(&m_wave, &CWaveView::AnalysisRequested, this, &CKorvellDlg::OpenAnalysisWindow);
    m_analysisTimer.setInterval(ANALYSIS_PERIOD);
    connect(&m_analysisTimer, &QTimer::timeout, this, &CKorvellDlg::OnAnalysisTimer);
}

QString CKorvellDlg::PortText() const {
    return (m_cbPort != nullptr ? m_cbPort->currentText() : QString()) + QLatin1Char(' ') +
           m_comm.DevicePath();
}

void CKorvellDlg::StartAnalysis() {
    m_session.Start(PortText());
}

void CKorvellDlg::AnalyseMeasurement(double dTime, WORD wPressure, WORD wSample) {
    if (!m_session.Analyzer())
        StartAnalysis();
    const PulseEvents events = m_session.Measure(dTime, wPressure, wSample);
    if (events.nOnset) {
        // The waveform got the same samples, one each: the onset lies as far back there.
        const std::int64_t nAgo = m_session.Analyzer()->SampleCount() - 1 - *events.nOnset;
        if (nAgo >= 0 && nAgo < WAVE_MAX_SAMPLES)
            m_wave.AddOnsetMark(static_cast<int>(nAgo));
    }
}

void CKorvellDlg::OpenAnalysisWindow() {
    if (m_pAnalysisWnd == nullptr) {
        m_pAnalysisWnd = new CAnalysisWnd(this);
        connect(m_pAnalysisWnd, &CAnalysisWnd::VisibilityChanged, this, [this](bool bVisible) {
            if (bVisible) {
                m_analysisTimer.start();
            } else {
                m_analysisTimer.stop();
                SaveAnalysisGeometry();
            }
        });
        connect(m_pAnalysisWnd, &CAnalysisWnd::SaveReportRequested, this,
                &CKorvellDlg::OnSaveReport);
        connect(m_pAnalysisWnd, &CAnalysisWnd::ReviewRequested, this,
                &CKorvellDlg::OpenObservationReview);
        const QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
        PlaceAnalysisWnd(*this, *m_pAnalysisWnd, settings.value(KEY_GEOMETRY).toByteArray());
    }
    // Shown with what the analysis has now, not empty until the timer's first turn.
    m_session.MarkChanged();
    OnAnalysisTimer();
    m_pAnalysisWnd->show();
    m_pAnalysisWnd->raise();
    m_pAnalysisWnd->activateWindow();
}

void CKorvellDlg::OnAnalysisTimer() {
    if (m_pAnalysisWnd == nullptr)
        return;
    m_pAnalysisWnd->SetReportEnabled(m_session.CanReport());
    m_pAnalysisWnd->SetReviewEnabled(!ReviewableRecording().isEmpty());
    if (!m_session.TakeChanged()) {
        m_pAnalysisWnd->Refresh();
        return;
    }
    const PulseAnalyzer* pAnalyzer = m_session.Analyzer();
    m_pAnalysisWnd->SetSnapshot(pAnalyzer ? TakeSnapshot(*pAnalyzer, m_session.Run())
                                          : AnalysisSnapshot{});
    m_pAnalysisWnd->SetLevels(m_session.LevelFigures());
}

void CKorvellDlg::SaveAnalysisGeometry() {
    if (m_pAnalysisWnd != nullptr)
        QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION)
            .setValue(KEY_GEOMETRY, m_pAnalysisWnd->saveGeometry());
}

// The main window's pulse analysis: an analyser fed with every measurement the waveform gets,
// its onsets marked on the waveform, its beats in the recording, and the analysis window.
#include <QComboBox>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "AnalysisSnapshot.h"
#include "CAnalysisWnd.h"
#include "CKorvellDlg.h"
#include "PulseAnalyzer.h"

namespace {

// As often as a person reads a number, and seldom enough that the window costs next to
// nothing at the line rate.
constexpr std::chrono::milliseconds ANALYSIS_PERIOD{250};

// The user's own settings: ~/.config/Korvell/Korvell.conf.
const QString SETTINGS_ORGANIZATION = QStringLiteral("Korvell");
const QString SETTINGS_APPLICATION = QStringLiteral("Korvell");
const QString KEY_ONSET_MARKS = QStringLiteral("wave/onsetMarks");
const QString KEY_GEOMETRY = QStringLiteral("analysis/geometry");

// Beside the main window, to its right or else to its left, where the screen has room; else
// as far right as it fits.
void PlaceBeside(const QWidget& main, QWidget& window) {
    const QScreen* pScreen = main.screen();
    if (pScreen == nullptr)
        return;
    const QRect rcScreen = pScreen->availableGeometry();
    const QRect rcMain = main.frameGeometry();
    const QSize size = window.frameGeometry().size();
    int x = rcMain.right() + 1;
    if (x + size.width() > rcScreen.right() + 1)
        x = rcMain.left() - size.width() >= rcScreen.left()
                ? rcMain.left() - size.width()
                : std::max(rcScreen.left(), rcScreen.right() + 1 - size.width());
    const int y = std::max(rcScreen.top(),
                           std::min(rcMain.top(), rcScreen.bottom() + 1 - size.height()));
    window.move(x, y);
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
        const QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
        if (!m_pAnalysisWnd->restoreGeometry(settings.value(KEY_GEOMETRY).toByteArray()))
            PlaceBeside(*this, *m_pAnalysisWnd);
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

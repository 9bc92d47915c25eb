// The main window's pulse analysis: an analyser fed with every measurement the waveform gets,
// its onsets marked on the waveform, its beats in the recording, and the analysis window.
#include <QComboBox>
#include <QDateTime>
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

// About 80 MB of samples for a report: nine hours at 250 a second, an hour at the line rate.
constexpr std::size_t REPORT_SAMPLES_MOST = std::size_t{8} << 20;
// The fastest sensor rate --sample-rate takes; the line carries 2,844 a second.
constexpr double REPORT_RATE_MOST = 10000.0;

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

void CKorvellDlg::StartAnalysis() {
    PulseConfig config;
    config.dFixedRate = m_dAnalysisRate;
    auto pAnalyzer = std::make_unique<PulseAnalyzer>(config);
    // The recorder never holds the clock of an analyser that is gone.
    m_recorder.SetClock(&pAnalyzer->Clock());
    m_pAnalyzer = std::move(pAnalyzer);
    m_analysisClock.start();
    m_reportCollector.Clear();
    m_strAnalysisStart = QDateTime::currentDateTime().toOffsetFromUtc(
        QDateTime::currentDateTime().offsetFromUtc()).toString(Qt::ISODate);
    m_strAnalysisPort = (m_cbPort != nullptr ? m_cbPort->currentText() : QString()) +
                        QLatin1Char(' ') + m_comm.DevicePath();
    m_bAnalysisOnRecording = false;
    ++m_nAnalysisRun;
    m_bAnalysing = true;
    m_bAnalysisChanged = true;
}

double CKorvellDlg::MeasurementTime() const {
    // The recording's clock goes on after the recording stops (turned off, a full disk): the
    // rest of the observation keeps the time axis its beats began on.
    if (m_bAnalysisOnRecording)
        return m_recorder.Seconds();
    if (!m_analysisClock.isValid())
        return 0;
    // Whole milliseconds, as a recording's rows carry them.
    return static_cast<double>((m_analysisClock.nsecsElapsed() + 500'000) / 1'000'000) / 1000.0;
}

void CKorvellDlg::AnalyseMeasurement(double dTime, WORD wPressure, WORD wSample) {
    if (!m_pAnalyzer)
        StartAnalysis();
    const PulseEvents events = m_pAnalyzer->Push(dTime, wPressure, wSample);
    if (events.nOnset) {
        // The waveform got the same samples, one each: the onset lies as far back there.
        const std::int64_t nAgo = m_pAnalyzer->SampleCount() - 1 - *events.nOnset;
        if (nAgo >= 0 && nAgo < WAVE_MAX_SAMPLES)
            m_wave.AddOnsetMark(static_cast<int>(nAgo));
    }
    if (events.beat)
        m_recorder.AddBeat(*events.beat, m_pAnalyzer->Clock());
    // A report keeps every sample; past some hours it covers the observation's first ones.
    // Data arriving faster than any sensor measures (a flooding adapter) is no pulse to report.
    if (m_reportCollector.SampleCount() < REPORT_SAMPLES_MOST &&
        m_pAnalyzer->Clock().Rate() <= REPORT_RATE_MOST)
        m_reportCollector.Add(dTime, wSample, events);
    m_bAnalysisChanged = true;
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
    m_bAnalysisChanged = true;
    OnAnalysisTimer();
    m_pAnalysisWnd->show();
    m_pAnalysisWnd->raise();
    m_pAnalysisWnd->activateWindow();
}

void CKorvellDlg::OnAnalysisTimer() {
    if (m_pAnalysisWnd == nullptr)
        return;
    m_pAnalysisWnd->SetReportEnabled(m_reportCollector.CanReport());
    if (!m_bAnalysisChanged) {
        m_pAnalysisWnd->Refresh();
        return;
    }
    m_bAnalysisChanged = false;
    m_pAnalysisWnd->SetSnapshot(m_pAnalyzer ? TakeSnapshot(*m_pAnalyzer, m_nAnalysisRun)
                                            : AnalysisSnapshot{});
}

void CKorvellDlg::SaveAnalysisGeometry() {
    if (m_pAnalysisWnd != nullptr)
        QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION)
            .setValue(KEY_GEOMETRY, m_pAnalysisWnd->saveGeometry());
}

// The main window's pulse analysis: an analyser fed with every measurement the waveform gets,
// its onsets marked on the waveform, its beats in the recording, and the analysis window.
#include <QComboBox>
#include <QDateTime>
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

// About 80 MB of samples for a report: nine hours at 250 a second, an hour at the line rate.
constexpr std::size_t REPORT_SAMPLES_MOST = std::size_t{8} << 20;
// The fastest sensor rate --sample-rate takes; the line carries 2,844 a second.
constexpr double REPORT_RATE_MOST = 10000.0;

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
        PlaceAnalysisWnd(*this, *m_pAnalysisWnd, settings.value(KEY_GEOMETRY).toByteArray());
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

// The main window's recording hooks: the menu item, and what each observation leaves on disk.
#include <QAction>
#include <QComboBox>
#include <QMenu>

#include "CKorvellDlg.h"
#include "Protocol.h"

namespace {

QString CommandText(unsigned char code, unsigned char value) {
    switch (code) {
        case CMD_INFO:
            return QStringLiteral("info");
        case CMD_START:
            return QStringLiteral("start");
        case CMD_STOP:
            return QStringLiteral("stop");
        case CMD_ZERO:
            return QStringLiteral("zero");
        case CMD_CALIBRATE:
            return QStringLiteral("calibrate %1").arg(value);
        case CMD_DATE:
            return QStringLiteral("date");
        default:
            return QStringLiteral("command %1").arg(code);
    }
}

}  // namespace

void CKorvellDlg::AddRecordItem(QMenu& menu) {
    QAction* item = menu.addAction(tr("记录测量数据(&R)"));
    item->setCheckable(true);
    item->setChecked(m_recorder.IsEnabled());
    connect(item, &QAction::toggled, this, [this](bool bOn) {
        if (!bOn)
            FlushRecordedBeat();
        m_recorder.SetEnabled(bOn);
        // Turned on during an observation: the rest of it is recorded.
        if (bOn && m_bObserving)
            BeginRecording();
    });
    // A recording that fails while the menu is open unchecks the item there and then.
    connect(&m_recorder, &Recorder::Failed, item, [item] { item->setChecked(false); });
}

void CKorvellDlg::BeginRecording() {
    if (!m_recorder.IsEnabled() || m_recorder.IsRecording())
        return;
    // A recording's beats come from an analysis of its own rows, from the first on; the
    // recorder states that analysis's clock in the beats file.
    StartAnalysis();
    // The device the link opened: a port chosen by its path is not COM1's device.
    const QString port = m_cbPort != nullptr ? m_cbPort->currentText() : QString();
    m_recorder.Begin(port + QLatin1Char(' ') + m_comm.DevicePath());
    m_bAnalysisOnRecording = m_recorder.IsRecording();
}

void CKorvellDlg::EndRecording() {
    FlushRecordedBeat();
    m_recorder.End();
}

// The analysis holds its newest beat until the next one has closed; a recording that ends
// takes it as it stands, as korvell --analyse does at the end of the CSV.
void CKorvellDlg::FlushRecordedBeat() {
    if (!m_pAnalyzer || !m_recorder.IsRecording() || !m_bAnalysisOnRecording)
        return;
    const PulseEvents events = m_pAnalyzer->Finish();
    if (!events.beat)
        return;
    m_recorder.AddBeat(*events.beat, m_pAnalyzer->Clock());
    m_reportCollector.AddBeat(*events.beat);
}

void CKorvellDlg::RecordCommand(unsigned char code, unsigned char value) {
    m_recorder.AddEvent(CommandText(code, value));
}

void CKorvellDlg::OnStopReply(unsigned char code) {
    if (!m_recorder.IsRecording())
        return;
    m_recorder.AddEvent(code == CMD_ZERO ? QStringLiteral("zero reply")
                                         : QStringLiteral("stop reply"));
    EndRecording();
}

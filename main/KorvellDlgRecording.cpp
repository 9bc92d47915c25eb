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
        m_recorder.SetEnabled(bOn);
        // Turned on during an observation: the rest of it is recorded.
        if (bOn && m_bObserving)
            BeginRecording();
    });
    // A recording that fails while the menu is open unchecks the item there and then.
    connect(&m_recorder, &Recorder::Failed, item, [item] { item->setChecked(false); });
}

void CKorvellDlg::BeginRecording() {
    // A take of an open examination records whatever the recording setting says.
    if ((!m_recorder.IsEnabled() && !m_session.Context()) || m_recorder.IsRecording())
        return;
    // The device the link opened: a port chosen by its path is not COM1's device.
    m_session.BeginRecording(PortText());
}

void CKorvellDlg::RecordCommand(unsigned char code, unsigned char value) {
    m_recorder.AddEvent(CommandText(code, value));
}

void CKorvellDlg::OnStopReply(unsigned char code) {
    if (code == CMD_ZERO)
        m_session.OnZeroed();
    if (!m_recorder.IsRecording())
        return;
    m_recorder.AddEvent(code == CMD_ZERO ? QStringLiteral("zero reply")
                                         : QStringLiteral("stop reply"));
    m_recorder.End();
}

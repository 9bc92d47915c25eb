// The main window's port list: COM1 to COM16 from the template, then the devices the system
// has, refreshed each time the list drops down; opening a device chosen by its path.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <algorithm>

#include "CKorvellDlg.h"
#include "SerialPortList.h"

namespace {

// Detected entries carry their device path here; COMn entries carry nothing.
constexpr int PORT_PATH_ROLE = Qt::UserRole;

}  // namespace

void CKorvellDlg::SetStartPort(const QString& device) {
    m_strStartPort = device;
}

void CKorvellDlg::InitPortList() {
    if (m_cbPort == nullptr)
        return;
    m_nFixedPorts = m_cbPort->count();
    RefreshPortList();
    if (!m_strStartPort.isEmpty())
        SelectPort(m_strStartPort);
}

void CKorvellDlg::OnDropDownPortList() {
    RefreshPortList();
}

void CKorvellDlg::RefreshPortList() {
    // The choice is kept by device path; typed text that names no entry stays as typed.
    const int nIndex = m_cbPort->currentIndex();
    const QString strText = m_cbPort->currentText();
    QString strChosenPath;
    QString strChosenText;
    if (nIndex >= m_nFixedPorts) {
        strChosenPath = m_cbPort->itemData(nIndex, PORT_PATH_ROLE).toString();
        strChosenText = m_cbPort->itemText(nIndex);
    }

    std::vector<DetectedPort> ports = EnumerateSerialPorts();
    ports.erase(std::remove_if(ports.begin(), ports.end(),
                               [this](const auto& p) { return IsComDevice(p.strPath); }),
                ports.end());
    const bool bChosenGone =
        !strChosenPath.isEmpty() && std::none_of(ports.begin(), ports.end(), [&](const auto& p) {
            return p.strPath == strChosenPath;
        });

    while (m_cbPort->count() > m_nFixedPorts) m_cbPort->removeItem(m_cbPort->count() - 1);
    for (const DetectedPort& port : ports) AddPortEntry(PortListText(port), port.strPath);
    // A chosen device that went away stays listed, so the choice never jumps to another port;
    // opening it then says the device is missing.
    if (bChosenGone)
        AddPortEntry(strChosenText, strChosenPath);

    if (!strChosenPath.isEmpty())
        m_cbPort->setCurrentIndex(m_cbPort->findData(strChosenPath, PORT_PATH_ROLE));
    if (m_cbPort->currentText() != strText)
        m_cbPort->setEditText(strText);

    UpdatePortTips();
    // The box is narrow; the list is as wide as its longest entry.
    m_cbPort->view()->setMinimumWidth(m_cbPort->view()->sizeHintForColumn(0) +
                                      m_cbPort->view()->frameWidth() * 2);
}

// Each device once: COM1 to COM16 already stand for /dev/ttyS0 to /dev/ttyS15 (their meaning
// unless KORVELL_COM<n> says otherwise) and for the devices KORVELL_COM<n> names.
bool CKorvellDlg::IsComDevice(const QString& path) const {
    for (int i = 0; i < m_nFixedPorts; ++i) {
        if (path == QStringLiteral("/dev/ttyS%1").arg(i) ||
            path == CMSComm::ResolvePortName(static_cast<short>(i + 1)))
            return true;
    }
    return false;
}

void CKorvellDlg::AddPortEntry(const QString& text, const QString& path) {
    m_cbPort->addItem(text, path);
    m_cbPort->setItemData(m_cbPort->count() - 1, text, Qt::ToolTipRole);
}

void CKorvellDlg::UpdatePortTips() {
    for (int i = 0; i < m_nFixedPorts; ++i) {
        const QString strPath = CMSComm::ResolvePortName(static_cast<short>(i + 1));
        const QString strTip = QFileInfo::exists(strPath)
                                   ? tr("打开 %1（设备存在）").arg(strPath)
                                   : tr("打开 %1（找不到设备）").arg(strPath);
        m_cbPort->setItemData(i, strTip, Qt::ToolTipRole);
    }
}

void CKorvellDlg::SelectPort(const QString& device) {
    // "COM3", the device a COMn opens, or a detected device's path.
    int nIndex = m_cbPort->findText(device, Qt::MatchExactly);
    if (nIndex >= m_nFixedPorts)
        nIndex = -1;
    for (int i = 0; i < m_nFixedPorts && nIndex < 0; ++i) {
        if (device == CMSComm::ResolvePortName(static_cast<short>(i + 1)))
            nIndex = i;
    }
    if (nIndex < 0)
        nIndex = m_cbPort->findData(device, PORT_PATH_ROLE);
    if (nIndex < 0) {
        // Not detected (a pseudo-terminal, a device not plugged in yet): listed all the same.
        AddPortEntry(device, device);
        nIndex = m_cbPort->count() - 1;
    }
    m_cbPort->setCurrentIndex(nIndex);
}

QString CKorvellDlg::PortPathAt(int nIndex) const {
    if (m_cbPort == nullptr || nIndex < m_nFixedPorts)
        return QString();
    return m_cbPort->itemData(nIndex, PORT_PATH_ROLE).toString();
}

// The port list offscreen, with the system's serial devices played by the test: COM1 to COM16
// first, detected devices after them, refreshed on every drop-down with the choice kept by
// device path, opened by their path like any COMn, and the COMn tooltips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "CKorvellDlg.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "PseudoTerminal.h"
#include "QStringPrinter.h"
#include "SerialPortList.h"
#include "WaitFor.h"
#include "resource.h"

namespace {

using Ports = std::vector<DetectedPort>;

// The second field is the description. An entry reads "path (description)", and a device with an
// empty one, like ACM0 below, is listed by its bare path.
const DetectedPort USB0 = {"/dev/ttyUSB0", "CP2102 USB to UART Bridge"};
const DetectedPort USB1 = {"/dev/ttyUSB1", "FT232R USB UART"};
const DetectedPort ACM0 = {"/dev/ttyACM0", ""};

// SetUp installs only the two hooks and opens no window. Each test first sets m_detected and the
// KORVELL_COM<n> variables it needs, then calls Create, because the list is filled while the
// window is being set up.
class PortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads m_detected at each call, so assigning a new list is enough to plug or
        // unplug devices. It also holds the fixture's this pointer, which is why TearDown must
        // remove the hook.
        SetPortEnumerator([this] { return m_detected; });
        SetMessageBoxInterceptor([this](const MessageBoxCall& call) { m_boxes.push_back(call); });
    }
    void TearDown() override {
        // The window goes first, while both hooks are still in place, so a message box raised
        // during its destruction still lands in m_boxes and does not block the run.
        m_dlg.reset();
        SetPortEnumerator({});
        SetMessageBoxInterceptor({});
    }

    // May be called repeatedly within a test: the assignment destroys the previous window before
    // the new one is initialised. The start port has to be set before CreateAndInit, which builds
    // the list and makes the selection.
    void Create(const QString& startPort = QString()) {
        m_dlg = std::make_unique<CKorvellDlg>();
        m_dlg->SetStartPort(startPort);
        m_dlg->CreateAndInit();
        m_dlg->show();
    }
    QComboBox* List() const {
        return qobject_cast<QComboBox*>(GetDlgItem(m_dlg.get(), IDC_PORT_LIST));
    }
    // The entries after COM1 to COM16.
    QStringList Tail() const {
        // COM1 to COM16 take indices 0 to 15, so the detected devices begin at 16.
        QStringList tail;
        for (int i = 16; i < List()->count(); ++i) tail << List()->itemText(i);
        return tail;
    }
    // Drops the list down as the user does, then closes it again.
    void DropDown() {
        // Showing the popup is what triggers the refresh; hiding it at once leaves the refreshed
        // list in place with no popup open.
        List()->showPopup();
        List()->hidePopup();
    }
    // findText matches the whole text exactly by default, so a device has to be named with its
    // description. The ASSERT leaves only this helper, not the calling test; it keeps a result of
    // -1 from clearing the selection.
    void Choose(const QString& text) {
        const int nIndex = List()->findText(text);
        ASSERT_GE(nIndex, 0) << text.toStdString();
        List()->setCurrentIndex(nIndex);
    }
    QPushButton* OpenButton() const {
        return qobject_cast<QPushButton*>(GetDlgItem(m_dlg.get(), IDC_OPEN_PORT));
    }

    Ports m_detected;
    std::unique_ptr<CKorvellDlg> m_dlg;
    std::vector<MessageBoxCall> m_boxes;
};

TEST_F(PortListTest, DetectedDevicesFollowCom16WithPathAndDescription) {
    // Devices a COMn already opens are not listed twice: /dev/ttyS0 to /dev/ttyS15 and the
    // KORVELL_COM<n> devices.
    qputenv("KORVELL_COM2", "/dev/ttyACM1");
    // Six devices are reported and three are dropped: ttyS0 belongs to COM1, ttyS15 to COM16, and
    // ttyACM1 to COM2 through the variable. ttyS16 lies just past the range and stays, giving 16 +
    // 3 = 19 entries.
    m_detected = {
        {"/dev/ttyS0", ""}, USB0, {"/dev/ttyACM1", "Sensor cable"}, ACM0, {"/dev/ttyS15", ""},
        {"/dev/ttyS16", ""}};
    Create();
    // The list is already built, and unsetting before the first ASSERT keeps a failure from
    // leaking the variable into later tests.
    qunsetenv("KORVELL_COM2");
    ASSERT_EQ(List()->count(), 19);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(List()->itemText(i), QString("COM%1").arg(i + 1));
    EXPECT_EQ(Tail(), QStringList({"/dev/ttyUSB0 (CP2102 USB to UART Bridge)", "/dev/ttyACM0",
                                   "/dev/ttyS16"}));
    EXPECT_EQ(List()->currentText(), "COM1");
}

TEST_F(PortListTest, DropDownRefreshesTheDevicesAndKeepsTheChoice) {
    const struct {
        const char* name;
        Ports before;
        QString choice;  // an entry's text, or typed text that names none
        bool bTyped;
        Ports after;
        QStringList tail;
        QString shown;
    } rows[] = {
        {"a device plugged in after start appears; COM3 stays chosen",
         {USB0},
         "COM3",
         false,
         {USB0, USB1},
         {"/dev/ttyUSB0 (CP2102 USB to UART Bridge)", "/dev/ttyUSB1 (FT232R USB UART)"},
         "COM3"},
        {"a removed device goes; the chosen one stays chosen though it moved up",
         {USB0, USB1},
         "/dev/ttyUSB1 (FT232R USB UART)",
         false,
         {USB1, ACM0},
         {"/dev/ttyUSB1 (FT232R USB UART)", "/dev/ttyACM0"},
         "/dev/ttyUSB1 (FT232R USB UART)"},
        {"the chosen device unplugged stays listed and chosen, never another port",
         {USB0, USB1},
         "/dev/ttyUSB0 (CP2102 USB to UART Bridge)",
         false,
         {USB1},
         {"/dev/ttyUSB1 (FT232R USB UART)", "/dev/ttyUSB0 (CP2102 USB to UART Bridge)"},
         "/dev/ttyUSB0 (CP2102 USB to UART Bridge)"},
        {"typed text stays as typed",
         {USB0},
         "ttyUSB",
         true,
         {USB1},
         {"/dev/ttyUSB1 (FT232R USB UART)"},
         "ttyUSB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_detected = row.before;
        Create();
        if (row.bTyped)
            List()->setEditText(row.choice);
        else
            Choose(row.choice);
        // The window does not see the change until the list is dropped down.
        m_detected = row.after;
        DropDown();
        // Order matters here. In the third row USB0 is no longer reported but is still chosen, so
        // it is added after the reported USB1 instead of keeping its old place.
        EXPECT_EQ(Tail(), row.tail);
        EXPECT_EQ(List()->currentText(), row.shown);
        if (row.bTyped) {
            // Still no entry chosen.
            OpenButton()->click();
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, "请选择串口号!");
            // The fixture, and m_boxes with it, lives across all rows, so a leftover box would
            // spoil the count in a later one.
            m_boxes.clear();
        }
    }
}

TEST_F(PortListTest, ChoosingADetectedDeviceOpensItsPathLikeAnyPort) {
    PseudoTerminal pty;
    const QString strPath = QString::fromStdString(pty.SlavePath());
    // The pseudo-terminal's path is reported as a detected device, so the entry leads to a line
    // that really opens.
    m_detected = {USB0, {strPath, "Test adapter"}};
    Create();
    Choose(strPath + " (Test adapter)");
    OpenButton()->click();
    // The streamed text is evaluated only when the assertion fails, which means m_boxes has an
    // element 0.
    ASSERT_TRUE(m_boxes.empty()) << m_boxes[0].text.toStdString();
    ASSERT_TRUE(m_dlg->GetComm().GetPortOpen());
    EXPECT_EQ(m_dlg->GetComm().DevicePath(), strPath);
    EXPECT_EQ(OpenButton()->text(), "关闭串口");
    // The same line settings as COMn.
    EXPECT_EQ(m_dlg->GetComm().GetInBufferSize(), 20480);
    EXPECT_TRUE(m_dlg->GetComm().GetDTREnable());
    EXPECT_TRUE(m_dlg->GetComm().GetRTSEnable());

    // The line is the device's: the start frame reaches it.
    qobject_cast<QPushButton*>(GetDlgItem(m_dlg.get(), IDC_START))->click();
    const std::vector<unsigned char> start = {0xF0, 0x2F, 0x01, 0x32};
    EXPECT_EQ(pty.Read(start.size(), std::chrono::seconds(2)), start);

    OpenButton()->click();
    EXPECT_FALSE(m_dlg->GetComm().GetPortOpen());
    // The caption after a close differs from the starting caption, "打开设备", which a window shows
    // until a port has first been opened.
    EXPECT_EQ(OpenButton()->text(), "打开串口");
    // COM1 afterwards still means COM1.
    Choose("COM1");
    qputenv("KORVELL_COM1", pty.SlavePath().c_str());
    OpenButton()->click();
    EXPECT_TRUE(m_dlg->GetComm().GetPortOpen());
    // COM1 now leads to the same path as the detected entry, so the path alone cannot tell which
    // was used; the port number 1 on the next line does.
    EXPECT_EQ(m_dlg->GetComm().DevicePath(), strPath);
    EXPECT_EQ(m_dlg->GetComm().GetCommPort(), 1);
    qunsetenv("KORVELL_COM1");
}

// --port DEVICE: chosen at start and listed if the system did not report it; a missing or
// non-serial device starts like any other and fails to open with the usual clear message.
TEST_F(PortListTest, StartPortIsChosenAndOpensOrFailsLikeAnyOther) {
    PseudoTerminal pty;
    const QString strPty = QString::fromStdString(pty.SlavePath());
    QTemporaryDir tmp;
    const QString strFile = tmp.filePath("not-a-tty");
    {
        // Opening for writing creates the file, and the end of the block closes it. It is an
        // existing, ordinary file until tmp removes its directory.
        QFile file(strFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* name;
        QString device;
        QStringList tail;
        QString shown;
        bool bOpens;
        QString error;  // the start of the stop-icon box's text
    } rows[] = {
        {"COMn by name", "COM3", {"/dev/ttyUSB0 (CP2102 USB to UART Bridge)"}, "COM3", false, ""},
        {"the device COMn opens",
         "/dev/ttyS2",
         {"/dev/ttyUSB0 (CP2102 USB to UART Bridge)"},
         "COM3",
         false,
         ""},
        {"a detected device by its path",
         "/dev/ttyUSB0",
         {"/dev/ttyUSB0 (CP2102 USB to UART Bridge)"},
         "/dev/ttyUSB0 (CP2102 USB to UART Bridge)",
         false,
         ""},
        {"a pseudo-terminal the system does not list",
         strPty,
         {"/dev/ttyUSB0 (CP2102 USB to UART Bridge)", strPty},
         strPty,
         true,
         ""},
        {"a path that does not exist",
         "/dev/ttyKORVELL9",
         {"/dev/ttyUSB0 (CP2102 USB to UART Bridge)", "/dev/ttyKORVELL9"},
         "/dev/ttyKORVELL9",
         false,
         "/dev/ttyKORVELL9：找不到设备"},
        {"a file that is no serial device",
         strFile,
         {"/dev/ttyUSB0 (CP2102 USB to UART Bridge)", strFile},
         strFile,
         false,
         strFile + "："},
    };
    m_detected = {USB0};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Create(row.device);
        EXPECT_EQ(Tail(), row.tail);
        EXPECT_EQ(List()->currentText(), row.shown);
        // Rows with neither an expected opening nor an error check only the listing and selection.
        // Whether their devices open depends on the machine running the test.
        if (!row.bOpens && row.error.isEmpty())
            continue;
        m_boxes.clear();
        OpenButton()->click();
        EXPECT_EQ(m_dlg->GetComm().GetPortOpen(), row.bOpens);
        if (row.bOpens) {
            EXPECT_TRUE(m_boxes.empty());
            continue;
        }
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].icon, MsgIcon::Stop);
        // Only the start is compared. For the ordinary file that is the path and the colon,
        // leaving the wording of the reason open.
        EXPECT_TRUE(m_boxes[0].text.startsWith(row.error)) << m_boxes[0].text.toStdString();
        EXPECT_EQ(OpenButton()->text(), "打开设备");
    }
}

TEST_F(PortListTest, ComTooltipsNameTheDeviceAndWhetherItExists) {
    PseudoTerminal pty;
    qputenv("KORVELL_COM2", pty.SlavePath().c_str());
    qputenv("KORVELL_COM3", "/dev/ttyKORVELL9");
    Create();
    // The index counts from zero: tip(1) is COM2 and tip(15) is COM16.
    const auto tip = [this](int i) { return List()->itemData(i, Qt::ToolTipRole).toString(); };
    EXPECT_EQ(tip(1), QString("打开 %1（设备存在）").arg(QString::fromStdString(pty.SlavePath())));
    EXPECT_EQ(tip(2), "打开 /dev/ttyKORVELL9（找不到设备）");
    // Only the part up to the bracket is fixed, since /dev/ttyS15 may or may not exist on the
    // machine.
    EXPECT_TRUE(tip(15).startsWith("打开 /dev/ttyS15（")) << tip(15).toStdString();

    // The tooltips follow the device at each drop-down.
    qunsetenv("KORVELL_COM2");
    // The two ports trade roles: COM2 loses its variable and falls back to /dev/ttyS1, while COM3
    // moves from a missing device to the pseudo-terminal.
    qputenv("KORVELL_COM3", pty.SlavePath().c_str());
    DropDown();
    EXPECT_TRUE(tip(1).startsWith("打开 /dev/ttyS1（")) << tip(1).toStdString();
    EXPECT_EQ(tip(2), QString("打开 %1（设备存在）").arg(QString::fromStdString(pty.SlavePath())));
    qunsetenv("KORVELL_COM3");
}

}  // namespace

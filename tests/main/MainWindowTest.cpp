// The main window offscreen: layout after set-up, commands against a pseudo-terminal playing
// the sensor, the readout's repaint limit, every way out, a pulled cable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "CKorvellDlg.h"
#include "DialogBuilder.h"
#include "FakeTick.h"
#include "MessageBox.h"
#include "PaintCounter.h"
#include "PseudoTerminal.h"
#include "ReplyBytes.h"
#include "SerialPortList.h"
#include "WaitFor.h"
#include "resource.h"

namespace {

using namespace std::chrono_literals;

const Bytes STOP_FRAME = CommandFrame(CMD_STOP);
constexpr int MENU_WAIT_MS = 5000;

// Acts on the popup menu from inside its loop. A guard closes the menu if the action fails to,
// so a broken menu fails the test instead of hanging it; guardOwner ends the guard with it.
void ActOnPopup(QObject& guardOwner, std::function<void(QMenu&)> act) {
    QTimer::singleShot(0, &guardOwner, [act] {
        QMenu* menu = nullptr;
        const bool bShown = QTest::qWaitFor(
            [&menu] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu != nullptr;
            },
            MENU_WAIT_MS);
        if (bShown)
            act(*menu);
        else
            ADD_FAILURE() << "no popup menu opened";
    });
    QTimer::singleShot(MENU_WAIT_MS, &guardOwner, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxInterceptor([this](const MessageBoxCall& call) { m_boxes.push_back(call); });
        // The machine's own serial devices would follow COM16; this window has none.
        SetPortEnumerator([] { return std::vector<DetectedPort>(); });
        qputenv("KORVELL_COM1", QByteArray::fromStdString(m_pty.SlavePath()));
        m_dlg = std::make_unique<CKorvellDlg>();
        m_dlg->CreateAndInit();
        m_dlg->show();
    }
    void TearDown() override {
        m_dlg.reset();
        SetMessageBoxInterceptor({});
        SetPortEnumerator({});
        qunsetenv("KORVELL_COM1");
    }

    template <class T = QWidget>
    T* Item(int nID) const {
        return qobject_cast<T*>(GetDlgItem(m_dlg.get(), nID));
    }
    void Click(int nID) { Item<QPushButton>(nID)->click(); }
    void OpenCom1() {
        Click(IDC_OPEN_PORT);
        ASSERT_TRUE(m_dlg->GetComm().GetPortOpen());
    }
    QString StatusText() const { return Item<QLabel>(IDC_STATUS)->text(); }

    PseudoTerminal m_pty;
    std::unique_ptr<CKorvellDlg> m_dlg;
    std::vector<MessageBoxCall> m_boxes;
};

TEST_F(MainWindowTest, SetUpShowsTheStartingState) {
    auto* ports = Item<QComboBox>(IDC_PORT_LIST);
    ASSERT_EQ(ports->count(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ports->itemText(i), QString("COM%1").arg(i + 1));
    EXPECT_EQ(ports->currentText(), "COM1");
    EXPECT_EQ(Item<QLineEdit>(IDC_COEFF)->text(), "100");
    EXPECT_EQ(Item<QPushButton>(IDC_OPEN_PORT)->text(), "打开设备");
    EXPECT_TRUE(StatusText().isEmpty());

    // The view lies exactly over the black frame.
    EXPECT_EQ(m_dlg->GetWaveView().geometry(), Item(IDC_WAVE_FRAME)->geometry());
    EXPECT_EQ(Item(IDC_WAVE_VIEW), &m_dlg->GetWaveView()) << "the view is found by its ID";
    EXPECT_EQ(m_dlg->GetWaveView().GetCapacity(), 802 * 100 / 60);

    // The repaint area is never seen; it encloses the readout.
    EXPECT_FALSE(Item(IDC_PRESSURE_AREA)->isVisible());
    EXPECT_TRUE(Item(IDC_PRESSURE_AREA)->geometry().contains(Item(IDC_PRESSURE)->geometry()));

    // Device commands wait for an open port.
    for (int nID : {IDC_START, IDC_STOP, IDC_ZERO, IDC_CALIBRATE})
        EXPECT_FALSE(Item(nID)->isEnabled()) << nID;

    m_dlg->activateWindow();
    EXPECT_EVENTUALLY(QApplication::focusWidget() == Item(IDC_OPEN_PORT), 2000);
}

TEST_F(MainWindowTest, AboutBoxComesFromTheContextMenuOutsideTheView) {
    std::vector<QWidget*> owners;
    CKorvellDlg::SetAboutBoxRunner([&](QWidget* owner) { owners.push_back(owner); });

    // Choose the item from the real menu.
    QObject guard;
    ActOnPopup(guard, [](QMenu& menu) {
        const auto actions = menu.actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->text(), "记录测量数据(&R)");
        EXPECT_EQ(actions[1]->text(), "检查(&E)…");
        EXPECT_TRUE(actions[2]->isSeparator());
        EXPECT_EQ(actions[3]->text(), "关于 Korvell(&A)...");
        actions[3]->trigger();
        menu.close();
    });
    const QPoint outside = Item(IDC_PRESSURE)->geometry().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, outside, m_dlg->mapToGlobal(outside));
    QApplication::sendEvent(m_dlg.get(), &event);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], m_dlg.get());

    // Bits 4 to 15 decide; the low four bits and the bits above 15 do not.
    const struct {
        unsigned nID;
        bool bOpens;
    } rows[] = {{0x0010, true}, {0x001F, true}, {0x1001F, true}, {0x0020, false}, {0xF060, false}};
    for (const auto& row : rows) {
        owners.clear();
        m_dlg->OnSysCommand(row.nID, 0);
        EXPECT_EQ(owners.size(), row.bOpens ? 1u : 0u) << std::hex << row.nID;
    }
    CKorvellDlg::SetAboutBoxRunner({});
}

// The record item is checkable, off at first, and shows the state the recorder is in.
TEST_F(MainWindowTest, RecordItemTurnsRecordingOnAndOff) {
    const auto chooseRecordItem = [this](bool bCheckedBefore) {
        QTimer::singleShot(0, [bCheckedBefore] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* item = menu->actions().value(0);
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isCheckable());
            EXPECT_EQ(item->isChecked(), bCheckedBefore);
            item->trigger();
            menu->close();
        });
        const QPoint outside = Item(IDC_PRESSURE)->geometry().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, outside, m_dlg->mapToGlobal(outside));
        QApplication::sendEvent(m_dlg.get(), &event);
    };
    EXPECT_FALSE(m_dlg->GetRecorder().IsEnabled()) << "no files unless asked";
    chooseRecordItem(false);
    EXPECT_TRUE(m_dlg->GetRecorder().IsEnabled());
    chooseRecordItem(true);
    EXPECT_FALSE(m_dlg->GetRecorder().IsEnabled());
}

TEST_F(MainWindowTest, CalibrationSendsOnlyCoefficientsFromOneTo255) {
    FakeTick tick;
    OpenCom1();
    const struct {
        const char* text;
        int nValue;  // -1: refused
    } rows[] = {{"0", -1},   {"256", -1}, {"-3", -1},   {"", -1},     {"abc", -1},
                {"12x", -1}, {"1", 1},    {"255", 255}, {"200", 200}, {" 42", 42}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        tick.Advance(1000);
        m_boxes.clear();
        Item<QLineEdit>(IDC_COEFF)->setText(row.text);
        Click(IDC_CALIBRATE);
        const Bytes sent = m_pty.Drain(row.nValue < 0 ? 50ms : 1000ms);
        if (row.nValue < 0) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, "请输入正确的标定系数：(1-255)");
            EXPECT_EQ(m_boxes[0].icon, MsgIcon::None);
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(Item<QLineEdit>(IDC_COEFF)->text(), row.text);
        } else {
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_EQ(sent,
                      (Bytes{0xF0, 0x2F, 0x02, 0x35, static_cast<unsigned char>(row.nValue)}));
        }
    }
}

TEST_F(MainWindowTest, StartTwiceWithin100msSendsOnceButRestartsTheStatusLine) {
    FakeTick tick;
    OpenCom1();
    Click(IDC_START);
    EXPECT_EQ(StatusText(), "开始采集数据......");
    m_dlg->OnTimer(IDT_TICK);
    m_dlg->OnTimer(IDT_TICK);
    EXPECT_EQ(m_dlg->GetStatusLine().m_nBlink, 3);
    tick.Advance(99);
    Click(IDC_START);
    EXPECT_EQ(m_dlg->GetStatusLine().m_nBlink, 5);
    EXPECT_EQ(m_pty.Drain(300ms), (Bytes{0xF0, 0x2F, 0x01, 0x32}));
}

TEST_F(MainWindowTest, TheTickSleepsUntilACommandOrTheStatusNeedsIt) {
    // Nothing to retry, blink or repaint: an open idle port costs no wakeups.
    EXPECT_EQ(m_dlg->GetTick().DueIn(), -1);
    OpenCom1();
    EXPECT_EQ(m_dlg->GetTick().DueIn(), -1);

    // The device never answers: the tick wakes for the blink and the retries, on its own clock,
    // and the status ends as it would with a tick that never slept.
    Click(IDC_START);
    EXPECT_GE(m_dlg->GetTick().DueIn(), 0);
    EXPECT_EVENTUALLY(StatusText() == "传感器无响应!", 5000);
    const Bytes START_FRAME = CommandFrame(CMD_START);
    Bytes threeStarts;
    for (int i = 0; i < 3; ++i)
        threeStarts.insert(threeStarts.end(), START_FRAME.begin(), START_FRAME.end());
    EXPECT_EQ(m_pty.Drain(300ms), threeStarts) << "sent, then retried twice";
    EXPECT_EQ(m_dlg->GetTick().DueIn(), -1) << "asleep again once there is nothing left to do";
}

TEST_F(MainWindowTest, AWaitingReadoutWakesTheTickThatShowsIt) {
    PaintCounter fieldPaints(Item(IDC_PRESSURE));
    m_dlg->repaint();  // the latest paint is now: the value must wait for the limit
    QApplication::processEvents();
    const int before = fieldPaints.m_nPaints;
    const unsigned char payload[4] = {0x34, 0x12, 0, 0};
    m_dlg->OnMeasurement(payload, 4);
    EXPECT_GE(m_dlg->GetTick().DueIn(), 0);
    EXPECT_EVENTUALLY(fieldPaints.m_nPaints > before, 2000);
    EXPECT_EVENTUALLY(m_dlg->GetTick().DueIn() == -1, 2000);
}

TEST_F(MainWindowTest, ReadoutRepaintsAfter200msAndNeverKeepsAStaleValue) {
    FakeTick tick;
    PaintCounter fieldPaints(Item(IDC_PRESSURE));
    const unsigned char payload[4] = {0x34, 0x12, 0x78, 0x56};

    m_dlg->repaint();  // the latest paint is now
    QApplication::processEvents();
    const int before = fieldPaints.m_nPaints;

    // 200 ms exactly is not more than the limit: the value waits.
    tick.Advance(200);
    m_dlg->OnMeasurement(payload, 4);
    EXPECT_EQ(m_dlg->GetPressure(), 4660);
    QApplication::processEvents();
    EXPECT_EQ(fieldPaints.m_nPaints, before);

    // Short payloads change nothing.
    m_dlg->OnMeasurement(payload, 3);
    m_dlg->OnMeasurement(nullptr, 4);
    EXPECT_EQ(m_dlg->GetPressure(), 4660);

    // No further reply comes: the timer shows the waiting value once the limit has passed.
    tick.Advance(1);
    m_dlg->OnTimer(IDT_TICK);
    EXPECT_EVENTUALLY(fieldPaints.m_nPaints > before, 2000);

    // A reply more than 200 ms after the latest paint repaints by itself.
    const int afterMend = fieldPaints.m_nPaints;
    tick.Advance(201);
    const unsigned char max[4] = {0xFF, 0xFF, 0, 0};
    m_dlg->OnMeasurement(max, 4);
    EXPECT_EQ(m_dlg->GetPressure(), 65535);
    EXPECT_EVENTUALLY(fieldPaints.m_nPaints > afterMend, 2000);
}

TEST_F(MainWindowTest, ReadoutDrawsTheNumberWhiteOnBlack) {
    QImage before = Item(IDC_PRESSURE)->grab().toImage();
    const unsigned char payload[4] = {0x34, 0x12, 0, 0};
    m_dlg->OnMeasurement(payload, 4);
    QImage after = Item(IDC_PRESSURE)->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    int white = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) == qRgb(255, 255, 255))
                ++white;
        }
    }
    EXPECT_GT(white, 50);  // "4660 " in 28 px bold
    EXPECT_NE(before, after);
    // Nothing above the text's top line: the text starts 25 px down.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < after.width(); ++x)
            ASSERT_EQ(after.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
}

TEST_F(MainWindowTest, OpeningNeedsAChosenExistingPort) {
    // Typed text that names no item: nothing is selected.
    Item<QComboBox>(IDC_PORT_LIST)->setEditText("XYZ");
    Click(IDC_OPEN_PORT);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "请选择串口号!");
    EXPECT_EQ(Item<QPushButton>(IDC_OPEN_PORT)->text(), "打开设备");

    // A device that is not there: the control's description, with the stop icon.
    m_boxes.clear();
    qputenv("KORVELL_COM2", "/dev/korvell-no-such-device");
    Item<QComboBox>(IDC_PORT_LIST)->setCurrentIndex(1);
    Click(IDC_OPEN_PORT);
    qunsetenv("KORVELL_COM2");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, MsgIcon::Stop);
    EXPECT_TRUE(m_boxes[0].text.contains("/dev/korvell-no-such-device"))
        << m_boxes[0].text.toStdString();
    EXPECT_EQ(Item<QPushButton>(IDC_OPEN_PORT)->text(), "打开设备");
    EXPECT_FALSE(m_dlg->GetComm().GetPortOpen());

    // The fifth entry is port 5, whatever the others name.
    m_boxes.clear();
    qputenv("KORVELL_COM5", QByteArray::fromStdString(m_pty.SlavePath()));
    Item<QComboBox>(IDC_PORT_LIST)->setCurrentIndex(4);
    Click(IDC_OPEN_PORT);
    qunsetenv("KORVELL_COM5");
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Item<QPushButton>(IDC_OPEN_PORT)->text(), "关闭串口");
    EXPECT_TRUE(Item(IDC_START)->isEnabled());

    Click(IDC_OPEN_PORT);
    EXPECT_EQ(Item<QPushButton>(IDC_OPEN_PORT)->text(), "打开串口");
    EXPECT_FALSE(Item(IDC_START)->isEnabled());
}

TEST_F(MainWindowTest, PulledCableResetsThePortButtonAndReopens) {
    OpenCom1();
    ASSERT_TRUE(m_pty.Write(DataReply(1000, 500)));
    ASSERT_EVENTUALLY(m_dlg->IsObserving(), 3000);

    m_pty.CloseMaster();
    ASSERT_EVENTUALLY(Item<QPushButton>(IDC_OPEN_PORT)->text() == "打开串口", 3000);
    EXPECT_FALSE(m_dlg->IsObserving());
    EXPECT_FALSE(m_dlg->GetComm().GetPortOpen());
    EXPECT_EQ(StatusText(), "串口连接已断开!");
    EXPECT_FALSE(Item(IDC_START)->isEnabled());
    EXPECT_TRUE(m_boxes.empty());

    // The device is back (on a new line): opening works again.
    PseudoTerminal replug;
    qputenv("KORVELL_COM1", QByteArray::fromStdString(replug.SlavePath()));
    Click(IDC_OPEN_PORT);
    EXPECT_EQ(Item<QPushButton>(IDC_OPEN_PORT)->text(), "关闭串口");
    EXPECT_TRUE(m_boxes.empty());
}

// A frame cut short when the line closed is not completed by the next connection's bytes.
TEST_F(MainWindowTest, ReopenedPortStartsFromAnEmptyRing) {
    OpenCom1();
    const Bytes cut = DataReply(1234, 600);
    ASSERT_TRUE(m_pty.Write(Bytes(cut.begin(), cut.begin() + 5)));
    ASSERT_EVENTUALLY(m_dlg->GetReceiveRing().Fill() == 5, 3000);

    Click(IDC_OPEN_PORT);  // closed
    Click(IDC_OPEN_PORT);  // open again: the sensor is mid-stream
    Bytes stream(cut.begin() + 5, cut.end());
    const Bytes next = DataReply(777, 300);
    stream.insert(stream.end(), next.begin(), next.end());
    ASSERT_TRUE(m_pty.Write(stream));
    ASSERT_EVENTUALLY(m_dlg->GetPressure() == 777, 3000);
    EXPECT_EQ(m_dlg->GetWaveView().GetCount(), 1) << "only the whole frame is a measurement";
}

// Every way out while observing hands the device a stop frame before the port closes.
TEST_F(MainWindowTest, EveryWayOutWhileObservingSendsStop) {
    const struct {
        const char* name;
        std::function<void(CKorvellDlg&)> leave;
    } ways[] = {
        {"exit button",
         [](CKorvellDlg& d) { static_cast<QPushButton*>(GetDlgItem(&d, IDC_EXIT))->click(); }},
        {"escape", [](CKorvellDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](CKorvellDlg& d) { d.close(); }},
        {"enter in the coefficient box",
         [](CKorvellDlg& d) {
             GetDlgItem(&d, IDC_COEFF)->setFocus();
             QTest::keyClick(GetDlgItem(&d, IDC_COEFF), Qt::Key_Return);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        PseudoTerminal pty;
        qputenv("KORVELL_COM1", QByteArray::fromStdString(pty.SlavePath()));
        CKorvellDlg dlg;
        dlg.CreateAndInit();
        dlg.show();
        static_cast<QPushButton*>(GetDlgItem(&dlg, IDC_OPEN_PORT))->click();
        ASSERT_TRUE(dlg.GetComm().GetPortOpen());
        ASSERT_TRUE(pty.Write(DataReply(1000, 500)));
        ASSERT_EVENTUALLY(dlg.IsObserving(), 3000);

        way.leave(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(pty.Drain(1000ms), STOP_FRAME);
        EXPECT_FALSE(dlg.GetComm().GetPortOpen());
    }
}

// The stop frame cannot be written as the window goes (the line vanished a moment before):
// the control's error is shown with the stop icon, and the window still closes its port.
TEST_F(MainWindowTest, ErrorWhileClosingIsShownAndTeardownCompletes) {
    OpenCom1();
    ASSERT_TRUE(m_pty.Write(DataReply(1000, 500)));
    ASSERT_EVENTUALLY(m_dlg->IsObserving(), 3000);
    m_boxes.clear();

    m_pty.CloseMaster();
    m_dlg->close();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, MsgIcon::Stop);
    EXPECT_TRUE(m_boxes[0].text.contains("COM1")) << m_boxes[0].text.toStdString();
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_FALSE(m_dlg->GetComm().GetPortOpen());
}

}  // namespace

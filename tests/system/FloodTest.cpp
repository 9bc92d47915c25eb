// A misbehaving adapter delivers data replies far faster than the line while the user holds the
// waveform's context menu open: the port must stay open, memory bounded, and delivery resume as
// soon as the menu closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstddef>
#include <fstream>
#include <memory>
#include <string>

#include "CKorvellDlg.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "SimProcess.h"
#include "Tick.h"
#include "WaitFor.h"
#include "resource.h"

namespace {

constexpr int WAIT_MS = 10000;
constexpr int MENU_OPEN_MS = 4000;
constexpr int WATCH_MS = 100;
// The resident size the growth is measured from is taken this long after the menu shows, once
// it has been painted: what the menu itself takes is not counted.
constexpr int SETTLE_MS = 300;
constexpr long FLOOD_BYTES_PER_S = 1000000;  // 39 times the line's 25,600 B/s
// What the window may grow by while the menu stays open. A receive buffer that kept what the
// flood brings would grow by the flood's rate every second of it: several times this.
constexpr long RSS_GROWTH_BOUND_KB =
    FLOOD_BYTES_PER_S / 1024 * (MENU_OPEN_MS - SETTLE_MS) / 1000 / 4;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps freed blocks aside for a while to catch late uses, so the resident size
// grows with every allocation a flood churns through, held or not: the bytes the heap holds
// live stand in for it. The sanitizer's runtime has the count; not every compiler ships its
// header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

long ResidentKb() {
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
}
#else
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long nKb = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> nKb;
            return nKb;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}
#endif

class FloodTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxInterceptor([this](const MessageBoxCall& call) { m_boxes.push_back(call); });
    }
    void TearDown() override {
        m_dlg.reset();
        m_sim.Stop();
        SetMessageBoxInterceptor({});
        qunsetenv("KORVELL_COM1");
    }

    void Click(int nID) {
        ASSERT_EVENTUALLY(GetTickCount() - m_dlg->GetPending().dwSentTick > 100, WAIT_MS);
        QTest::mouseClick(GetDlgItem(m_dlg.get(), nID), Qt::LeftButton);
    }

    SimProcess m_sim;
    std::unique_ptr<CKorvellDlg> m_dlg;
    std::vector<MessageBoxCall> m_boxes;
};

TEST_F(FloodTest, PortStaysOpenThroughAHeldMenuAndDeliveryResumes) {
    ASSERT_TRUE(m_sim.Start({"--flood=" + std::to_string(FLOOD_BYTES_PER_S)})) << m_sim.Stderr();
    qputenv("KORVELL_COM1", QByteArray::fromStdString(m_sim.Path()));
    m_dlg = std::make_unique<CKorvellDlg>();
    m_dlg->CreateAndInit();
    m_dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    ASSERT_NO_FATAL_FAILURE(Click(IDC_OPEN_PORT));
    ASSERT_NO_FATAL_FAILURE(Click(IDC_START));
    ASSERT_EVENTUALLY(m_dlg->IsObserving(), WAIT_MS);

    CWaveView& view = m_dlg->GetWaveView();
    long nSettledKb = -1;  // resident once the menu is up and painted, with the flood running
    long nPeakKb = 0;
    int nHeldMs = 0;
    bool bClosedWhileHeld = false;
    QTimer watch;
    watch.setInterval(WATCH_MS);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        bClosedWhileHeld |= !m_dlg->GetComm().GetPortOpen();
        QWidget* menu = QApplication::activePopupWidget();
        if (menu == nullptr)
            return;
        nHeldMs += WATCH_MS;
        if (nHeldMs >= SETTLE_MS) {
            const long nKb = ResidentKb();
            nSettledKb = nSettledKb < 0 ? nKb : nSettledKb;
            nPeakKb = std::max(nPeakKb, nKb);
        }
        if (nHeldMs >= MENU_OPEN_MS)
            menu->close();
    });
    watch.start();
    // The menu runs its own loop, as the real one does; the watch closes it. It is opened from
    // an event the loop delivers, as user input is, so its loop runs nested inside the
    // program's own, with the port's notices of data arriving around it.
    bool bMenuDone = false;
    QMetaObject::invokeMethod(
        &view,
        [&] {
            QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, view.rect().center());
            bMenuDone = true;
        },
        Qt::QueuedConnection);
    ASSERT_EVENTUALLY(bMenuDone, MENU_OPEN_MS + WAIT_MS);
    watch.stop();
    ASSERT_GE(nHeldMs, MENU_OPEN_MS) << "the menu did not open";

    EXPECT_FALSE(bClosedWhileHeld);
    EXPECT_TRUE(m_dlg->GetComm().GetPortOpen());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_LT(nPeakKb - nSettledKb, RSS_GROWTH_BOUND_KB) << "from " << nSettledKb << " kB";
    RecordProperty("rss_kb_menu_settled", static_cast<int>(nSettledKb));
    RecordProperty("peak_rss_kb_while_menu_held", static_cast<int>(nPeakKb));

    // Delivery goes on once the menu is gone: within a second, new samples reach the view.
    const int nStart = view.GetStart(), nCount = view.GetCount();
    const WORD wLast = nCount > 0 ? view.GetSample(nCount - 1) : 0;
    EXPECT_EVENTUALLY(view.GetStart() != nStart || view.GetCount() != nCount ||
                          view.GetSample(nCount - 1) != wLast,
                      1000);
    EXPECT_TRUE(m_dlg->GetComm().GetPortOpen());
    EXPECT_LT(ResidentKb() - nSettledKb, RSS_GROWTH_BOUND_KB);
}

}  // namespace

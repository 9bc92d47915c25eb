// A signal that asks the program to end while a box holds up its start: the box closes, and
// the main window, not shown yet when the signal came, must close as soon as it is shown
// instead of staying up for good.
#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>

#include "CKorvellDlg.h"
#include "MessageBox.h"
#include "QuitSignals.h"

namespace {

constexpr int WAIT_MS = 10000;

TEST(QuitAtStart, ASignalWhileABoxHoldsTheStartEndsTheWindowOnceShown) {
    InstallQuitSignals();
    // The box a start may open, modal, with its own loop; the signal comes while it is up.
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    AfxMessageBox(nullptr, QStringLiteral("启动时的提示"), MsgIcon::Stop);
    ASSERT_TRUE(QuitRequested());

    CKorvellDlg dlg;
    bool bShown = false;
    bool bLeftOpen = false;
    QTimer::singleShot(0, &dlg, [&] { bShown = dlg.isVisible(); });
    QTimer::singleShot(WAIT_MS, &dlg, [&] {
        bLeftOpen = true;
        dlg.close();
    });
    dlg.DoModal();
    EXPECT_TRUE(bShown);
    EXPECT_FALSE(bLeftOpen) << "the window stayed up after the signal";
}

}  // namespace

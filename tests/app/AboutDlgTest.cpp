/*
 * Checks the About box's contents and layout, its modality and the ways to close it. The layout
 * test only builds the dialog, while the other two run it through RunModal, which queues the
 * test's action before entering the modal loop and returns the dialog's result. A timeout shows up
 * as a result of its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "CAboutDlg.h"
#include "DialogBuilder.h"
#include "resource.h"

namespace {

constexpr int WAIT_MS = 5000;
// Differs from QDialog::Rejected (0) and QDialog::Accepted (1), so a timeout cannot pass for a
// normal close.
constexpr int TIMED_OUT = -2;

// Runs the box modally and acts on it from inside its loop. A guard ends the loop if the
// action fails to, so a broken close path fails the test instead of hanging it.
int RunModal(CAboutDlg& dlg, std::function<void()> act) {
    // DoModal blocks, so the action has to be queued first; a zero timer fires once an event loop
    // is running.
    QTimer::singleShot(0, &dlg, [&dlg, act] {
        if (QTest::qWaitFor([&dlg] { return dlg.isVisible(); }, WAIT_MS))
            act();
    });
    // With dlg as its context, the timer is dropped when the dialog is destroyed, so a guard left
    // over from a quick close does not fire on a dead object.
    QTimer::singleShot(WAIT_MS, &dlg, [&dlg] { dlg.done(TIMED_OUT); });
    return dlg.DoModal();
}

// Key events go to the focused widget, as real typing would. Without window focus there is none,
// and the dialog itself receives them.
QWidget* FocusOr(QWidget* pFallback) {
    QWidget* pFocus = QApplication::focusWidget();
    return pFocus ? pFocus : pFallback;
}

}  // namespace

TEST(AboutBox, ShowsNameVersionIconAndButton) {
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("关于 Korvell"));
    // Equal minimum and maximum sizes are what make the box fixed.
    EXPECT_EQ(dlg.minimumSize(), QSize(352, 82));
    EXPECT_EQ(dlg.maximumSize(), QSize(352, 82));
    EXPECT_FALSE(dlg.windowIcon().isNull());

    auto* pOk = qobject_cast<QPushButton*>(GetDlgItem(&dlg, IDOK));
    ASSERT_NE(pOk, nullptr);
    EXPECT_EQ(pOk->text(), QStringLiteral("确定"));
    EXPECT_TRUE(pOk->isDefault());
    EXPECT_EQ(pOk->geometry(), QRect(267, 10, 75, 21));

    QLabel* pIcon = nullptr;
    QLabel* pText = nullptr;
    // The conditional yields one of the two pointers as the assignment's target. Both labels share
    // IDC_STATIC, so the pixmap is what tells the icon from the text.
    for (QLabel* pLabel : dlg.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        (pLabel->pixmap().isNull() ? pText : pIcon) = pLabel;
    ASSERT_NE(pIcon, nullptr);
    ASSERT_NE(pText, nullptr);
    // Only the position is scaled, 11 and 17 giving 16 and 25. The template's 20 by 20 would give
    // 30 by 30, but the icon keeps its own 32 pixels.
    EXPECT_EQ(pIcon->geometry(), QRect(16, 25, 32, 32));
    EXPECT_EQ(pIcon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(pText->text(), QStringLiteral("Korvell 1.0 版"));
    EXPECT_EQ(pText->geometry(), QRect(60, 15, 178, 12));
}

TEST(AboutBox, IsModalOverItsOwner) {
    QWidget owner;
    owner.show();
    CAboutDlg dlg(&owner);
    bool bModal = false;
    RunModal(dlg, [&] {
        // Has to be read inside the loop, since the dialog is no longer the active modal widget
        // once it has closed.
        bModal = QApplication::activeModalWidget() == &dlg;
        dlg.accept();
    });
    EXPECT_TRUE(bModal);
    EXPECT_EQ(dlg.parentWidget(), &owner);
}

// Every way out ends the modal loop: the button and Enter accept, Escape and the close box
// reject.
TEST(AboutBox, ClosesEveryWay) {
    struct Row {
        const char* name;
        std::function<void(CAboutDlg&)> act;
        int nResult;
    };
    const Row rows[] = {
        {"its button",
         [](CAboutDlg& dlg) { QTest::mouseClick(GetDlgItem(&dlg, IDOK), Qt::LeftButton); },
         QDialog::Accepted},
        {"Enter", [](CAboutDlg& dlg) { QTest::keyClick(FocusOr(&dlg), Qt::Key_Return); },
         QDialog::Accepted},
        {"Escape", [](CAboutDlg& dlg) { QTest::keyClick(FocusOr(&dlg), Qt::Key_Escape); },
         QDialog::Rejected},
        {"close box", [](CAboutDlg& dlg) { dlg.close(); }, QDialog::Rejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CAboutDlg dlg;
        // A close path that does nothing returns TIMED_OUT here and fails the comparison below.
        const int nResult = RunModal(dlg, [&] { row.act(dlg); });
        EXPECT_EQ(nResult, row.nResult);
        EXPECT_FALSE(dlg.isVisible());
    }
}

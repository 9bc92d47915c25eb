// The message box that does not wait: it returns at once, stays up without blocking its owner,
// and goes away when closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include "MessageBox.h"
#include "WaitFor.h"

namespace {

TEST(ShowMessageBox, ReturnsAtOnceAndLeavesTheOwnerUsable) {
    QWidget owner;
    owner.show();
    ShowMessageBox(&owner, QStringLiteral("记录文件写入失败"), MsgIcon::Stop);
    QPointer<QMessageBox> box = owner.findChild<QMessageBox*>();
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("记录文件写入失败"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), AppName());
    box->close();
    EXPECT_EVENTUALLY(box.isNull(), 5000) << "deleted once closed";
}

}  // namespace

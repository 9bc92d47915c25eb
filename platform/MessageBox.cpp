#include "MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Built on first use, so it exists even for a caller that runs during static initialization.
std::function<void(const MessageBoxCall&)>& Interceptor() {
    static std::function<void(const MessageBoxCall&)> interceptor;
    return interceptor;
}

std::function<MsgAnswer(const MessageBoxCall&)>& QuestionInterceptor() {
    static std::function<MsgAnswer(const MessageBoxCall&)> interceptor;
    return interceptor;
}

}  // namespace

QString AppName() {
    // Only the last suffix is dropped: tool.v2.bin gives tool.v2.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void AfxMessageBox(QWidget* owner, const QString& text, MsgIcon icon) {
    const MessageBoxCall call{owner, AppName(), text, icon};
    if (const auto& intercept = Interceptor()) {
        intercept(call);
        return;
    }
    QMessageBox box(icon == MsgIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                    call.caption, call.text, QMessageBox::Ok, owner);
    box.exec();
}

void ShowMessageBox(QWidget* owner, const QString& text, MsgIcon icon) {
    const MessageBoxCall call{owner, AppName(), text, icon};
    if (const auto& intercept = Interceptor()) {
        intercept(call);
        return;
    }
    // On the heap because the box outlives this call; closing it deletes it, and so does
    // destroying its owner.
    auto* box = new QMessageBox(icon == MsgIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                                call.caption, call.text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void SetMessageBoxInterceptor(std::function<void(const MessageBoxCall&)> interceptor) {
    Interceptor() = std::move(interceptor);
}

MsgAnswer AfxAskSave(QWidget* owner, const QString& text) {
    const MessageBoxCall call{owner, AppName(), text, MsgIcon::None};
    if (const auto& intercept = QuestionInterceptor())
        return intercept(call);
    QMessageBox box(QMessageBox::Question, call.caption, call.text, QMessageBox::NoButton, owner);
    QPushButton* pSave =
        box.addButton(QCoreApplication::translate("MessageBox", "保存"), QMessageBox::AcceptRole);
    QPushButton* pDiscard = box.addButton(QCoreApplication::translate("MessageBox", "不保存"),
                                          QMessageBox::DestructiveRole);
    QPushButton* pCancel =
        box.addButton(QCoreApplication::translate("MessageBox", "取消"), QMessageBox::RejectRole);
    box.setDefaultButton(pSave);
    box.setEscapeButton(pCancel);
    box.exec();
    if (box.clickedButton() == pSave)
        return MsgAnswer::Save;
    if (box.clickedButton() == pDiscard)
        return MsgAnswer::Discard;
    return MsgAnswer::Cancel;
}

void SetQuestionInterceptor(std::function<MsgAnswer(const MessageBoxCall&)> interceptor) {
    QuestionInterceptor() = std::move(interceptor);
}

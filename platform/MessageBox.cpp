/*
 * Packs each message into one record, which goes to the interceptor if one is set and otherwise to
 * a QMessageBox, run in a nested event loop or left open.
 */
#include "MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Built on first use, so it exists even for a caller that runs during static initialization.
std::function<void(const MessageBoxCall&)>& Interceptor() {
    static std::function<void(const MessageBoxCall&)> interceptor;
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

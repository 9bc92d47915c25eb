// The message-box service: one place that shows user messages, so tests can intercept them.
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class MsgIcon { None, Stop };

struct MessageBoxCall {
    QWidget* owner;
    QString caption;
    QString text;
    MsgIcon icon;
};

// The application's name: the executable's file name without its extension. It is the
// caption of every message box.
QString AppName();

// Shows text with an OK button only, the application's name as caption and the given icon,
// modal over owner. Returns when the user has closed it.
void AfxMessageBox(QWidget* owner, const QString& text, MsgIcon icon = MsgIcon::None);

// The same box without waiting for the user: it returns at once and the box stays up, not
// modal, while the event loop (and a measurement) runs on. Intercepted like the others.
void ShowMessageBox(QWidget* owner, const QString& text, MsgIcon icon = MsgIcon::None);

// Routes every message box to interceptor instead of the screen; an empty function
// restores real boxes.
void SetMessageBoxInterceptor(std::function<void(const MessageBoxCall&)> interceptor);

// A question before something is lost: save it, discard it, or go back.
enum class MsgAnswer { Save, Discard, Cancel };

// Asks text with Save, Discard and Cancel buttons, modal over owner; Escape is Cancel.
MsgAnswer AfxAskSave(QWidget* owner, const QString& text);

// Routes every question to interceptor, which gives the answer; an empty function restores
// real boxes.
void SetQuestionInterceptor(std::function<MsgAnswer(const MessageBoxCall&)> interceptor);

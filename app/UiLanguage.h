// The language of the program's texts: Chinese (the source texts) or English.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class UiLanguage { Chinese, English };

// English when the first of the user's UI languages is English. The C and POSIX locales
// (LANG unset, C, C.UTF-8, POSIX) are no language choice: Chinese, whatever LANGUAGE says,
// as gettext programs treat them too. messagesLocale is LC_ALL, else LC_MESSAGES, else LANG.
UiLanguage UiLanguageFor(const QStringList& uiLanguages, const QByteArray& messagesLocale);

// The user's choice from the system locale and the environment.
UiLanguage SystemUiLanguage();

// --lang "zh" or "en" decides; empty follows the user's UI language.
UiLanguage ChooseUiLanguage(const QString& langOption);

// Installs the English translation for English; Chinese needs none and removes one installed
// before. Needs the QCoreApplication. Returns false if the translation could not be loaded.
bool InstallTranslation(UiLanguage language);

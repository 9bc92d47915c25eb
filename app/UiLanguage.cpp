/*
 * Decides the language from the --lang option first and the system second, then applies it through
 * one translator shared by the whole process. ChooseUiLanguage gives the value that
 * InstallTranslation acts on.
 */
#include "UiLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

// Compiled from translations/korvell_en.ts at build time and built into the program.
constexpr const char* ENGLISH_QM = ":/i18n/korvell_en.qm";

// Splitting an empty value still gives one empty element, so constFirst is valid and an unset
// locale counts as C.
bool IsCLocale(const QByteArray& locale) {
    const QByteArray name = locale.split('.').constFirst();  // without the codeset
    return name.isEmpty() || name == "C" || name == "POSIX";
}

// A variable set to nothing counts as unset, so the search goes on to the next one.
QByteArray MessagesLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(var);
        if (!value.isEmpty())
            return value;
    }
    return QByteArray();
}

// Qt keeps only a pointer to an installed translator, so this one is static and outlives every
// call.
QTranslator& Translator() {
    static QTranslator translator;
    return translator;
}

}  // namespace

UiLanguage UiLanguageFor(const QStringList& uiLanguages, const QByteArray& messagesLocale) {
    if (IsCLocale(messagesLocale) || uiLanguages.isEmpty())
        return UiLanguage::Chinese;
    // Only the first language counts: German followed by English gives Chinese.
    return QLocale(uiLanguages.constFirst()).language() == QLocale::English ? UiLanguage::English
                                                                            : UiLanguage::Chinese;
}

UiLanguage SystemUiLanguage() {
    return UiLanguageFor(QLocale::system().uiLanguages(), MessagesLocale());
}

UiLanguage ChooseUiLanguage(const QString& langOption) {
    if (langOption == QLatin1String("en"))
        return UiLanguage::English;
    if (langOption == QLatin1String("zh"))
        return UiLanguage::Chinese;
    return SystemUiLanguage();
}

bool InstallTranslation(UiLanguage language) {
    // Removing first keeps repeated calls from installing it twice, and leaves the source texts
    // showing if the load fails.
    QCoreApplication::removeTranslator(&Translator());
    if (language == UiLanguage::Chinese)
        return true;
    if (!Translator().load(QString::fromLatin1(ENGLISH_QM)))
        return false;
    return QCoreApplication::installTranslator(&Translator());
}

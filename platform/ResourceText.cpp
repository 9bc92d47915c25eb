/*
 * Looks a UTF-8 text up in the application's installed translators.
 */
#include "ResourceText.h"

#include <QCoreApplication>

QString ResourceText(const char* utf8) {
    if (utf8 == nullptr || *utf8 == '\0')
        return QString();
    return QCoreApplication::translate("Resources", utf8);
}

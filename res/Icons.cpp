/*
 * Gathers six PNG resources, one per size, into one QIcon.
 */
#include "Icons.h"

QIcon LoadMainIcon() {
    QIcon icon;
    for (int nSize : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/korvell-%1.png").arg(nSize), QSize(nSize, nSize));
    return icon;
}

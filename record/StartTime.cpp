#include "StartTime.h"

QString StartTimeText(const QDateTime& when) {
    const int nOffset = when.offsetFromUtc() / 60;
    const int nAbs = nOffset < 0 ? -nOffset : nOffset;
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QString::asprintf("%c%02d:%02d", nOffset < 0 ? '-' : '+', nAbs / 60, nAbs % 60);
}

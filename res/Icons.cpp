#include "Icons.h"

// Q_INIT_RESOURCE must name the resource from the global namespace. The call also keeps the
// linker from dropping the compiled resource out of this static library.
static void InitIconResources() {
    Q_INIT_RESOURCE(korvell);
}

QIcon LoadMainIcon() {
    static const bool bLoaded = (InitIconResources(), true);
    (void)bLoaded;
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/korvell-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/korvell-16.png"), QSize(16, 16));
    return icon;
}

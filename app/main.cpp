// Process entry: the toolkit's application, then the application object's start-up.
#include <QApplication>

#include "CKorvellApp.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVELL_APP_ID));
    theApp.InitInstance();
    return 0;
}

// Process entry: the toolkit's application, then the application object's start-up.
#include <QApplication>
#include <cstdio>

#include "CKorvellApp.h"
#include "DisplayCheck.h"
#include "QuitSignals.h"

int main(int argc, char* argv[]) {
    if (!HasDisplay(argc, argv)) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage(argv[0]).c_str());
        return 1;
    }
    QApplication app(argc, argv);
    InstallQuitSignals();
    theApp.InitInstance();
    return 0;
}

// Process entry: the toolkit's application, then the application object's start-up.
#include "CKorvellApp.h"
#include "DisplayProbe.h"

int main(int argc, char* argv[]) {
    CProbedApplication app(argc, argv);  // a plain QApplication unless a probe is asked for
    theApp.InitInstance();
    return 0;
}

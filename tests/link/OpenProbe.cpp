// Opens COM1 the way the main window does and prints what came of it: "OPEN", or the error
// text the user would see. The messages test runs it as other users and in other directories.
#include <QCoreApplication>
#include <cstdio>

#include "CMSComm.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CMSComm comm;
    try {
        comm.SetCommPort(1);
        comm.SetSettings(QStringLiteral("256000,n,8,1"));
        comm.SetPortOpen(true);
        std::puts(comm.GetPortOpen() ? "OPEN" : "CLOSED");
    } catch (const CommError& error) {
        std::puts(error.what());
    }
    return 0;
}

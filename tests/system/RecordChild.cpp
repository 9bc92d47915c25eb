// A program to end from outside: the main window offscreen on COM1 ($KORVELL_COM1), recording
// into the folder given, observing until it is killed, or until a line on standard input ends
// it the way the toolkit does: "exit" as the X11 platform on a lost display, "fatal" as a fatal
// message.
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>

#include "CKorvellDlg.h"
#include "DialogBuilder.h"
#include "resource.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    CKorvellDlg dlg;
    dlg.CreateAndInit();
    dlg.GetRecorder().SetFolder(QString::fromLocal8Bit(argv[1]));
    dlg.GetRecorder().SetEnabled(true);
    // The user's two clicks: open the port, then start.
    for (const int nID : {IDC_OPEN_PORT, IDC_START})
        qobject_cast<QPushButton*>(GetDlgItem(&dlg, nID))->click();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char line[16] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
            input.setEnabled(false);  // no one to say anything any more
            return;
        }
        if (std::strncmp(line, "fatal", 5) == 0)
            qFatal("the platform gives up");
        if (std::strncmp(line, "exit", 4) == 0)
            std::exit(1);
    });
    return QApplication::exec();
}

// A program to kill: the main window offscreen on COM1 ($KORVELL_COM1), recording into the
// folder given, observing until it is killed.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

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
    return QApplication::exec();
}

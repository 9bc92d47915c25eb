// A program to kill during a take: the main window offscreen on COM1 ($KORVELL_COM1), an
// examination of the patient named begun from the command line's way in, and then, with
// "start", the user's two clicks that begin an observation, which is a take. Its data folder,
// and so its store and its takes, is $XDG_DATA_HOME.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstring>

#include "CKorvellDlg.h"
#include "DialogBuilder.h"
#include "resource.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    CKorvellDlg dlg;
    ExaminationStart start;
    start.patient.strCode = QString::fromLocal8Bit(argv[1]);
    start.patient.strName = QStringLiteral("Test Patient");
    start.place = {Hand::LEFT, Position::CUN, Depth::MEDIUM};
    dlg.SetStartExamination(start);
    dlg.CreateAndInit();
    QElapsedTimer waited;
    waited.start();
    while (!dlg.GetSession().Context() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!dlg.GetSession().Context())
        return 3;
    if (std::strcmp(argv[2], "start") == 0)
        for (const int nID : {IDC_OPEN_PORT, IDC_START})
            qobject_cast<QPushButton*>(GetDlgItem(&dlg, nID))->click();
    return QApplication::exec();
}

// Process entry: the toolkit's application, then the application object's start-up.
#include <QApplication>

#include "CKorvellApp.h"
#include "ExportEdfCommand.h"
#include "RecordOptions.h"

int main(int argc, char* argv[]) {
    // A conversion needs no display, so it runs before the toolkit starts.
    int nStatus = 0;
    if (RunExportEdf(argc, argv, nStatus))
        return nStatus;
    QApplication app(argc, argv);
    theApp.m_record = FindRecordOption(QApplication::arguments());
    theApp.InitInstance();
    return 0;
}

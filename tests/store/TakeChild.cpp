// A program in the middle of a take, for the tests to kill: it marks and locks the take in a
// take folder, begins it in the store, says "recording" and waits on its standard input.
//   korvell_take_child FOLDER CSV ADDRESS UUID EXAMINATION PATIENT
#include <QCoreApplication>
#include <cstdio>

#include "Store.h"
#include "TakeFolder.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7)
        return 2;
    TakeFolder folder(args[1]);
    QString strError;
    DatabaseAddress address;
    Store store;
    if (!ParseDatabaseAddress(args[3], address, strError) || !store.Open(address) ||
        !folder.Begin(args[4], args[2], address.Describe(), strError))
        return 1;
    Take take;
    take.strUuid = args[4];
    take.strExaminationUuid = args[5];
    take.strPatientCode = args[6];
    take.strStarted = NowIso();
    if (!store.BeginTake(take)) {
        std::fprintf(stderr, "%s\n", store.Error().toLocal8Bit().constData());
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {}
    return 0;
}

// The recording options of the command line: --record [DIR] and --export-edf FILE.csv.
#pragma once

#include <QString>
#include <QStringList>

struct RecordOption {
    bool bRecord = false;
    QString strFolder;  // empty: the default folder
};

// --record, --record DIR or --record=DIR among args (args[0] is the program). A following
// argument that starts with '-' is the next option, not a folder.
RecordOption FindRecordOption(const QStringList& args);

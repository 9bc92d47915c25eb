/*
 * Scans the arguments once, left to right; a later --record that names a folder replaces the
 * folder of an earlier one.
 */
#include "RecordOptions.h"

RecordOption FindRecordOption(const QStringList& args) {
    RecordOption opt;
    const QString name = QStringLiteral("--record");
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == name) {
            opt.bRecord = true;
            // Taking the folder also steps i past it, so the loop does not read it as an option.
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1Char('-')))
                opt.strFolder = args[++i];
        } else if (arg.startsWith(name + QLatin1Char('='))) {
            opt.bRecord = true;
            opt.strFolder = arg.mid(name.size() + 1);
        }
    }
    return opt;
}

// A take from its recording: the take's own lines in the CSV header (its uuid, examination,
// patient code, hand, position and depth; never the name), and the analysis of the CSV into
// the beats and summary the store keeps, so a take made late, recovered or imported is stored
// exactly as one stored when it ended.
#pragma once

#include <QString>

#include "StoreTypes.h"

// "# take UUID", "# examination UUID", "# patient CODE", "# hand left", "# position cun",
// "# depth light", each with its newline, for the CSV's header after its start line.
QString TakeHeaderLines(const Take& take);

// Reads strCsv whole and analyses it as the live window does: the take's samples, beats,
// summary, start, duration and rate, and the CSV among its files with its SHA-256. The take's
// uuid, examination, patient code and place come from the header where it has them; a file
// without a uuid gets one made from its SHA-256, so the same file is one take however often it
// is added. False with one line why (a file that is not a recording).
bool TakeFromRecording(const QString& strCsv, Take& take, QString& strError);

// Adds a file written beside the take (EDF+, beats, report) with its SHA-256; false when it
// cannot be read.
bool AddTakeFile(Take& take, const QString& strKind, const QString& strPath);

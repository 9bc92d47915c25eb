// The review files beside a take's recording, as the store's side of a review names them: kept
// apart from the store's own header, whose names for the user and the time are its own.
#pragma once

#include <QString>

// "rec.csv" -> "rec-beats-reviewed.csv", "rec-edits.csv"
QString ReviewedFileOf(const QString& strCsv);
QString EditsFileOf(const QString& strCsv);
// The changes in the edits file beside the recording: 0 for none, -1 for one that cannot be
// read (and is kept).
long EditsSavedBeside(const QString& strCsv);

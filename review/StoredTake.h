// A take of the store under review: its recording found where it was written, or made again
// from the database when its files are gone, its saved review with it, and a review saved
// back into the database with the take's figures over the corrected beats.
#pragma once

#include <QString>

#include "StoreTypes.h"

class ReviewSession;
class Store;

// The take's uuid from its CSV's header ("# take UUID"); empty for a recording of no take.
QString TakeUuidOf(const QString& strCsv);

// Makes the stored take ready to review and sets strCsv to the recording to open: the take's
// own CSV where it is still there unchanged, else its samples and beats from the database
// written into strFolder (a private folder of the caller's). The review the database holds is
// put beside the recording where the files there hold fewer changes. False with one line.
bool PrepareStoredTake(Store& store, const QString& strUuid, const QString& strFolder,
                       QString& strCsv, QString& strError);

// The review the session has saved, read back from its files, for the database.
bool ReviewForStore(const ReviewSession& session, TakeReview& review, QString& strError);
// Both in one: the saved review kept with the take. False with one line.
bool SaveStoredReview(Store& store, const QString& strUuid, const ReviewSession& session,
                      QString& strError);

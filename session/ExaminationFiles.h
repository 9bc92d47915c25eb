// A stored visit as files: its one-page report, and its takes written out for another program
// (CSV, EDF+, beats file and report each, and a takes.csv summary). Everything comes from the
// database, each take analysed from the CSV the store keeps, so no file of the visit's is
// needed.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "ExaminationReport.h"
#include "StoreTypes.h"

class Store;

struct StoredExamination {
    Patient patient;
    Examination examination;
    std::vector<Take> takes;  // oldest first, each with its CSV
};

// The examination by its uuid (or the number --takes lists it by), its patient and takes.
// False with one line why (no such examination, the store failed).
bool LoadExamination(Store& store, const QString& strUuid, StoredExamination& visit,
                     QString& strError);

// The visit's report from its stored takes; strProgram: "Korvell 1.0.0.1".
bool ExaminationReportOf(const StoredExamination& visit, const QString& strProgram,
                         ExaminationReportInput& input, QString& strError);

struct ExaminationExport {
    bool bOk = false;
    QString strError;     // one line
    QStringList written;  // every file, takes.csv last
};

// Writes the visit into strFolder (made 0700 when missing; every file 0600), each take's files
// named by its order and place ("take-01-left-cun-medium.csv"), never by the patient. With
// bAnonymise the name and birth date are written as not known.
ExaminationExport ExportExamination(const StoredExamination& visit, const QString& strFolder,
                               bool bAnonymise, const QString& strProgram);

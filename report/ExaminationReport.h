// The report of one visit on one A4 page: the patient and the visit, a table of every take by
// wrist, position and depth (a guided take a row for each of its levels), the averaged beats
// of the six positions side by side, and the notes.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "LevelParams.h"
#include "ReportInput.h"

struct ExaminationTakeFigures {
    QString strHand;      // "left", "right"
    QString strPosition;  // "cun", "guan", "chi", "other"
    QString strDepth;     // "light", ..., "guided"
    QString strStarted;
    long nBeats = 0;
    long nAccepted = 0;
    std::optional<double> dRate;  // a minute, of accepted beats
    ParamStats params;            // over the accepted beats
    std::optional<double> dBestPressure;
    std::vector<LevelParams> levels;  // a guided take's
    std::optional<AverageBeat> average;
};

struct ExaminationReportInput {
    ReportIdentity identity;  // the patient and the visit; no place
    QString strConditions;    // the visit's note: rest, posture, meals
    QString strPatientNotes;
    QString strProgram;  // "Korvell 1.0.0.1"
    std::vector<ExaminationTakeFigures> takes;  // in the order taken
};

// Through a temporary file renamed when complete. False with the reason in *pError.
bool WriteExaminationReport(const ExaminationReportInput& input, const QString& strPdf,
                            QString* pError);

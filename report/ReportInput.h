// What a pulse report is made from: one observation's samples and beats, with where and when
// it was taken. The same from the analysis window and from a recording.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "PulseAnalyzer.h"

// Whose pulse a take's report is, and where it was taken, for a report that can be filed.
struct ReportIdentity {
    QString strPatientCode;
    QString strPatientName;  // empty: not known
    QString strSex;          // "M", "F" or empty
    QDate birth;             // null: not known
    QString strExamined;     // the examination's start, ISO 8601 with the UTC offset
    QString strOperator;
    QString strHand;      // "left", "right"
    QString strPosition;  // "cun", "guan", "chi", "other"
    QString strDepth;     // "light", "medium", "deep", "sweep", "guided"
};

struct ReportInput {
    QString strSource;   // the recording's file name for the footer; empty: none was kept
    QString strStart;    // start of the observation, ISO 8601 with the UTC offset
    QString strPort;     // "COM1 /dev/ttyS0": port name and device path
    QString strProgram;  // "Korvell 1.0.0.1"

    double dSampleRate = 0;   // samples a second the analysis settled on
    bool bRateFixed = false;  // given by the user rather than measured
    double dDuration = 0;     // seconds from the first measurement to the last
    double dGapSeconds = 0;   // measured by the sensor but never delivered

    // Every sample, by its index as the analysis counted it, and when it arrived on the
    // recording's clock (a strip is labelled with the time of its first sample).
    std::vector<std::uint16_t> samples;
    std::vector<double> arrivals;

    std::vector<PulseBeat> beats;        // every beat, flagged ones too, in order
    std::optional<AverageBeat> average;  // as the analysis had it at the end

    // A take's report names its patient, visit and place; other reports have none.
    std::optional<ReportIdentity> identity;
    // The beats are a saved review's: how many beats it changed. Empty: as analysed.
    std::optional<int> nReviewChanged;
};

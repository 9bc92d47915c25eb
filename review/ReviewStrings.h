// The review's texts, in the program's language: a beat's name and reasons, its parameters,
// the take's figures, and the messages of opening and saving.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "BeatEdits.h"
#include "ReviewSession.h"

class ReviewStrings {
    Q_DECLARE_TR_FUNCTIONS(ReviewStrings)

public:
    static QString WindowTitle(const QString& strFile);
    static QString CompareTitle(const QString& strA, const QString& strB);
    static QString BeatTitle(const ReviewedBeat& beat);
    static QString FlagWord(BeatFlag flag);
    static QString FlagWords(unsigned nFlags);  // "不规则、早搏"
    static QString FlaggedAs(const QString& strReasons);
    static QString MarkWords(unsigned nMarks);
    // The selected beat's parameters, one a line; "--" where missing, "无降中峡" without a notch.
    static QString BeatParams(const ReviewedBeat& beat);
    static QString ValueText(const std::optional<double>& value, PulseParam param,
                             bool bNoNotch = false);
    // Rate, rhythm, premature beats, pauses, the best pressure and the corrections made.
    static QString Summary(const TakeFigures& figures, const ReviewSession& session);
    static QString Analysing();
    static QString CannotOpen(const QString& strFile, const QString& strWhy);
    static QString CannotSave(const QString& strWhy);
    static QString Warning(const QString& strWhy);
    static QString Unmatched(int nEdits);
    static QString AskSave();
    static QString Saved(const QString& strFile);
    // Saved to the files, not into the take's database.
    static QString NotStored(const QString& strWhy);
    static QString ScaledToH1();
    static QString AverageBeats();
    static QString PressureCurves();
    static QString Parameter();
    static QString Difference();
    static QString RateRow();
    // A guided take's level in words: "light" -> 浮取.
    static QString LevelWord(const std::string& strLevel);
    static QString PrematureRow();
    static QString BestPressureRow();
};

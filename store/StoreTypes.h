// What the store keeps: patients, their examinations and the takes of a pulse at a wrist's
// position and depth, with the words the database and the command line use for each choice.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

enum class Hand { LEFT, RIGHT };
// 寸 cun, 关 guan, 尺 chi: the three positions on the radial artery, wrist to elbow.
enum class Position { CUN, GUAN, CHI, OTHER };
// 浮 light, 中 medium, 沉 deep; a sweep presses through all of them; a guided take is led
// through the three in turn.
enum class Depth { LIGHT, MEDIUM, DEEP, SWEEP, GUIDED };
// recording: under way (or its program was killed); complete: stored when it ended;
// recovered: stored from its CSV after the program recording it was killed.
enum class TakeState { RECORDING, COMPLETE, RECOVERED };

QString HandWord(Hand hand);
QString PositionWord(Position position);
QString DepthWord(Depth depth);
QString TakeStateWord(TakeState state);
std::optional<Hand> HandFromWord(const QString& strWord);
std::optional<Position> PositionFromWord(const QString& strWord);
std::optional<Depth> DepthFromWord(const QString& strWord);
std::optional<TakeState> TakeStateFromWord(const QString& strWord);

struct Patient {
    qint64 nId = 0;        // 0: not yet stored
    QString strCode;       // the clinic's own code, unique
    QString strName;
    QString strLatinName;  // the name in Latin letters (pinyin), for files that take no other
    QString strSex;        // "M", "F" or empty
    QDate birth;           // null: not known
    QString strNotes;
};

struct Examination {
    qint64 nId = 0;
    QString strUuid;      // also in each take's CSV, so a take stored late finds its visit
    qint64 nPatientId = 0;
    QString strStarted;   // ISO 8601 with the UTC offset
    QString strOperator;  // default: the system user
    QString strConditions;  // rest, posture, meals
};

// Where and how the pulse was taken.
struct TakePlace {
    Hand hand = Hand::LEFT;
    Position position = Position::CUN;
    Depth depth = Depth::MEDIUM;
};

struct TakeSummary {
    long nBeats = 0;
    long nAccepted = 0;
    std::optional<double> dRate;  // a minute
    std::optional<double> dSdnnMs;
    std::optional<double> dRmssdMs;
    std::optional<double> dPrematurePerMin;
    std::optional<double> dBestPressure;  // raw units; empty at a steady pressure
};

// One row of the take's beats file, kept as the file wrote it, with what is looked up by.
struct BeatRow {
    long nNumber = 0;
    double dOnset = 0;   // seconds
    QString strLevel;    // "light", "medium", "deep"; empty outside a guided take
    QString strFlags;    // empty for an accepted beat
    QString strLine;     // the whole row, without its newline
};

// A file written for the take, with its SHA-256 (hex) when it was stored.
struct TakeFile {
    QString strKind;  // "csv", "edf", "beats", "report"
    QString strPath;
    QString strSha256;
    qint64 nBytes = 0;
};

struct Take {
    qint64 nId = 0;
    QString strUuid;
    QString strExaminationUuid;
    QString strPatientCode;  // for a take whose examination is not yet in the store
    TakePlace place;
    QString strStarted;      // the CSV's start: ISO 8601 with the UTC offset
    double dDuration = 0;    // seconds
    double dSampleRate = 0;  // Hz
    TakeState state = TakeState::COMPLETE;
    TakeSummary summary;
    QString strBeatsColumns;  // the beats file's column line the rows follow
    std::vector<BeatRow> beats;
    QByteArray csv;  // the recording's CSV as written (stored compressed)
    std::vector<TakeFile> files;
};

// A take's review as the store keeps it: the two files a review saves beside the recording,
// byte for byte, and the take's figures over the corrected beats.
struct TakeReview {
    QString strReviewedBy;
    QString strReviewedAt;  // UTC, ISO 8601
    long nEdits = 0;        // rows of the edits file
    long nChanged = 0;      // beats the review changed
    TakeSummary summary;
    QByteArray reviewedCsv;  // the corrected beats file
    QByteArray editsCsv;     // the list of changes
};

// One line of the take list.
struct TakeListRow {
    QString strTake;  // uuid
    qint64 nExamination = 0;
    QString strPatient;  // code
    QString strStarted;
    TakePlace place;
    std::optional<double> dDuration;  // empty while the take records
    TakeSummary summary;  // over the reviewed beats where the take was reviewed
    TakeState state = TakeState::COMPLETE;
    bool bReviewed = false;
};

// Checks of what a person types for a patient; each returns an empty string or one line why
// not. Quotes and semicolons are only text to the store (every query binds its values); line
// ends and other control characters are refused, since a code or a name is one line wherever
// it is shown or written.
QString CheckPatientCode(const QString& strCode);
QString CheckPatientName(const QString& strName);
QString CheckBirthDate(const QDate& birth, const QDate& today);
// Now, local, ISO 8601 with the UTC offset: "2027-01-03T08:15:00+08:00".
QString NowIso();
// "YYYY-MM-DD" strictly; a null date otherwise.
QDate ParseIsoDate(const QString& strText);

constexpr int PATIENT_CODE_MOST = 64;
constexpr int PATIENT_NAME_MOST = 200;

// A take opened for review: the recording's samples, pressures and times, and the beats the
// analysis found in it, from the beats file beside it or from the analysis run afresh.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BeatsTable.h"
#include "Recording.h"
#include "SampleSummary.h"
#include "TakeClock.h"

struct ReviewTake {
    std::string strCsv;
    RecordHeader header;
    std::vector<double> arrivals;  // time_s as recorded
    std::vector<std::uint16_t> samples;
    std::vector<std::uint16_t> pressures;
    TakeClock clock;
    SampleSummary summary;
    SampleSummary pressureSummary;
    std::string strWarning;  // a half last row skipped, a beats file analysed again

    // The analysis's own result the review corrects: read from the beats file when it belongs
    // to the recording and is current, else from the analysis run over the recording here.
    BeatsTable beats;
    bool bFromBeatsFile = false;
    std::string strBeatsSha256;  // of the beats file beside the recording; empty if none
    // The analysis run here: a sample rate the user gave (--sample-rate), else measured.
    double dFixedRate = 0;

    ReviewTake() = default;
    ReviewTake(const ReviewTake&) = delete;
    ReviewTake& operator=(const ReviewTake&) = delete;
};

// Reads the recording's rows; false with one line saying why.
bool ReadTakeSamples(const std::string& strCsv, ReviewTake& take, std::string& strError);

enum class BeatsSource { FILE, ANALYSE };
// Reads the beats file beside the recording. FILE: it is used. ANALYSE: there is none, or it is
// older than today's analysis (strWarning says so). False: it is there but does not belong to
// the recording, with the reason in strError.
bool ReadTakeBeats(ReviewTake& take, BeatsSource& source, std::string& strError);

// The analysis over the take's samples into table, reading the take only, so it may run on a
// worker thread while a window draws the take: progress gets the share done, 0..1; a set
// *pCancel ends it early and returns false.
bool AnalyseSamples(const ReviewTake& take, BeatsTable& table,
                    const std::function<void(double)>& progress, const std::atomic<bool>* pCancel);
// The analysis's result becomes the take's beats, its rate the take's clock.
void UseAnalysis(ReviewTake& take, BeatsTable&& table);
bool AnalyseTake(ReviewTake& take, const std::function<void(double)>& progress,
                 const std::atomic<bool>* pCancel, std::string& strError);

// All of it, in one call (the tests' and the commands' way).
bool OpenTake(const std::string& strCsv, ReviewTake& take, std::string& strError);

// The hex SHA-256 of a file's bytes; empty if it cannot be read.
std::string FileSha256(const std::string& strPath);

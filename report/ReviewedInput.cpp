#include "ReviewedInput.h"

#include <sys/stat.h>

#include <QFile>

#include "ReviewFiles.h"
#include "ReviewedBeats.h"

bool UseReviewedBeats(ReportInput& input, std::string& strError) {
    if (input.strSource.isEmpty())
        return true;
    const std::string strCsv = QFile::encodeName(input.strSource).toStdString();
    struct stat st {};
    if (::stat(ReviewedPathFor(strCsv).c_str(), &st) != 0 &&
        ::stat(EditsPathFor(strCsv).c_str(), &st) != 0)
        return true;
    ReviewedBeats reviewed;
    if (!ReadReviewedBeats(strCsv, reviewed, strError))
        return false;
    if (!reviewed.bReviewed)
        return true;
    input.beats = std::move(reviewed.beats);
    input.average = reviewed.average;
    input.nReviewChanged = reviewed.Changed();
    return true;
}

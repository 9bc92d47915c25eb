#include "ReviewFiles.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

#include "BeatsCsv.h"
#include "ReviewTake.h"

namespace {

constexpr char EDITS_COLUMNS[] = "time,user,onset_s,what,from,to";
constexpr char FORMAT_LINE[] = "# review_format ";
constexpr int EDIT_DECIMALS = 4;

std::string StemOf(const std::string& strCsv) {
    const std::string suffix = ".csv";
    if (strCsv.size() > suffix.size() &&
        strCsv.compare(strCsv.size() - suffix.size(), suffix.size(), suffix) == 0)
        return strCsv.substr(0, strCsv.size() - suffix.size());
    return strCsv;
}

std::string BaseName(const std::string& strPath) {
    const std::size_t n = strPath.rfind('/');
    return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

// A field of ours never holds the separators: a user name is the one that could.
std::string Plain(std::string text) {
    for (char& c : text)
        if (c == ',' || c == '\n' || c == '\r' || c == '"')
            c = '_';
    return text;
}

std::string Header(const ReviewStamp& stamp) {
    return "# program " + Plain(stamp.strProgram) + '\n' + FORMAT_LINE +
           std::to_string(REVIEW_FORMAT) + '\n' + "# reviewed_by " + Plain(stamp.strUser) +
           '\n' + "# reviewed_at " + stamp.strTime + '\n';
}

std::optional<double> Number(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    double d = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

}  // namespace

std::string ReviewedPathFor(const std::string& strCsv) {
    return StemOf(strCsv) + "-beats-reviewed.csv";
}

std::string EditsPathFor(const std::string& strCsv) {
    return StemOf(strCsv) + "-edits.csv";
}

std::string SystemUser() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr)
        return pw->pw_name;
    return "uid " + std::to_string(::getuid());
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string EditsCsv(const ReviewStamp& stamp, const std::vector<BeatEdit>& edits) {
    std::string text = Header(stamp);
    text += "# one row a change: when, by whom, the beat's onset (its key), what, from, to "
            "(seconds on the recording's axis)\n";
    text += std::string(EDITS_COLUMNS) + '\n';
    for (const BeatEdit& e : edits) {
        text += e.strTime + ',' + Plain(e.strUser) + ',' + FixedText(e.dOnset, EDIT_DECIMALS) +
                ',' + EditWord(e) + ',' + (e.dFrom ? FixedText(*e.dFrom, EDIT_DECIMALS) : "") +
                ',' + (e.dTo ? FixedText(*e.dTo, EDIT_DECIMALS) : "") + '\n';
    }
    return text;
}

std::string ReviewedCsv(const ReviewStamp& stamp, const ReviewTake& take,
                        const std::vector<ReviewedBeat>& beats, std::size_t nEdits) {
    std::string text = Header(stamp);
    const std::string strBeats = BaseName(BeatsPathFor(take.strCsv));
    if (take.bFromBeatsFile)
        text += "# corrects " + strBeats + " sha256 " + take.strBeatsSha256 + '\n';
    else
        text += "# corrects the analysis run over " + BaseName(take.strCsv) +
                " when it was reviewed" +
                (take.strBeatsSha256.empty()
                     ? std::string(" (no beats file)")
                     : " (in place of an older " + strBeats + " sha256 " +
                           take.strBeatsSha256 + ")") +
                '\n';
    text += "# edits " + BaseName(EditsPathFor(take.strCsv)) + " (" + std::to_string(nEdits) +
            " changes)\n";
    if (take.beats.dSampleRate)
        text += "# sample_rate " + FixedText(*take.beats.dSampleRate, 3) + " Hz\n";
    text += "# review: rejected (not counted), added (measured by the analysis where the "
            "reviewer put its foot), moved (a point put by hand, or its end moved with the next "
            "beat's foot), accepted (flagged, counted by the reviewer); empty: as analysed\n";
    const std::vector<std::string>& columns = take.beats.columns;
    for (std::size_t c = 0; c < columns.size(); ++c) text += (c ? "," : "") + columns[c];
    text += ",review\n";
    for (const ReviewedBeat& rb : beats) {
        const bool bAsAnalysed = rb.nSource >= 0 && (rb.nMarks & (REVIEW_MOVED)) == 0 &&
                                 !take.beats.fields[static_cast<std::size_t>(rb.nSource)].empty();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                text += ',';
            bool bKnown = false;
            std::string field = BeatField(rb.beat, columns[c], bKnown);
            if (bAsAnalysed || (!bKnown && rb.nSource >= 0 &&
                                !take.beats.fields[static_cast<std::size_t>(rb.nSource)].empty()))
                field = take.beats.fields[static_cast<std::size_t>(rb.nSource)][c];
            text += field;
        }
        text += ',' + ReviewText(rb.nMarks) + '\n';
    }
    return text;
}

bool ReadReviewFormat(const std::string& strPath, int& nFormat) {
    nFormat = 0;
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line) && !line.empty() && line[0] == '#') {
        if (line.compare(0, sizeof FORMAT_LINE - 1, FORMAT_LINE) == 0) {
            const std::optional<double> v = Number(line.substr(sizeof FORMAT_LINE - 1));
            nFormat = v ? static_cast<int>(*v) : REVIEW_FORMAT + 1;
        }
    }
    return true;
}

bool ReadEdits(const std::string& strPath, std::vector<BeatEdit>& edits, std::string& strError) {
    edits.clear();
    std::ifstream in(strPath, std::ios::binary);
    if (!in) {
        strError = "cannot read " + strPath;
        return false;
    }
    std::string line;
    long nLine = 0;
    bool bColumns = false;
    while (std::getline(in, line)) {
        ++nLine;
        const bool bWhole = !in.eof();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = BaseName(strPath) + " line " + std::to_string(nLine) + ": ";
        if (line.empty())
            continue;
        if (line[0] == '#') {
            if (line.compare(0, sizeof FORMAT_LINE - 1, FORMAT_LINE) == 0) {
                const std::optional<double> v = Number(line.substr(sizeof FORMAT_LINE - 1));
                if (!v || *v > REVIEW_FORMAT) {
                    strError = BaseName(strPath) +
                               " was written by a newer version of the program: it is kept "
                               "as it is";
                    return false;
                }
            }
            continue;
        }
        if (!bColumns) {
            if (line != EDITS_COLUMNS) {
                strError = where + "not the edits file's column line";
                return false;
            }
            bColumns = true;
            continue;
        }
        const std::vector<std::string> f = SplitFields(line);
        BeatEdit e;
        const std::optional<double> onset = f.size() == 6 ? Number(f[2]) : std::nullopt;
        if (!bWhole || f.size() != 6 || !onset || !ParseEditWord(f[3], e) ||
            (!f[4].empty() && !Number(f[4])) || (!f[5].empty() && !Number(f[5]))) {
            strError = where + "not a change";
            return false;
        }
        e.strTime = f[0];
        e.strUser = f[1];
        e.dOnset = *onset;
        e.dFrom = Number(f[4]);
        e.dTo = Number(f[5]);
        edits.push_back(e);
    }
    if (!bColumns) {
        strError = BaseName(strPath) + " has no column line";
        return false;
    }
    return true;
}

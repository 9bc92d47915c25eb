// korvell --analyse and --export-edf on arbitrary recordings, and --export-edf on arbitrary
// beats files beside them: no crash, no hang, no sanitizer report, and no success that leaves
// a file less than whole, no failure that leaves one at all, and never a temporary file.
//
// The input is the recording; a line "%%" in it starts the beats file beside it instead of
// the one --analyse would write.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "AnalyseCommand.h"
#include "ExportEdfCommand.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        const char* pszTmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(pszTmp != nullptr ? pszTmp : "/tmp") + "/korvell-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return folder;
}

void WriteFile(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    ::close(fd);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

long long Field(const std::string& text, std::size_t nAt, std::size_t nChars) {
    long long n = -1;
    std::size_t nEnd = nAt + nChars;
    while (nEnd > nAt && text[nEnd - 1] == ' ') --nEnd;
    std::from_chars(text.data() + nAt, text.data() + nEnd, n);
    return n;
}

// As big as its header says it is: the header's size, the records and their samples.
bool IsWholeEdf(const std::string& text) {
    if (text.size() < 256)
        return false;
    const long long nHeader = Field(text, 184, 8);
    const long long nRecords = Field(text, 236, 8);
    const long long nSignals = Field(text, 252, 4);
    if (nHeader != 256 * (nSignals + 1) || nRecords < 1 ||
        text.size() < static_cast<std::size_t>(nHeader))
        return false;
    long long nRecordBytes = 0;
    for (long long i = 0; i < nSignals; ++i)
        nRecordBytes += 2 * Field(text, static_cast<std::size_t>(256 + nSignals * 216 + i * 8), 8);
    return static_cast<long long>(text.size()) == nHeader + nRecords * nRecordBytes;
}

bool NoTemporaryLeft() {
    DIR* dir = ::opendir(Folder().c_str());
    bool bClean = true;
    while (const dirent* entry = ::readdir(dir))
        bClean = bClean && std::string_view(entry->d_name).find(".part") == std::string_view::npos;
    ::closedir(dir);
    return bClean;
}

void Check(bool bTrue, const char* pszWhat) {
    if (!bTrue) {
        std::fprintf(stderr, "file commands fuzz: %s\n", pszWhat);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
    const std::size_t nSplit = input.find("\n%%\n");
    const std::string csv = Folder() + "/c.csv";
    const std::string beats = Folder() + "/c-beats.csv";
    const std::string edf = Folder() + "/c.edf";
    ::unlink(beats.c_str());
    ::unlink(edf.c_str());
    WriteFile(csv, input.substr(0, nSplit));
    if (nSplit != std::string_view::npos) {
        WriteFile(beats, input.substr(nSplit + 4));
    } else {
        const int nAnalysed = RunAnalyse(csv, 0);
        const std::string text = ReadFile(beats);
        Check(nAnalysed == 0
                  ? text.find("\nbeat,onset_s,") != std::string::npos && text.back() == '\n'
                  : !Exists(beats),
              "--analyse: a beats file less than whole, or one after a failure");
        Check(NoTemporaryLeft(), "--analyse left a temporary file");
    }
    const int nExported = RunExportEdf(csv);
    Check(nExported == 0 ? IsWholeEdf(ReadFile(edf)) : !Exists(edf),
          "--export-edf: an EDF+ less than whole, or one after a failure");
    Check(NoTemporaryLeft(), "--export-edf left a temporary file");
    return 0;
}

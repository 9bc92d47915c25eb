#include "WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& strPath) {
    const std::size_t n = strPath.rfind('/');
    if (n == std::string::npos)
        return ".";
    return n == 0 ? "/" : strPath.substr(0, n);
}

std::string Why(const std::string& strWhat, const std::string& strPath) {
    return strWhat + " " + strPath + ": " + std::strerror(errno);
}

// The bytes into a new file of their own; its name, or empty with the reason in strError.
std::string WriteTemporary(const std::string& strPath, const std::string& bytes,
                           std::string& strError) {
    for (int nTry = 0; nTry < 100; ++nTry) {
        const std::string strTemp = strPath + ".tmp-" + std::to_string(::getpid()) + "-" +
                                    std::to_string(nTry);
        const int fd = ::open(strTemp.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            strError = Why("cannot write", strPath);
            return std::string();
        }
        std::size_t nDone = 0;
        bool bOk = true;
        while (nDone < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + nDone, bytes.size() - nDone);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                bOk = false;
                break;
            }
            nDone += static_cast<std::size_t>(n);
        }
        if (bOk && ::fsync(fd) != 0)
            bOk = false;
        if (!bOk)
            strError = Why("cannot write", strPath);
        if (::close(fd) != 0 && bOk) {
            strError = Why("cannot write", strPath);
            bOk = false;
        }
        if (!bOk) {
            ::unlink(strTemp.c_str());
            return std::string();
        }
        return strTemp;
    }
    strError = "cannot find a free temporary name beside " + strPath;
    return std::string();
}

}  // namespace

bool WriteWholeFiles(const std::vector<std::pair<std::string, std::string>>& files,
                     std::string& strError) {
    std::vector<std::string> temps;
    auto dropTemps = [&] {
        for (const std::string& t : temps) ::unlink(t.c_str());
    };
    for (const auto& [strPath, bytes] : files) {
        const std::string strTemp = WriteTemporary(strPath, bytes, strError);
        if (strTemp.empty()) {
            dropTemps();
            return false;
        }
        temps.push_back(strTemp);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(temps[i].c_str(), files[i].first.c_str()) != 0) {
            strError = Why("cannot replace", files[i].first);
            for (std::size_t k = i; k < temps.size(); ++k) ::unlink(temps[k].c_str());
            return false;
        }
        const int dir = ::open(FolderOf(files[i].first).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0 || ::fsync(dir) != 0) {
            strError = Why("cannot sync the folder of", files[i].first);
            if (dir >= 0)
                ::close(dir);
            return false;
        }
        ::close(dir);
    }
    return true;
}

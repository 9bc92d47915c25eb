#include "PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t PRIVATE_FILE_MODE = 0600;
constexpr mode_t PRIVATE_FOLDER_MODE = 0700;

}  // namespace

std::string NotAFileReason(unsigned nMode) {
    const mode_t mode = static_cast<mode_t>(nMode);
    // The system's own words where it has them, as an open of the name would say.
    if (S_ISDIR(mode))
        return std::strerror(EISDIR);
    if (S_ISFIFO(mode))
        return "a FIFO, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a file";
    if (S_ISSOCK(mode))
        return "a socket, not a file";
    return std::string();
}

int CreateFreshFile(const std::string& strPath) {
    return ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  PRIVATE_FILE_MODE);
}

bool MakePrivateFolders(const std::string& strFolder) {
    if (strFolder.empty()) {
        errno = ENOENT;
        return false;
    }
    // Each level from the top down; the umask may only take permissions away, never add them.
    for (std::size_t nEnd = strFolder.find('/', 1);; nEnd = strFolder.find('/', nEnd + 1)) {
        const std::string level = strFolder.substr(0, nEnd);
        if (!level.empty() && ::mkdir(level.c_str(), PRIVATE_FOLDER_MODE) != 0) {
            const int nErrno = errno;
            struct stat st {};
            if (nErrno != EEXIST || ::stat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                errno = nErrno == EEXIST ? ENOTDIR : nErrno;
                return false;
            }
        }
        if (nEnd == std::string::npos)
            return true;
    }
}

int OpenRegularFile(const std::string& strPath, std::string& strReason) {
    strReason.clear();
    // Without O_NONBLOCK opening a FIFO waits for a writer that may never come.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        strReason = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        strReason = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        strReason = NotAFileReason(st.st_mode).empty() ? std::string("not a regular file")
                                                       : NotAFileReason(st.st_mode);
    if (!strReason.empty()) {
        ::close(fd);
        return -1;
    }
    // A regular file never blocks; the flag goes so that reads behave as they always do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

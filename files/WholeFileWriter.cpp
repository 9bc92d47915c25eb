#include "WholeFileWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "PrivateFile.h"

namespace {

// "out.pdf.part", "out.pdf.part-2", ...: one for each writer of the name at the same time.
constexpr int MAX_TEMPORARY_NAMES = 1000;

std::string FolderOf(const std::string& strPath) {
    const std::size_t slash = strPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : strPath.substr(0, slash);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary file is locked while its writer lives: one that can be locked was left by a run
// that was killed, and only a regular file still standing under that name is taken for one.
bool RemoveIfLeftOver(const std::string& strTemp) {
    const int fd = ::open(strTemp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool bRemoved = false;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(strTemp.c_str(), &named) == 0 && SameFile(held, named))
        bRemoved = ::unlink(strTemp.c_str()) == 0;
    ::close(fd);
    return bRemoved;
}

}  // namespace

WholeFileWriter::~WholeFileWriter() {
    Cancel();
}

std::string WholeFileWriter::TemporaryName(int n) const {
    return m_strPath + ".part" + (n == 1 ? std::string() : "-" + std::to_string(n));
}

bool WholeFileWriter::Refuse(const std::string& strReason) {
    m_strReason = strReason;
    m_strError = m_strPath + ": " + strReason;
    return false;
}

bool WholeFileWriter::Fail(const std::string& strWhat, int nErrno) {
    Cancel();
    m_strReason = std::strerror(nErrno != 0 ? nErrno : EIO);
    m_strError = strWhat + " " + m_strPath + ": " + m_strReason;
    return false;
}

bool WholeFileWriter::Check(const std::vector<std::string>& inputs) {
    struct stat target {};
    if (::lstat(m_strPath.c_str(), &target) != 0)
        return errno == ENOENT || Fail("cannot write", errno);
    if (const std::string reason = NotAFileReason(target.st_mode); !reason.empty())
        return Refuse(reason);
    if (!S_ISREG(target.st_mode))
        return true;
    for (const std::string& input : inputs) {
        struct stat st {};
        if (::stat(input.c_str(), &st) == 0 && SameFile(st, target))
            return Refuse("the file being read, not written over");
    }
    return true;
}

void WholeFileWriter::RemoveLeftovers() const {
    struct stat st {};
    for (int n = 1; n <= MAX_TEMPORARY_NAMES; ++n) {
        const std::string temp = TemporaryName(n);
        if (::lstat(temp.c_str(), &st) != 0)
            return;
        RemoveIfLeftOver(temp);
    }
}

bool WholeFileWriter::CreateTemporary() {
    for (int n = 1; n <= MAX_TEMPORARY_NAMES; ++n) {
        const std::string temp = TemporaryName(n);
        const int fd =
            ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Fail("cannot create", errno);
        // Another run that cleans up may have taken the new file for a leftover before it was
        // locked: then the name no longer leads to it.
        struct stat held {};
        struct stat named {};
        const bool bLocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool bNamed =
            ::fstat(fd, &held) == 0 && ::lstat(temp.c_str(), &named) == 0 && SameFile(held, named);
        if (!bLocked || !bNamed) {
            if (bNamed)
                ::unlink(temp.c_str());
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_strTemp = temp;
        return true;
    }
    return Fail("cannot create", EEXIST);
}

bool WholeFileWriter::Open(const std::string& strPath, const std::vector<std::string>& inputs) {
    Cancel();
    m_strPath = strPath;
    m_strError.clear();
    m_strReason.clear();
    if (strPath.empty() || strPath.back() == '/')
        return Refuse(std::strerror(EISDIR));
    if (!Check(inputs))
        return false;
    RemoveLeftovers();
    return CreateTemporary();
}

bool WholeFileWriter::Write(const void* pData, std::size_t nBytes) {
    if (m_fd < 0)
        return false;
    const char* p = static_cast<const char*>(pData);
    while (nBytes > 0) {
        const ssize_t n = ::write(m_fd, p, nBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail("cannot write", n < 0 ? errno : ENOSPC);
        p += n;
        nBytes -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string WholeFileWriter::DescriptorPath() const {
    // The kernel's link to the open file itself: nothing put under the temporary name since
    // can redirect it. Where there is no such link, the name it was created under.
    const std::string link = "/proc/self/fd/" + std::to_string(m_fd);
    return ::access(link.c_str(), F_OK) == 0 ? link : m_strTemp;
}

bool WholeFileWriter::Commit() {
    if (m_fd < 0)
        return false;
    if (::fsync(m_fd) != 0)
        return Fail("cannot sync", errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int nErrno = errno;
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
        return Fail("cannot write", nErrno);
    }
    if (::rename(m_strTemp.c_str(), m_strPath.c_str()) != 0) {
        const int nErrno = errno;
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
        return Fail("cannot rename the finished file to", nErrno);
    }
    m_strTemp.clear();
    const int dir = ::open(FolderOf(m_strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return Fail("cannot sync the folder of", errno);
    // Some filesystems cannot sync a folder at all (EINVAL); the rename stands there as it is.
    const bool bSynced = ::fsync(dir) == 0 || errno == EINVAL;
    const int nErrno = errno;
    ::close(dir);
    return bSynced || Fail("cannot sync the folder of", nErrno);
}

void WholeFileWriter::Cancel() {
    if (m_fd >= 0) {
        ::unlink(m_strTemp.c_str());
        ::close(m_fd);
    }
    m_fd = -1;
    m_strTemp.clear();
}

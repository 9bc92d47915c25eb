// A file that appears whole or not at all: written under a temporary name beside its own,
// synced, renamed over the name and its folder synced. What stood at the name before stays as
// it was until then, and after any failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class WholeFileWriter {
public:
    WholeFileWriter() = default;
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    // An uncommitted file is cancelled.
    ~WholeFileWriter();

    // Looks at strPath first and refuses, writing nothing, a directory, a FIFO, a device, a
    // socket, or one of inputs (the files the caller reads: the same file under any name).
    // A symbolic link there is replaced, never written through. Removes what a killed run left
    // under the temporary names of strPath, and creates the temporary file, mode 0600.
    bool Open(const std::string& strPath, const std::vector<std::string>& inputs = {});
    // Every byte, or false with the reason.
    bool Write(const void* pData, std::size_t nBytes);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Syncs the file, renames it over the name and syncs the folder: only then is it there.
    bool Commit();
    // Removes the temporary file.
    void Cancel();

    bool IsOpen() const { return m_fd >= 0; }
    // The temporary file, open for writing and reading, for a library that writes on its own.
    int Descriptor() const { return m_fd; }
    // A name that opens the very temporary file, for a library that takes only a name.
    std::string DescriptorPath() const;
    const std::string& Path() const { return m_strPath; }
    // One line naming the file: "cannot write out.pdf: No space left on device",
    // "/dev/full: a device, not a file".
    const std::string& Error() const { return m_strError; }
    // The reason alone: "No space left on device", "a device, not a file".
    const std::string& Reason() const { return m_strReason; }
    // Records a failure found by the caller (a library's own check), and cancels.
    bool Fail(const std::string& strWhat, int nErrno);

private:
    bool Refuse(const std::string& strReason);
    bool Check(const std::vector<std::string>& inputs);
    bool CreateTemporary();
    std::string TemporaryName(int n) const;
    void RemoveLeftovers() const;

    std::string m_strPath;
    std::string m_strTemp;
    int m_fd = -1;
    std::string m_strError;
    std::string m_strReason;
};

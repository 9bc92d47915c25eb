// The EDF+ file EDFlib writes, under a temporary name beside its own until it is whole, then
// in its place, as every file Korvell writes whole.
#pragma once

#include <string>
#include <vector>

#include "WholeFileWriter.h"

class EdfFile {
public:
    EdfFile() = default;
    ~EdfFile();
    EdfFile(const EdfFile&) = delete;
    EdfFile& operator=(const EdfFile&) = delete;

    // Refuses a name no file may be written over (inputs: the files being read), creates the
    // temporary file and opens it in EDFlib as an EDF+ of nSignals.
    bool Create(const std::string& strEdf, const std::vector<std::string>& inputs, int nSignals);
    int Handle() const { return m_handle; }
    // Completes the file, checks it holds all its header claims, syncs it, puts it in place and
    // syncs the folder that holds it. Without it the temporary file goes.
    bool Commit();
    // One line naming the file, and the reason alone.
    const std::string& Error() const { return m_strError; }
    const std::string& Reason() const { return m_strReason; }

private:
    bool Fail(const std::string& strWhat, int nErrno);

    WholeFileWriter m_file;
    int m_handle = -1;
    std::string m_strError;
    std::string m_strReason;
};

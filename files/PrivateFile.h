// Files and folders only their owner may read, created where nothing stood, and files read
// only when they are plain files: recordings and what is made of them are health data.
#pragma once

#include <string>

// Creates strPath for writing, never opening what stands there already (a file, a link to
// one): O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600. The descriptor, or -1 with errno set.
int CreateFreshFile(const std::string& strPath);

// Creates strFolder and the folders above it that are missing, each mode 0700; folders that are
// there already stay as they are. False with errno set.
bool MakePrivateFolders(const std::string& strFolder);

// Opens strPath for reading when it is a regular file (through a link, as the user arranged
// it); a FIFO, a device or a folder is refused without blocking. The descriptor, or -1 with
// strReason set ("a FIFO, not a file", or the system's text).
int OpenRegularFile(const std::string& strPath, std::string& strReason);

// What stands at a name, when it is something no file should be written over or read as one:
// "Is a directory", "a FIFO, not a file"; empty for a regular file, a symbolic link or nothing.
std::string NotAFileReason(unsigned nMode);

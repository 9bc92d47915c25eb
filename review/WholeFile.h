// Files written whole or not at all: each to a new private file beside it, synced, then renamed
// over the old one, the folder synced after. One function, so a shared writer can take its place.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Writes every (path, bytes): all of them are first written in full beside their targets,
// and only then renamed into place, so a failure leaves every old file as it was. The files
// are the owner's alone (0600); a symbolic link at a target is replaced, never followed.
// False with one line saying what failed.
bool WriteWholeFiles(const std::vector<std::pair<std::string, std::string>>& files,
                     std::string& strError);

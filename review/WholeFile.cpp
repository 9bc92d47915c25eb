#include "WholeFile.h"

#include <memory>

#include "WholeFileWriter.h"

bool WriteWholeFiles(const std::vector<std::pair<std::string, std::string>>& files,
                     std::string& strError) {
    // Each is written whole beside its name first; only once all are does any take its place.
    std::vector<std::unique_ptr<WholeFileWriter>> writers;
    for (const auto& [strPath, bytes] : files) {
        auto writer = std::make_unique<WholeFileWriter>();
        if (!writer->Open(strPath) || !writer->Write(bytes)) {
            strError = writer->Error();
            return false;
        }
        writers.push_back(std::move(writer));
    }
    for (const auto& writer : writers)
        if (!writer->Commit()) {
            strError = writer->Error();
            return false;
        }
    return true;
}

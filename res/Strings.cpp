#include "Strings.h"

#include "resource.h"

namespace {

struct StringEntry {
    int nID;
    const char* text;
};

constexpr StringEntry STRING_TABLE[] = {
    {IDS_ABOUTBOX, "关于 Korvell(&A)..."},
};

constexpr VersionRecord VERSION_RECORD = {
    {1, 0, 0, 1}, {1, 0, 0, 1},  "Korvell Microsoft 基础类应用程序",
    "Korvell",    "Korvell.EXE", "Korvell 应用程序",
};

}  // namespace

const char* LoadStringResource(int nID) {
    for (const auto& entry : STRING_TABLE) {
        if (entry.nID == nID)
            return entry.text;
    }
    return "";
}

const VersionRecord& GetVersionRecord() {
    return VERSION_RECORD;
}

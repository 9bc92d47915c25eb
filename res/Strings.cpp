/*
 * Serves string resources by number, and the version record, from constant tables that last for
 * the whole run.
 */
#include "Strings.h"

#include <QtGlobal>

#include "KorvellVersion.h"
#include "resource.h"

namespace {

struct StringEntry {
    int nID;
    const char* text;
};

constexpr StringEntry STRING_TABLE[] = {
    {IDS_ABOUTBOX, QT_TRANSLATE_NOOP("Resources", "关于 Korvell(&A)...")},
};

// One list fills both version arrays, so the file and product versions cannot drift apart.
#define KORVELL_VERSION_WORDS \
    { KORVELL_VERSION_MAJOR, KORVELL_VERSION_MINOR, KORVELL_VERSION_PATCH, KORVELL_VERSION_TWEAK }

constexpr VersionRecord VERSION_RECORD = {
    KORVELL_VERSION_WORDS, KORVELL_VERSION_WORDS, "Korvell Microsoft 基础类应用程序", "Korvell",
    "Korvell.EXE",         "Korvell 应用程序",
};

}  // namespace

const char* LoadStringResource(int nID) {
    // The text comes back in the source language; translating it is left to the caller.
    for (const auto& entry : STRING_TABLE) {
        if (entry.nID == nID)
            return entry.text;
    }
    return "";
}

const VersionRecord& GetVersionRecord() {
    return VERSION_RECORD;
}

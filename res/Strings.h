// The string table and the version record.
#pragma once

// The UTF-8 text of a string resource; "" when the table has no such string.
const char* LoadStringResource(int nID);

struct VersionRecord {
    int fileVersion[4];
    int productVersion[4];
    const char* fileDescription;
    const char* internalName;
    const char* originalFilename;
    const char* productName;
};

const VersionRecord& GetVersionRecord();

// The store's tables as numbered scripts: script N takes a database from version N-1 to N.
// Written once for both engines; the words that differ are placeholders the dialect fills.
#pragma once

#include <QStringList>
#include <vector>

// The version this program writes and reads; a database with a higher one came from a newer
// program and is opened read-only.
constexpr int SCHEMA_VERSION = 2;

// The statements of script nVersion (1 ... SCHEMA_VERSION), placeholders unfilled.
const QStringList& SchemaScript(int nVersion);

// korvell --takes and korvell --import: the store from a script, without a display.
#pragma once

#include <QString>
#include <cstdio>
#include <optional>

struct CommandLine;
class Store;

// Opens the store --database (or KORVELL_DATABASE, or the default) names; a notice (a newer
// schema, read-only) goes to standard error. False with one line why.
bool OpenCommandStore(const CommandLine& options, Store& store, QString& strError);

// Prints the stored takes as CSV or JSON on standard output. Returns the exit status: 0 done,
// 1 the store cannot be read (one line on standard error).
int RunTakes(const CommandLine& options);
// Stores a recording as a take of a patient, added if new; pNameInput gives the name for
// "--patient-name -". Returns 0 stored (or stored already), 1 refused or failed (one line).
int RunImport(const CommandLine& options, std::FILE* pNameInput);

// The name for "--patient-name -": standard input up to its end, one line, so the name is not
// seen on the command line by the machine's other users.
std::optional<QString> ReadPatientName(std::FILE* pInput);

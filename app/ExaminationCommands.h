// korvell --examination-report and --export-examination: a stored visit as files, from the
// database alone, without a display.
#pragma once

struct CommandLine;

// The visit's one-page PDF at -o OUT.pdf (default: ID.pdf in the working folder). Returns 0
// written, 1 what cannot be done (one line on standard error).
int RunExaminationReport(const CommandLine& options, const char* pszProgram);
// The visit's takes as files in -o DIR, with --anonymise without the name and birth date.
int RunExportExamination(const CommandLine& options, const char* pszProgram);

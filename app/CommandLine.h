// The program's command line: its options, read before any window exists.
#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program. To add an option: a member here, its
// declaration and its reading in CommandLine.cpp.
struct CommandLine {
    QString strPort;  // --port DEVICE: the port list's entry at start; empty: COM1
    QString strLang;  // --lang zh|en: overrides the user's UI language; empty: follow it
    bool bRecord = false;     // --record [DIR]: every observation recorded from the start
    QString strRecordFolder;  // its DIR; empty: the default folder
    QString strExportEdf;     // --export-edf FILE.csv: convert a recording and end
    bool bAnalysis = false;   // --analysis: the analysis window opens with the main window
    QString strAnalyse;       // --analyse FILE.csv: analyse a recording and end
    double dSampleRate = 0;   // --sample-rate HZ: the sensor's rate, fixed; 0: measured
    QString strReport;        // --report FILE.csv: the PDF report of a recording, and end
    QString strReportOut;     // -o OUT with --report, --examination-report (a PDF) or
                              // --export-examination (a folder); empty: the default
    QString strExaminationReport;  // --examination-report ID: a visit's report, and end
    QString strExportExamination;  // --export-examination ID: a visit's files, and end
    bool bAnonymise = false;       // --anonymise with --export-examination
    QString strDatabase;      // --database ADDRESS: sqlite:PATH or postgresql://...; empty:
                              // KORVELL_DATABASE, else the default file
    bool bTakes = false;      // --takes: print the stored takes and end
    QString strFormat;        // --format csv|json with --takes; empty: csv
    QString strImport;        // --import FILE.csv: store a recording as a take and end
    QString strPatient;       // --patient CODE
    bool bPatientName = false;  // --patient-name NAME given ("-": read from standard input)
    QString strPatientName;
    QString strPatientLatin;  // --patient-latin NAME: the name in Latin letters (pinyin)
    QString strSex;           // --sex M|F
    QString strBirth;         // --birth YYYY-MM-DD
    QString strHand;          // --hand left|right
    QString strPosition;      // --position cun|guan|chi|other
    QString strDepth;         // --depth light|medium|deep|sweep|guided
    QString strReview;        // --review FILE.csv: the review window of a recording
    QString strCompare;       // --compare B.csv with --review: two takes side by side
};

struct CommandLineResult {
    CommandLine options;
    // -1: run the program with options; otherwise print the texts and exit with this status
    // (0 after --help or --version, 2 after a wrong command line).
    int nExitCode = -1;
    QString strOut;  // for standard output
    QString strErr;  // for standard error
};

// Reads args (args[0] is the program). The program's name comes from the QCoreApplication,
// which must exist; no display is needed.
CommandLineResult ParseCommandLine(const QStringList& args);

// Options with an optional value ("--record" or "--record DIR") are not something
// QCommandLineParser knows: this turns a bare one into "--name=" and "--name VALUE" into
// "--name=VALUE", so the parser sees an option with a value either way. A following argument
// is its value unless it starts with '-' (the program takes no other plain arguments).
QStringList JoinOptionalValues(const QStringList& args, const QStringList& names);

// The toolkit's own options (-platform NAME, -style NAME, -reverse, ...), in either the one- or
// the two-dash form, go to the toolkit as they always have; this takes them out of args and
// returns them in their order. A value of one of Korvell's options ("--port -style") stays.
QStringList TakeToolkitOptions(QStringList& args);

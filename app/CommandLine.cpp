#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>

#include "KorvellVersion.h"

namespace {

// The toolkit's options that take a value, and those that do not.
const QStringList TOOLKIT_VALUE_OPTIONS = {
    QStringLiteral("platform"),    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"), QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("display"),
    QStringLiteral("geometry"),    QStringLiteral("style"),
    QStringLiteral("stylesheet"),  QStringLiteral("session"),
    QStringLiteral("name"),        QStringLiteral("title"),
};
const QStringList TOOLKIT_FLAGS = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"), QStringLiteral("dograb"),
                                   QStringLiteral("sync")};
// Korvell's options whose value is the next argument when not given with '='.
const QStringList VALUE_OPTIONS = {QStringLiteral("--port"), QStringLiteral("--lang"),
                                   QStringLiteral("--export-edf"), QStringLiteral("--analyse"),
                                   QStringLiteral("--sample-rate"), QStringLiteral("--report"),
                                   QStringLiteral("-o"), QStringLiteral("--output"),
                                   QStringLiteral("--database"), QStringLiteral("--format"),
                                   QStringLiteral("--import"), QStringLiteral("--patient"),
                                   QStringLiteral("--patient-name"), QStringLiteral("--sex"),
                                   QStringLiteral("--birth"), QStringLiteral("--hand"),
                                   QStringLiteral("--position"), QStringLiteral("--depth"),
                                   QStringLiteral("--review"), QStringLiteral("--compare"),
                                   QStringLiteral("--patient-latin"),
                                   QStringLiteral("--examination-report"),
                                   QStringLiteral("--export-examination")};

// The rates a sensor's line can carry: the line gives at most 2,844 data replies a second.
constexpr double SAMPLE_RATE_MIN = 1.0;
constexpr double SAMPLE_RATE_MAX = 10000.0;

// Options whose value may be left out; see JoinOptionalValues.
const QStringList OPTIONAL_VALUE_OPTIONS = {QStringLiteral("record")};

QString Usage(const QCommandLineParser& parser) {
    return parser.helpText();
}

// The usage text lists the options the parser holds, so they must be added before this is called.
// The result's options stay at their defaults.
CommandLineResult Wrong(const QCommandLineParser& parser, const QString& error) {
    CommandLineResult result;
    result.nExitCode = 2;
    result.strErr = QCoreApplication::applicationName() + QStringLiteral(": ") + error +
                    QLatin1Char('\n') + Usage(parser);
    return result;
}

// The value of option, which must be one of words, else a line saying so.
QString OneOf(const QCommandLineParser& parser, const QCommandLineOption& option,
              const QStringList& words, QString& strValue) {
    strValue = parser.value(option);
    if (!parser.isSet(option) || words.contains(strValue))
        return {};
    return QStringLiteral("--%1 must be %2, not '%3'")
        .arg(option.names().constFirst(), words.join(QStringLiteral(", ")), strValue);
}

// The store's options, in the order ReadStoreOptions is given them.
enum StoreOption { DATABASE, TAKES, FORMAT, IMPORT, PATIENT, PATIENT_NAME, SEX, BIRTH, HAND,
                   POSITION, DEPTH, PATIENT_LATIN };

// --database, --takes and --import with what goes with them; an empty string or the error.
QString ReadStoreOptions(const QCommandLineParser& parser, const QList<QCommandLineOption>& o,
                         CommandLine& options) {
    options.strDatabase = parser.value(o[DATABASE]);
    if (parser.isSet(o[DATABASE]) &&
        !options.strDatabase.startsWith(QLatin1String("sqlite:")) &&
        !options.strDatabase.startsWith(QLatin1String("postgresql://")) &&
        !options.strDatabase.startsWith(QLatin1String("postgres://")))
        return QStringLiteral("--database must be sqlite:PATH or "
                              "postgresql://[user@]host[:port]/dbname");
    options.bTakes = parser.isSet(o[TAKES]);
    options.strImport = parser.value(o[IMPORT]);
    if (parser.isSet(o[IMPORT]) && options.strImport.isEmpty())
        return QStringLiteral("--import needs a recording: --import FILE.csv");
    options.strPatient = parser.value(o[PATIENT]);
    if (parser.isSet(o[PATIENT]) && options.strPatient.isEmpty())
        return QStringLiteral("--patient needs the patient's code");
    options.bPatientName = parser.isSet(o[PATIENT_NAME]);
    options.strPatientName = parser.value(o[PATIENT_NAME]);
    options.strPatientLatin = parser.value(o[PATIENT_LATIN]);
    options.strBirth = parser.value(o[BIRTH]);
    QString strError =
        OneOf(parser, o[FORMAT], {QStringLiteral("csv"), QStringLiteral("json")}, options.strFormat);
    if (strError.isEmpty())
        strError = OneOf(parser, o[SEX], {QStringLiteral("M"), QStringLiteral("F")}, options.strSex);
    if (strError.isEmpty())
        strError = OneOf(parser, o[HAND], {QStringLiteral("left"), QStringLiteral("right")},
                         options.strHand);
    if (strError.isEmpty())
        strError = OneOf(parser, o[POSITION],
                         {QStringLiteral("cun"), QStringLiteral("guan"), QStringLiteral("chi"),
                          QStringLiteral("other")},
                         options.strPosition);
    if (strError.isEmpty())
        strError = OneOf(parser, o[DEPTH],
                         {QStringLiteral("light"), QStringLiteral("medium"),
                          QStringLiteral("deep"), QStringLiteral("sweep"),
                          QStringLiteral("guided")},
                         options.strDepth);
    if (!strError.isEmpty())
        return strError;
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (parser.isSet(o[BIRTH]) &&
        (!date.match(options.strBirth).hasMatch() ||
         !QDate::fromString(options.strBirth, Qt::ISODate).isValid()))
        return QStringLiteral("--birth must be a date YYYY-MM-DD, not '%1'").arg(options.strBirth);
    if (parser.isSet(o[FORMAT]) && !options.bTakes)
        return QStringLiteral("--format goes with --takes");
    const bool bImport = parser.isSet(o[IMPORT]);
    // Without --import or --takes, --patient begins an examination in the window.
    for (const StoreOption n : {PATIENT_NAME, PATIENT_LATIN, SEX, BIRTH, HAND, POSITION, DEPTH})
        if (parser.isSet(o[n]) && (options.bTakes || !parser.isSet(o[PATIENT])))
            return QStringLiteral("--%1 goes with --patient or --import")
                .arg(o[n].names().constFirst());
    if (bImport && options.strDepth == QLatin1String("guided"))
        return QStringLiteral("--import takes --depth light, medium, deep or sweep: a guided "
                              "take is led live");
    if (bImport) {
        for (const StoreOption n : {PATIENT, HAND, POSITION, DEPTH})
            if (!parser.isSet(o[n]))
                return QStringLiteral("--import needs --patient, --hand, --position and --depth");
    }
    return {};
}

}  // namespace

// With "record" in names, "--record data" becomes "--record=data", while "--record --analysis"
// becomes "--record=" followed by "--analysis".
QStringList JoinOptionalValues(const QStringList& args, const QStringList& names) {
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // The name must match exactly: "--record=DIR" gives "record=DIR", which is not in names,
        // so an argument that is already joined passes unchanged. Index 0 is the program and is
        // never taken for an option.
        if (i == 0 || !arg.startsWith(QLatin1String("--")) || !names.contains(arg.mid(2))) {
            out << arg;
            continue;
        }
        // An empty argument does not start with '-', so it counts as the value and is used up.
        const bool bValueFollows = i + 1 < args.size() && !args[i + 1].startsWith(u'-');
        // The increment skips the value just joined; otherwise it would appear a second time as a
        // plain argument.
        out << arg + QLatin1Char('=') + (bValueFollows ? args[++i] : QString());
    }
    return out;
}

// Both lists keep the order of the input, and args is replaced only after the loop has finished
// reading it. The program's name stays in args and is not in the returned list.
QStringList TakeToolkitOptions(QStringList& args) {
    QStringList kept;
    QStringList toolkit;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (i == 0 || !arg.startsWith(u'-')) {
            kept << arg;
            continue;
        }
        // This comes before the toolkit test so that the value is moved along unread: in "--port
        // -style", "-style" is the port's value and not a toolkit option. Only the bare spelling
        // matches; "--port=COM3" carries its value with it and is kept by the last branch.
        if (VALUE_OPTIONS.contains(arg)) {
            kept << arg;
            if (i + 1 < args.size())
                kept << args[++i];
            continue;
        }
        // Strips the dashes and anything from '=' on, so "-style=fusion" and "--style" both give
        // "style".
        const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
        // A flag written with a value, such as "--sync=1", is not taken; it stays in args, where
        // the parser refuses it as unknown.
        if (TOOLKIT_FLAGS.contains(name) && !arg.contains(u'=')) {
            toolkit << arg;
        } else if (TOOLKIT_VALUE_OPTIONS.contains(name)) {
            toolkit << arg;
            // Without '=' the next argument is the value, even if it starts with '-'. It has to
            // move along with its option, or it would be left behind as an unexpected plain
            // argument. An option at the very end goes to the toolkit alone.
            if (!arg.contains(u'=') && i + 1 < args.size())
                toolkit << args[++i];
        } else {
            kept << arg;
        }
    }
    args = kept;
    return toolkit;
}

CommandLineResult ParseCommandLine(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Korvell: live waveform and static pressure of an SV-4405 pulse sensor "
                       "on a serial port."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Choose DEVICE in the port list at start: COM1 to COM16 or a device path "
                       "such as /dev/ttyUSB0 (listed even if the system does not report it)."),
        QStringLiteral("DEVICE"));
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QStringLiteral("Language of the window: zh (Chinese) or en (English). Default: English "
                       "when the user's UI language is English, else Chinese."),
        QStringLiteral("zh|en"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Record every observation to a CSV and an EDF+ file in DIR (default: "
                       "Korvell in the documents folder). DIR may be left out."),
        QStringLiteral("DIR"));
    const QCommandLineOption exportEdf(
        QStringLiteral("export-edf"),
        QStringLiteral("Write the EDF+ file of a CSV recording next to it and exit."),
        QStringLiteral("FILE.csv"));
    const QCommandLineOption analysis(
        QStringLiteral("analysis"),
        QStringLiteral("Open the pulse analysis window with the main window."));
    const QCommandLineOption analyse(
        QStringLiteral("analyse"),
        QStringLiteral("Analyse a CSV recording: write FILE-beats.csv next to it, print a "
                       "summary and exit."),
        QStringLiteral("FILE.csv"));
    const QCommandLineOption sampleRate(
        QStringLiteral("sample-rate"),
        QStringLiteral("The sensor's sample rate in HZ for the pulse analysis, instead of "
                       "measuring it from the arrival times."),
        QStringLiteral("HZ"));
    const QCommandLineOption report(
        QStringLiteral("report"),
        QStringLiteral("Write the PDF pulse report of a CSV recording and exit."),
        QStringLiteral("FILE.csv"));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("With --report or --examination-report: the PDF to write (default: "
                       "FILE.pdf next to the recording, ID.pdf here); with "
                       "--export-examination: the folder to write."),
        QStringLiteral("OUT"));
    const QCommandLineOption examinationReport(
        QStringLiteral("examination-report"),
        QStringLiteral("Write the one-page PDF report of a stored examination (its uuid): every "
                       "position and depth taken, analysed from the database, and exit."),
        QStringLiteral("ID"));
    const QCommandLineOption exportExamination(
        QStringLiteral("export-examination"),
        QStringLiteral("Write each take of a stored examination (its uuid) as CSV, EDF+, beats "
                       "file and report, with a takes.csv summary, into the folder -o DIR, "
                       "and exit."),
        QStringLiteral("ID"));
    const QCommandLineOption anonymise(
        QStringLiteral("anonymise"),
        QStringLiteral("With --export-examination: the patient's name and birth date written "
                       "as not known (X); the code is kept."));
    const QCommandLineOption patientLatin(
        QStringLiteral("patient-latin"),
        QStringLiteral("A new patient's name in Latin letters (pinyin), for the EDF+ header."),
        QStringLiteral("NAME"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("The store of patients and takes: sqlite:PATH, or "
                       "postgresql://[user@]host[:port]/dbname for a clinic's shared database "
                       "(the password from ~/.pgpass, PGPASSFILE or PGPASSWORD). Default: "
                       "KORVELL_DATABASE, else Korvell/korvell.sqlite in the user's data folder."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption takes(
        QStringLiteral("takes"),
        QStringLiteral("Print one row per stored take (of one patient with --patient) and exit."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("With --takes: csv (default) or json."),
                                    QStringLiteral("csv|json"));
    const QCommandLineOption import(
        QStringLiteral("import"),
        QStringLiteral("Store a CSV recording made earlier as a take of --patient, with --hand, "
                       "--position and --depth, analysed as the window does, and exit."),
        QStringLiteral("FILE.csv"));
    const QCommandLineOption patient(
        QStringLiteral("patient"),
        QStringLiteral("The patient by the clinic's own code; with --import a new one is added "
                       "(it needs --patient-name)."),
        QStringLiteral("CODE"));
    const QCommandLineOption patientName(
        QStringLiteral("patient-name"),
        QStringLiteral("A new patient's name; - reads it from standard input, out of sight of "
                       "the machine's other users."),
        QStringLiteral("NAME"));
    const QCommandLineOption sex(QStringLiteral("sex"),
                                 QStringLiteral("A new patient's sex: M or F."),
                                 QStringLiteral("M|F"));
    const QCommandLineOption birth(QStringLiteral("birth"),
                                   QStringLiteral("A new patient's birth date."),
                                   QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption hand(QStringLiteral("hand"),
                                  QStringLiteral("The wrist of the take: left or right."),
                                  QStringLiteral("left|right"));
    const QCommandLineOption position(
        QStringLiteral("position"),
        QStringLiteral("The position of the take: cun, guan, chi or other."),
        QStringLiteral("POSITION"));
    const QCommandLineOption depth(
        QStringLiteral("depth"),
        QStringLiteral("The depth of the take: light, medium, deep or sweep."),
        QStringLiteral("DEPTH"));

    const QCommandLineOption review(
        QStringLiteral("review"),
        QStringLiteral("Open the review window of a CSV recording: its beats from FILE-beats.csv "
                       "or analysed afresh, corrected and saved beside it."),
        QStringLiteral("FILE.csv"));
    const QCommandLineOption compare(
        QStringLiteral("compare"),
        QStringLiteral("With --review: show the two recordings side by side."),
        QStringLiteral("B.csv"));
    parser.addOptions({help, version, port, lang, record, exportEdf, analysis, analyse, sampleRate,
                       report, output, database, takes, format, import, patient, patientName, sex,
                       birth, hand, position, depth, patientLatin, examinationReport,
                       exportExamination, anonymise, review, compare});

    if (!parser.parse(JoinOptionalValues(args, OPTIONAL_VALUE_OPTIONS)))
        return Wrong(parser, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Wrong(parser, QStringLiteral("unexpected argument '%1'")
                                 .arg(parser.positionalArguments().constFirst()));

    CommandLineResult result;
    if (parser.isSet(help)) {
        result.nExitCode = 0;
        result.strOut = Usage(parser);
        return result;
    }
    if (parser.isSet(version)) {
        result.nExitCode = 0;
        result.strOut =
            QCoreApplication::applicationName() + QStringLiteral(" " KORVELL_VERSION "\n");
        return result;
    }
    result.options.strPort = parser.value(port);
    if (parser.isSet(port) && result.options.strPort.isEmpty())
        return Wrong(parser, QStringLiteral("--port needs a device"));
    result.options.strLang = parser.value(lang);
    if (parser.isSet(lang) && result.options.strLang != QLatin1String("zh") &&
        result.options.strLang != QLatin1String("en"))
        return Wrong(
            parser,
            QStringLiteral("--lang must be zh or en, not '%1'").arg(result.options.strLang));
    result.options.bRecord = parser.isSet(record);
    result.options.strRecordFolder = parser.value(record);
    result.options.strExportEdf = parser.value(exportEdf);
    if (parser.isSet(exportEdf) && result.options.strExportEdf.isEmpty())
        return Wrong(parser,
                     QStringLiteral("--export-edf needs a recording: --export-edf FILE.csv"));
    result.options.bAnalysis = parser.isSet(analysis);
    result.options.strAnalyse = parser.value(analyse);
    if (parser.isSet(analyse) && result.options.strAnalyse.isEmpty())
        return Wrong(parser, QStringLiteral("--analyse needs a recording: --analyse FILE.csv"));
    if (parser.isSet(sampleRate)) {
        bool bOk = false;
        const double dRate = parser.value(sampleRate).toDouble(&bOk);
        if (!bOk || !(dRate >= SAMPLE_RATE_MIN && dRate <= SAMPLE_RATE_MAX))
            return Wrong(parser, QStringLiteral("--sample-rate must be a number of samples a "
                                                "second from 1 to 10000, not '%1'")
                                     .arg(parser.value(sampleRate)));
        result.options.dSampleRate = dRate;
    }
    result.options.strReport = parser.value(report);
    if (parser.isSet(report) && result.options.strReport.isEmpty())
        return Wrong(parser, QStringLiteral("--report needs a recording: --report FILE.csv"));
    result.options.strExaminationReport = parser.value(examinationReport);
    if (parser.isSet(examinationReport) && result.options.strExaminationReport.isEmpty())
        return Wrong(parser, QStringLiteral("--examination-report needs the examination's id"));
    result.options.strExportExamination = parser.value(exportExamination);
    if (parser.isSet(exportExamination) && result.options.strExportExamination.isEmpty())
        return Wrong(parser, QStringLiteral("--export-examination needs the examination's id"));
    result.options.bAnonymise = parser.isSet(anonymise);
    if (result.options.bAnonymise && !parser.isSet(exportExamination))
        return Wrong(parser, QStringLiteral("--anonymise goes with --export-examination"));
    result.options.strReportOut = parser.value(output);
    const bool bOutputCommand = parser.isSet(report) || parser.isSet(examinationReport) ||
                                parser.isSet(exportExamination);
    if (parser.isSet(output) && (!bOutputCommand || result.options.strReportOut.isEmpty()))
        return Wrong(parser, QStringLiteral("-o OUT goes with --report FILE.csv, "
                                            "--examination-report ID or --export-examination ID"));
    if (parser.isSet(exportExamination) && !parser.isSet(output))
        return Wrong(parser, QStringLiteral("--export-examination needs the folder: -o DIR"));
    result.options.strReview = parser.value(review);
    if (parser.isSet(review) && result.options.strReview.isEmpty())
        return Wrong(parser, QStringLiteral("--review needs a recording: --review FILE.csv"));
    result.options.strCompare = parser.value(compare);
    if (parser.isSet(compare) && (!parser.isSet(review) || result.options.strCompare.isEmpty()))
        return Wrong(parser, QStringLiteral("--compare B.csv goes with --review A.csv"));
    const int nCommands = int(parser.isSet(exportEdf)) + int(parser.isSet(analyse)) +
                          int(parser.isSet(report)) + int(parser.isSet(takes)) +
                          int(parser.isSet(import)) + int(parser.isSet(examinationReport)) +
                          int(parser.isSet(exportExamination));
    if (nCommands > 1)
        return Wrong(parser, QStringLiteral("--export-edf, --analyse, --report, --takes, "
                                            "--import, --examination-report and "
                                            "--export-examination each run on their own: give "
                                            "one of them"));
    const QString strStoreError = ReadStoreOptions(
        parser, {database, takes, format, import, patient, patientName, sex, birth, hand,
                 position, depth, patientLatin},
        result.options);
    if (!strStoreError.isEmpty())
        return Wrong(parser, strStoreError);
    if (nCommands > 0 && parser.isSet(review))
        return Wrong(parser, QStringLiteral("--review opens a window of its own: give it without "
                                            "--export-edf, --analyse, --report, --takes or "
                                            "--import"));
    return result;
}

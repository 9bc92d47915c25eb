#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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
                                   QStringLiteral("--review"), QStringLiteral("--compare")};

// The rates a sensor's line can carry: the line gives at most 2,844 data replies a second.
constexpr double SAMPLE_RATE_MIN = 1.0;
constexpr double SAMPLE_RATE_MAX = 10000.0;

// Options whose value may be left out; see JoinOptionalValues.
const QStringList OPTIONAL_VALUE_OPTIONS = {QStringLiteral("record")};

QString Usage(const QCommandLineParser& parser) {
    return parser.helpText();
}

CommandLineResult Wrong(const QCommandLineParser& parser, const QString& error) {
    CommandLineResult result;
    result.nExitCode = 2;
    result.strErr = QCoreApplication::applicationName() + QStringLiteral(": ") + error +
                    QLatin1Char('\n') + Usage(parser);
    return result;
}

}  // namespace

QStringList JoinOptionalValues(const QStringList& args, const QStringList& names) {
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (i == 0 || !arg.startsWith(QLatin1String("--")) || !names.contains(arg.mid(2))) {
            out << arg;
            continue;
        }
        const bool bValueFollows = i + 1 < args.size() && !args[i + 1].startsWith(u'-');
        out << arg + QLatin1Char('=') + (bValueFollows ? args[++i] : QString());
    }
    return out;
}

QStringList TakeToolkitOptions(QStringList& args) {
    QStringList kept;
    QStringList toolkit;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (i == 0 || !arg.startsWith(u'-')) {
            kept << arg;
            continue;
        }
        if (VALUE_OPTIONS.contains(arg)) {
            kept << arg;
            if (i + 1 < args.size())
                kept << args[++i];
            continue;
        }
        const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
        if (TOOLKIT_FLAGS.contains(name) && !arg.contains(u'=')) {
            toolkit << arg;
        } else if (TOOLKIT_VALUE_OPTIONS.contains(name)) {
            toolkit << arg;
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
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("With --report: the PDF to write (default: "
                                                   "FILE.pdf next to the recording)."),
                                    QStringLiteral("OUT.pdf"));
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
                       report, output, review, compare});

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
    result.options.strReportOut = parser.value(output);
    if (parser.isSet(output) && (!parser.isSet(report) || result.options.strReportOut.isEmpty()))
        return Wrong(parser, QStringLiteral("-o OUT.pdf goes with --report FILE.csv"));
    result.options.strReview = parser.value(review);
    if (parser.isSet(review) && result.options.strReview.isEmpty())
        return Wrong(parser, QStringLiteral("--review needs a recording: --review FILE.csv"));
    result.options.strCompare = parser.value(compare);
    if (parser.isSet(compare) && (!parser.isSet(review) || result.options.strCompare.isEmpty()))
        return Wrong(parser, QStringLiteral("--compare B.csv goes with --review A.csv"));
    const int nCommands = int(parser.isSet(exportEdf)) + int(parser.isSet(analyse)) +
                          int(parser.isSet(report));
    if (nCommands > 1)
        return Wrong(parser, QStringLiteral("--export-edf, --analyse and --report each run on "
                                            "their own: give one of them"));
    if (nCommands > 0 && parser.isSet(review))
        return Wrong(parser, QStringLiteral("--review opens a window of its own: give it without "
                                            "--export-edf, --analyse or --report"));
    return result;
}

#include "Recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "BeatsCsv.h"
#include "BeatsCsvWriter.h"
#include "DebugOutput.h"
#include "EdfExport.h"
#include "EdfTimeAxis.h"
#include "KorvellVersion.h"
#include "StartTime.h"
#include "PrivateFile.h"

namespace {

// Rows wait in memory at most this long; a killed program loses no more than that.
constexpr int FLUSH_INTERVAL_MS = 500;
constexpr int MAX_NAME_SUFFIX = 1000;
constexpr char PROGRAM[] = "Korvell " KORVELL_VERSION;

void Trace(const QString& text) {
    OutputDebugStringA((text + QLatin1Char('\n')).toLocal8Bit().constData());
}

QString SystemText(int nErrno) {
    return QString::fromLocal8Bit(std::strerror(nErrno));
}

// The reason at the end of a writer's "cannot write /path: No space left on device".
QString ReasonOf(const std::string& strError) {
    const std::size_t colon = strError.rfind(": ");
    return QString::fromLocal8Bit(
        (colon == std::string::npos ? strError : strError.substr(colon + 2)).c_str());
}

bool IsTaken(const QString& strPath) {
    const QFileInfo info(strPath);
    return info.exists() || info.isSymLink();
}

}  // namespace

Recorder::Recorder(QObject* pParent) : QObject(pParent) {
    m_clock.start();
    m_flushTimer.setInterval(FLUSH_INTERVAL_MS);
    connect(&m_flushTimer, &QTimer::timeout, this, &Recorder::OnFlushTimer);
}

Recorder::~Recorder() {
    // The clock's owner may be gone already; the state the last beat saw will do.
    m_pClock = nullptr;
    End();
    FinishExports();
}

void Recorder::FinishExports() {
    CollectExports(true);
}

void Recorder::CollectExports(bool bWait) {
    for (auto it = m_exports.begin(); it != m_exports.end();) {
        if (bWait || it->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            it->get();
            it = m_exports.erase(it);
        } else {
            ++it;
        }
    }
    // A result is in the list before its export asks for it to be collected, whether or not
    // its future is ready by then.
    std::vector<ExportResult> results;
    {
        const std::lock_guard<std::mutex> lock(m_resultsMutex);
        results.swap(m_results);
    }
    for (const ExportResult& result : results) {
        for (const QString& trace : result.traces) Trace(trace);
        if (!result.failures.isEmpty()) {
            m_bEnabled = false;
            emit Failed(result.failures.join(QLatin1Char('\n')));
        }
        if (!result.strCsv.isEmpty())
            emit Exported(result.strCsv, result.strEdf, result.strBeats);
    }
}

QString Recorder::DefaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Korvell"));
}

double Recorder::Seconds() const {
    // Rounded here rather than only in the text, so that a caller holds the very number a
    // reader of the CSV gets back.
    const qint64 nMs = (m_clock.nsecsElapsed() + 500'000) / 1'000'000;
    return static_cast<double>(nMs) / 1000.0;
}

void Recorder::SetFolder(const QString& strFolder) {
    m_strFolder = strFolder;
}

QString Recorder::Folder() const {
    return m_strFolder.isEmpty() ? DefaultFolder() : m_strFolder;
}

void Recorder::SetEnabled(bool bEnabled) {
    if (!bEnabled)
        End();
    m_bEnabled = bEnabled;
}

bool Recorder::CreateCsv(const QString& strFolder, const RecordHeader& header) {
    // Recordings are health data: the folders Korvell makes for them are its user's alone.
    if (!MakePrivateFolders(QFile::encodeName(QDir::cleanPath(strFolder)).toStdString())) {
        Fail(tr("无法创建记录文件夹（%1）：%2").arg(strFolder, SystemText(errno)));
        return false;
    }
    const QDir dir(strFolder);
    const QString stem = QStringLiteral("korvell-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= MAX_NAME_SUFFIX; ++n) {
        const QString base = dir.filePath(n == 1 ? stem : stem + QStringLiteral("-%1").arg(n));
        m_strCsvPath = base + QStringLiteral(".csv");
        // An EDF+ or a beats file of that name belongs to another recording, made elsewhere;
        // so does a link there, even one to nothing, which the beats file is never made through.
        if (IsTaken(base + QStringLiteral(".edf")) ||
            IsTaken(QFile::decodeName(
                BeatsPathFor(QFile::encodeName(m_strCsvPath).toStdString()).c_str())))
            continue;
        if (m_writer.Open(QFile::encodeName(m_strCsvPath).toStdString(), header))
            return true;
        m_writer.Abandon();
        // Taken between the look and the creation, by another program started the same second.
        if (m_writer.ErrorNumber() != EEXIST)
            break;
    }
    Fail(tr("无法创建记录文件（%1）：%2").arg(m_strCsvPath, SystemText(m_writer.ErrorNumber())));
    return false;
}

bool Recorder::OpenBeats() {
    m_nBeats = 0;
    m_lastClock.reset();
    const std::string strPath = BeatsPathFor(QFile::encodeName(m_strCsvPath).toStdString());
    m_beats = std::make_unique<BeatsCsvWriter>();
    if (m_beats->Open(strPath, PROGRAM))
        return true;
    const std::string strError = m_beats->Error();
    m_beats.reset();
    FailWrite(QFile::decodeName(strPath.c_str()), strError);
    return false;
}

void Recorder::Begin(const QString& strPort) {
    if (!m_bEnabled || IsRecording())
        return;
    const QDateTime start = QDateTime::currentDateTime();
    m_clock.start();
    RecordHeader header;
    header.strProgram = PROGRAM;
    header.strPort = strPort.toStdString();
    header.strStart = StartTimeText(start).toStdString();
    header.strExtraLines = m_strHeaderLines.toStdString();
    if (!CreateCsv(Folder(), header) || !OpenBeats())
        return;
    Trace(QStringLiteral("Recording to %1").arg(m_strCsvPath));
    m_flushTimer.start();
}

void Recorder::AddEvent(const QString& strWhat) {
    if (!IsRecording())
        return;
    if (!m_writer.WriteEvent(Seconds(), strWhat.toStdString()))
        FailWrite(m_strCsvPath, m_writer.Error());
}

void Recorder::AddBeat(const PulseBeat& beat, const SampleClock& clock) {
    if (!IsRecording() || !m_beats)
        return;
    m_beats->Add(beat, clock);
    m_lastClock = clock;
    ++m_nBeats;
}

void Recorder::OnFlushTimer() {
    if (!IsRecording())
        return;
    if (m_writer.HasPending() && !m_writer.Flush())
        FailWrite(m_strCsvPath, m_writer.Error());
    else if (m_beats && !m_beats->Flush())
        FailWrite(QFile::decodeName(BeatsPathFor(m_writer.Path()).c_str()), m_beats->Error());
}

void Recorder::FailWrite(const QString& strPath, const std::string& strReason) {
    Fail(tr("记录文件写入失败，记录已停止（%1）：%2").arg(strPath, ReasonOf(strReason)));
}

void Recorder::Fail(const QString& strMessage) {
    m_flushTimer.stop();
    if (IsRecording()) {
        Trace(QStringLiteral("Recording stopped: %1 (%2 measurements)")
                  .arg(m_strCsvPath)
                  .arg(m_writer.RowsWritten()));
        m_writer.Abandon();
    }
    m_beats.reset();
    Trace(QStringLiteral("Recording failed: %1").arg(strMessage));
    m_bEnabled = false;
    emit Failed(strMessage);
}

void Recorder::End() {
    if (!IsRecording())
        return;
    m_flushTimer.stop();
    ExportJob job;
    job.strCsv = m_writer.Path();
    job.fdCsv = m_writer.Detach();
    if (job.fdCsv < 0) {
        FailWrite(m_strCsvPath, m_writer.Error());
        return;
    }
    Trace(QStringLiteral("Recording closed: %1 (%2 measurements)")
              .arg(m_strCsvPath)
              .arg(m_writer.RowsWritten()));
    job.beats = std::move(m_beats);
    job.clock = m_pClock != nullptr ? *m_pClock : m_lastClock.value_or(SampleClock());
    job.identity = m_edfIdentity;
    StartExport(std::move(job));
}

// The files are synced and the EDF+ is made from them as written, the same way a later
// --export-edf makes it, on a thread of its own; the result is handed over before the event
// loop is asked to report it.
void Recorder::StartExport(ExportJob job) {
    auto shared = std::make_shared<ExportJob>(std::move(job));
    m_exports.push_back(std::async(std::launch::async, [this, shared] {
        ExportResult result = RunExport(*shared);
        {
            const std::lock_guard<std::mutex> lock(m_resultsMutex);
            m_results.push_back(std::move(result));
        }
        QMetaObject::invokeMethod(
            this, [this] { CollectExports(false); }, Qt::QueuedConnection);
    }));
}

Recorder::ExportResult Recorder::RunExport(ExportJob& job) {
    ExportResult result;
    const QString csv = QFile::decodeName(job.strCsv.c_str());
    result.strCsv = csv;
    if (::fsync(job.fdCsv) != 0)
        result.failures << tr("记录文件写入失败，记录已停止（%1）：%2").arg(csv, SystemText(errno));
    ::close(job.fdCsv);
    if (job.beats && !job.beats->Close(job.clock))
        result.failures << tr("记录文件写入失败，记录已停止（%1）：%2")
                               .arg(QFile::decodeName(BeatsPathFor(job.strCsv).c_str()),
                                    ReasonOf(job.beats->Error()));
    else if (job.beats)
        result.strBeats = QFile::decodeName(BeatsPathFor(job.strCsv).c_str());
    const std::string strEdf = EdfPathFor(job.strCsv);
    const QString edf = QFile::decodeName(strEdf.c_str());
    // An analysis on a rate --sample-rate fixed gives the EDF+ that rate.
    const EdfExportResult edfResult =
        ExportCsvToEdf(job.strCsv, strEdf, job.identity.IsEmpty() ? nullptr : &job.identity,
                       job.clock.IsFixed() ? job.clock.Rate() : 0.0);
    for (const std::string& warning : edfResult.warnings)
        result.traces << QStringLiteral("EDF+ of %1: %2").arg(csv, QString::fromStdString(warning));
    if (edfResult.bOk) {
        result.strEdf = edf;
        result.traces << QStringLiteral("EDF+ written: %1 (%2 Hz, %3 gaps, %4 beats)")
                             .arg(edf, QString::fromStdString(FormatDecimal(edfResult.dRate, 3)))
                             .arg(edfResult.nGaps)
                             .arg(edfResult.nBeats);
    } else {
        result.traces << QStringLiteral("No EDF+ for %1: %2")
                             .arg(csv, QString::fromStdString(edfResult.strError));
        // Too few measurements is nothing gone wrong; anything else the user must see.
        if (!edfResult.bNoData)
            result.failures << tr("EDF+ 文件写入失败（%1）：%2")
                                   .arg(edf, QString::fromStdString(edfResult.strReason));
    }
    return result;
}

QString Recorder::EndWithoutEdf() {
    if (!IsRecording())
        return QString();
    const bool bClosed = m_writer.Close();
    // Synced here as well, whatever closing does: nothing runs after this to do it.
    const int fd = ::open(QFile::encodeName(m_strCsvPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // The beats file too, here and now: its close syncs it.
    if (m_beats)
        m_beats->Close(m_pClock != nullptr ? *m_pClock : m_lastClock.value_or(SampleClock()));
    m_beats.reset();
    Trace(QStringLiteral("Recording closed%1: %2 (%3 measurements)")
              .arg(bClosed ? QString() : QStringLiteral(" after a failed write"), m_strCsvPath)
              .arg(m_writer.RowsWritten()));
    return m_strCsvPath;
}

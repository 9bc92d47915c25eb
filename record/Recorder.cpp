#include "Recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "CsvRecordReader.h"
#include "DebugOutput.h"
#include "EdfExport.h"
#include "KorvellVersion.h"

namespace {

// Rows wait in memory at most this long; a killed program loses no more than that.
constexpr int FLUSH_INTERVAL_MS = 500;
constexpr int MAX_NAME_SUFFIX = 1000;

void Trace(const QString& text) {
    OutputDebugStringA((text + QLatin1Char('\n')).toLocal8Bit().constData());
}

// ISO 8601 with the UTC offset spelt out ("+01:00", never "Z").
QString IsoWithOffset(const QDateTime& when) {
    const int nOffset = when.offsetFromUtc() / 60;
    const int nAbs = nOffset < 0 ? -nOffset : nOffset;
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QString::asprintf("%c%02d:%02d", nOffset < 0 ? '-' : '+', nAbs / 60, nAbs % 60);
}

}  // namespace

Recorder::Recorder(QObject* pParent) : QObject(pParent) {
    m_clock.start();
    m_flushTimer.setInterval(FLUSH_INTERVAL_MS);
    connect(&m_flushTimer, &QTimer::timeout, this, &Recorder::OnFlushTimer);
}

Recorder::~Recorder() {
    End();
    FinishExports();
}

void Recorder::FinishExports() {
    CollectExports(true);
}

void Recorder::CollectExports(bool bWait) {
    for (auto it = m_exports.begin(); it != m_exports.end();) {
        if (!bWait && it->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        const ExportResult result = it->get();
        it = m_exports.erase(it);
        Trace(result.strTrace);
        if (!result.strFailure.isEmpty()) {
            m_bEnabled = false;
            emit Failed(tr("EDF+ 文件写入失败：%1").arg(result.strFailure));
        }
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

QString Recorder::NewBaseName(const QString& strFolder) const {
    const QDir dir(strFolder);
    const QString stem = QStringLiteral("korvell-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < MAX_NAME_SUFFIX; ++n) {
        const QString base = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        if (!QFileInfo::exists(dir.filePath(base + QStringLiteral(".csv"))) &&
            !QFileInfo::exists(dir.filePath(base + QStringLiteral(".edf"))))
            return dir.filePath(base);
    }
    return dir.filePath(stem + QStringLiteral("-%1").arg(MAX_NAME_SUFFIX));
}

void Recorder::Begin(const QString& strPort) {
    if (!m_bEnabled || IsRecording())
        return;
    const QString folder = Folder();
    if (!QDir().mkpath(folder)) {
        Fail(tr("无法创建记录文件夹：%1").arg(folder));
        return;
    }
    const QDateTime start = QDateTime::currentDateTime();
    m_clock.start();
    m_strCsvPath = NewBaseName(folder) + QStringLiteral(".csv");
    RecordHeader header;
    header.strProgram = "Korvell " KORVELL_VERSION;
    header.strPort = strPort.toStdString();
    header.strStart = IsoWithOffset(start).toStdString();
    if (!m_writer.Open(m_strCsvPath.toStdString(), header)) {
        const QString why = QString::fromLocal8Bit(m_writer.Error().c_str());
        m_writer.Abandon();
        Fail(tr("无法创建记录文件：%1").arg(why));
        return;
    }
    Trace(QStringLiteral("Recording to %1").arg(m_strCsvPath));
    m_flushTimer.start();
}

void Recorder::AddEvent(const QString& strWhat) {
    if (!IsRecording())
        return;
    if (!m_writer.WriteEvent(Seconds(), strWhat.toStdString()))
        Fail(tr("记录文件写入失败，记录已停止：%1")
                 .arg(QString::fromLocal8Bit(m_writer.Error().c_str())));
}

void Recorder::OnFlushTimer() {
    if (IsRecording() && m_writer.HasPending() && !m_writer.Flush())
        Fail(tr("记录文件写入失败，记录已停止：%1")
                 .arg(QString::fromLocal8Bit(m_writer.Error().c_str())));
}

void Recorder::Fail(const QString& strMessage) {
    m_flushTimer.stop();
    if (IsRecording()) {
        Trace(QStringLiteral("Recording stopped: %1 (%2 measurements)")
                  .arg(m_strCsvPath)
                  .arg(m_writer.RowCount()));
        m_writer.Abandon();
    }
    Trace(QStringLiteral("Recording failed: %1").arg(strMessage));
    m_bEnabled = false;
    emit Failed(strMessage);
}

void Recorder::End() {
    if (!IsRecording())
        return;
    m_flushTimer.stop();
    const long nRows = m_writer.RowCount();
    if (!m_writer.Close()) {
        Fail(tr("记录文件写入失败，记录已停止：%1")
                 .arg(QString::fromLocal8Bit(m_writer.Error().c_str())));
        return;
    }
    Trace(QStringLiteral("Recording closed: %1 (%2 measurements)").arg(m_strCsvPath).arg(nRows));
    StartEdfExport();
}

// The EDF+ is made from the CSV as written, the same way a later --export-edf makes it, on a
// thread of its own; what came of it is reported on the event loop.
void Recorder::StartEdfExport() {
    const std::string strCsv = m_strCsvPath.toStdString();
    m_exports.push_back(std::async(std::launch::async, [this, strCsv] {
        ExportResult result = ExportCsvToEdf(strCsv);
        QMetaObject::invokeMethod(
            this, [this] { CollectExports(false); }, Qt::QueuedConnection);
        return result;
    }));
}

Recorder::ExportResult Recorder::ExportCsvToEdf(const std::string& strCsv) {
    // EDFlib keeps its open files in one table of its own: one export at a time.
    static std::mutex s_edflib;
    const std::lock_guard<std::mutex> lock(s_edflib);
    const QString csv = QString::fromStdString(strCsv);
    Recording rec;
    const CsvReadResult read = ReadCsvRecording(strCsv, rec);
    if (!read.bOk)
        return {
            QStringLiteral("No EDF+ for %1: %2").arg(csv, QString::fromStdString(read.strError)),
            {}};
    if (rec.rows.size() < 2)
        return {QStringLiteral("No EDF+ for %1: fewer than two measurements").arg(csv), {}};
    const std::string strEdf = EdfPathFor(strCsv);
    std::string strError;
    if (ExportEdf(rec, strEdf, strError))
        return {QStringLiteral("EDF+ written: %1").arg(QString::fromStdString(strEdf)), {}};
    const QString why = QString::fromStdString(strError);
    return {QStringLiteral("No EDF+ for %1: %2").arg(csv, why), why};
}

QString Recorder::EndWithoutEdf() {
    if (!IsRecording())
        return QString();
    const long nRows = m_writer.RowCount();
    const bool bClosed = m_writer.Close();
    // Synced here as well, whatever closing does: nothing runs after this to do it.
    const int fd = ::open(QFile::encodeName(m_strCsvPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    Trace(QStringLiteral("Recording closed%1: %2 (%3 measurements)")
              .arg(bClosed ? QString() : QStringLiteral(" after a failed write"), m_strCsvPath)
              .arg(nRows));
    return m_strCsvPath;
}

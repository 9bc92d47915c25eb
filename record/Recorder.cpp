#include "Recorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <string>

#include "CsvRecordReader.h"
#include "DebugOutput.h"
#include "EdfExport.h"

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
    m_flushTimer.setInterval(FLUSH_INTERVAL_MS);
    connect(&m_flushTimer, &QTimer::timeout, this, &Recorder::OnFlushTimer);
}

Recorder::~Recorder() {
    End();
}

QString Recorder::DefaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Korvell"));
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
    WriteEdf();
}

// The EDF+ is made from the CSV as written, the same way a later --export-edf makes it.
void Recorder::WriteEdf() {
    Recording rec;
    const CsvReadResult read = ReadCsvRecording(m_strCsvPath.toStdString(), rec);
    if (!read.bOk) {
        Trace(QStringLiteral("No EDF+ for %1: %2")
                  .arg(m_strCsvPath, QString::fromStdString(read.strError)));
        return;
    }
    if (rec.rows.size() < 2) {
        Trace(QStringLiteral("No EDF+ for %1: fewer than two measurements").arg(m_strCsvPath));
        return;
    }
    const std::string strEdf = EdfPathFor(m_strCsvPath.toStdString());
    std::string strError;
    if (!ExportEdf(rec, strEdf, strError)) {
        Trace(QStringLiteral("No EDF+ for %1: %2")
                  .arg(m_strCsvPath, QString::fromStdString(strError)));
        m_bEnabled = false;
        emit Failed(tr("EDF+ 文件写入失败：%1").arg(QString::fromStdString(strError)));
        return;
    }
    Trace(QStringLiteral("EDF+ written: %1").arg(QString::fromStdString(strEdf)));
}

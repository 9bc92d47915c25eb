#include "CSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include "KorvellVersion.h"
#include "StartTime.h"
#include "BeatsCsv.h"
#include "TakeIdentity.h"
#include "TakeRecording.h"

namespace {

constexpr QFileDevice::Permissions OWNER_ONLY = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A take's files hold health data: only their owner reads them, whatever the umask.
void MakePrivate(const QString& strPath) {
    if (!strPath.isEmpty())
        QFile::setPermissions(strPath, OWNER_ONLY);
}

// About 80 MB of samples for a report: nine hours at 250 a second, an hour at the line rate.
constexpr std::size_t REPORT_SAMPLES_MOST = std::size_t{8} << 20;
// The fastest sensor rate --sample-rate takes; the line carries 2,844 a second.
constexpr double REPORT_RATE_MOST = 10000.0;

}  // namespace

CSession::CSession(QObject* pParent) : QObject(pParent) {
    connect(&m_recorder, &Recorder::Exported, this, &CSession::OnExported);
}

CSession::~CSession() {
    // The recorder, a member, finishes its exports as it goes, after this object's other
    // members: what it says then reaches nothing here.
    disconnect(&m_recorder, nullptr, this, nullptr);
}

void CSession::Start(const QString& strPort) {
    PulseConfig config;
    config.dFixedRate = m_dFixedRate;
    auto pAnalyzer = std::make_unique<PulseAnalyzer>(config);
    // The recorder never holds the clock of an analyser that is gone.
    m_recorder.SetClock(&pAnalyzer->Clock());
    m_pAnalyzer = std::move(pAnalyzer);
    m_clock.start();
    m_collector.Clear();
    m_strStart = StartTimeText(QDateTime::currentDateTime());
    m_strPort = strPort;
    m_reportIdentity.reset();
    m_levelled.clear();
    m_bOnRecording = false;
    ++m_nRun;
    m_bAnalysing = true;
    m_bChanged = true;
    // The zero comes before the observation (its reply ends one): a guided take that has not
    // finished goes on into the observation; a finished one leads the next take from the start.
    if (m_bGuided && m_guided.CurrentStep() == GuidedTake::STEP_DONE) {
        m_guided = GuidedTake();
        emit GuidedChanged();
    }
    emit Started();
}

void CSession::BeginRecording(const QString& strPort) {
    if (m_recorder.IsRecording() || (!m_context && !m_recorder.IsEnabled()))
        return;
    Start(strPort);
    Take take;
    if (m_context)
        take = BeginTake();
    m_recorder.Begin(strPort);
    m_bOnRecording = m_recorder.IsRecording();
    if (m_context && m_bOnRecording) {
        MakePrivate(m_recorder.CsvPath());
        MakePrivate(QFile::decodeName(
            BeatsPathFor(QFile::encodeName(m_recorder.CsvPath()).toStdString()).c_str()));
        m_exporting[m_recorder.CsvPath()] = m_strTakeUuid;
        QString strError;
        // Without its mark a take killed now would be found by no later start: said, and the
        // take is still stored when it ends.
        if (!m_pTakes->Begin(m_strTakeUuid, m_recorder.CsvPath(), m_strTakeDatabase, strError))
            emit m_recorder.Failed(strError);
        take.strStarted = m_strStart;
        take.dSampleRate = m_dFixedRate;
        emit TakeStarted(take);
    }
}

Take CSession::BeginTake() {
    m_strTakeUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Take take;
    take.strUuid = m_strTakeUuid;
    take.strExaminationUuid = m_context->examination.strUuid;
    take.strPatientCode = m_context->patient.strCode;
    take.place = m_context->place;
    m_recorder.SetHeaderLines(TakeHeaderLines(take));
    m_recorder.SetEdfIdentity(EdfIdentityOf(m_context->patient, m_context->examination));
    m_reportIdentity =
        ReportIdentityOf(m_context->patient, m_context->examination, m_context->place);
    // Made here before the recorder makes it with the usual mode.
    const QString& strFolder = m_pTakes->Folder();
    QDir().mkpath(strFolder);
    QFile::setPermissions(strFolder, OWNER_ONLY | QFileDevice::ExeOwner);
    m_recorder.SetFolder(strFolder);
    m_recorder.SetEnabled(true);
    return take;
}

void CSession::SetTakeFolder(const QString& strFolder) {
    m_pTakes = std::make_unique<TakeFolder>(strFolder);
}

void CSession::SetTakeContext(const std::optional<TakeContext>& context) {
    if (context && !m_context) {
        m_bUserRecording = m_recorder.IsEnabled();
        m_strUserFolder = m_recorder.Folder();
    }
    m_context = context;
    SetGuided(context && context->place.depth == Depth::GUIDED);
    if (!context && !m_recorder.IsRecording()) {
        // Back to recording as the user had it.
        m_recorder.SetHeaderLines(QString());
        m_recorder.SetEdfIdentity(EdfIdentity());
        m_recorder.SetFolder(m_strUserFolder);
        m_recorder.SetEnabled(m_bUserRecording);
    }
}

void CSession::OnExported(const QString& strCsv, const QString& strEdf,
                          const QString& strBeats) {
    const auto it = m_exporting.find(strCsv);
    if (it == m_exporting.end())
        return;
    const QString strUuid = it->second;
    m_exporting.erase(it);
    for (const QString& strPath : {strCsv, strEdf, strBeats}) MakePrivate(strPath);
    m_pTakes->End(strUuid);
    if (strUuid == m_strTakeUuid)
        m_strTakeUuid.clear();
    if (!m_context && m_exporting.empty()) {
        m_recorder.SetHeaderLines(QString());
        m_recorder.SetEdfIdentity(EdfIdentity());
        m_recorder.SetFolder(m_strUserFolder);
        m_recorder.SetEnabled(m_bUserRecording);
    }
    emit TakeRecorded(strUuid, strCsv, strEdf, strBeats);
}

void CSession::EndRecording() {
    FlushRecordedBeat();
    m_recorder.End();
}

void CSession::FlushRecordedBeat() {
    if (!m_pAnalyzer || !m_recorder.IsRecording() || !m_bOnRecording)
        return;
    const PulseEvents events = m_pAnalyzer->Finish();
    if (!events.beat)
        return;
    m_recorder.AddBeat(*events.beat, m_pAnalyzer->Clock());
    m_collector.AddBeat(*events.beat);
}

double CSession::MeasurementTime() const {
    // The recording's clock goes on after the recording stops (turned off, a full disk): the
    // rest of the observation keeps the time axis its beats began on.
    if (m_bOnRecording)
        return m_recorder.Seconds();
    if (!m_clock.isValid())
        return 0;
    // Whole milliseconds, as a recording's rows carry them.
    return static_cast<double>((m_clock.nsecsElapsed() + 500'000) / 1'000'000) / 1000.0;
}

PulseEvents CSession::Measure(double dTime, std::uint16_t wPressure, std::uint16_t wSample) {
    m_recorder.AddMeasurement(dTime, wPressure, wSample);
    if (!m_pAnalyzer)
        Start(m_strPort);
    if (m_bGuided) {
        const GuidedTake::Step step = m_guided.CurrentStep();
        if (const auto level = m_guided.Pressure(dTime, wPressure)) {
            const char* pszLevel = GuidedTake::LevelWord(*level);
            m_recorder.AddEvent(QStringLiteral("level ") + QLatin1String(pszLevel));
            m_pAnalyzer->SetLevel(pszLevel);
            emit GuidedChanged();
        } else if (m_guided.CurrentStep() != step) {
            emit GuidedChanged();
        }
    }
    const PulseEvents events = m_pAnalyzer->Push(dTime, wPressure, wSample);
    if (events.beat) {
        m_recorder.AddBeat(*events.beat, m_pAnalyzer->Clock());
        if (!events.beat->strLevel.empty())
            m_levelled.push_back(*events.beat);
        if (m_bGuided && events.beat->IsAccepted()) {
            if (const auto level = GuidedTake::LevelFromWord(events.beat->strLevel.c_str())) {
                m_guided.AcceptedBeat(*level);
                emit GuidedChanged();
            }
        }
    }
    // A report keeps every sample; past some hours it covers the observation's first ones.
    // Data arriving faster than any sensor measures (a flooding adapter) is no pulse to report.
    if (m_collector.SampleCount() < REPORT_SAMPLES_MOST &&
        m_pAnalyzer->Clock().Rate() <= REPORT_RATE_MOST)
        m_collector.Add(dTime, wSample, events);
    m_bChanged = true;
    return events;
}

void CSession::SetGuided(bool bGuided) {
    m_bGuided = bGuided;
    m_guided = GuidedTake();
    emit GuidedChanged();
}

void CSession::OnZeroed() {
    if (!m_bGuided)
        return;
    m_guided.Zeroed();
    emit GuidedChanged();
}

void CSession::EndPress() {
    if (!m_bGuided)
        return;
    m_guided.EndPress();
    emit GuidedChanged();
}

bool CSession::TakeChanged() {
    const bool bChanged = m_bChanged;
    m_bChanged = false;
    return bChanged;
}

ReportInput CSession::ReportData() const {
    ReportInput input;
    if (!m_pAnalyzer)
        return input;
    input = m_collector.Build(*m_pAnalyzer);
    input.strStart = m_strStart;
    input.strPort = m_strPort;
    input.strProgram = QStringLiteral("Korvell " KORVELL_VERSION);
    // The recording the analysis ran on, named in the footer and beside which the report goes.
    if (m_bOnRecording)
        input.strSource = m_recorder.CsvPath();
    input.identity = m_reportIdentity;
    return input;
}

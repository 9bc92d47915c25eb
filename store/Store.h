// The store of patients, examinations and takes, on one connection of the thread that made
// it. Every operation either does all it says or nothing, and says why in one line.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "DatabaseAddress.h"
#include "StoreConnection.h"
#include "StoreTypes.h"

class Store {
public:
    enum AddResult { ADDED, ALREADY, FAILED };

    // Opens (creating and migrating) the database. A database that can only be read opens with
    // IsReadOnly() and Notice() saying why; every write then fails with that line.
    bool Open(const DatabaseAddress& address);
    void Close() { m_db.Close(); }
    bool IsOpen() const { return m_db.IsOpen(); }
    bool IsReadOnly() const { return m_db.IsReadOnly(); }
    const QString& Notice() const { return m_db.Notice(); }
    const DatabaseAddress& Address() const { return m_db.Address(); }
    int SchemaVersion() const { return m_db.SchemaVersion(); }
    // Why the last operation failed, one line; LastFault() tells what kind of failure it was.
    const QString& Error() const { return m_db.Error(); }
    StoreConnection::Fault LastFault() const { return m_db.LastFault(); }

    // Empty with Error() empty: no such patient.
    std::optional<Patient> FindPatient(const QString& strCode);
    // Patients whose code or name holds strText (all of them for an empty text), by code.
    std::vector<Patient> FindPatients(const QString& strText);
    // Checks the patient's fields and adds it; sets nId. A code already taken fails.
    bool AddPatient(Patient& patient);
    bool UpdatePatient(const Patient& patient);

    // Adds the examination; an empty uuid gets a new one, an empty operator the system user.
    bool AddExamination(Examination& examination);
    std::optional<Examination> FindExamination(const QString& strUuid);
    std::vector<Examination> ExaminationsOf(qint64 nPatientId);

    // A take as it starts: its row in state recording, with no samples yet, so a killed
    // program leaves a trace the next start recovers from the take's CSV.
    bool BeginTake(const Take& take);
    // A take as a whole: its summary, beats, CSV and files, in one transaction. A take whose
    // uuid is stored already is stored once: a row still recording is completed, any other is
    // left as it is (ALREADY). The examination is made from the take's patient code when it is
    // not yet stored (a take added late); take.nId is set.
    AddResult AddTake(Take& take);
    // Without the samples when bSamples is false.
    std::optional<Take> LoadTake(const QString& strUuid, bool bSamples = true);
    // Every take, newest first, or those of one patient's code.
    std::vector<TakeListRow> ListTakes(const QString& strPatientCode = {});
    // The uuids of the takes in this state (recording: a program was killed, or still runs).
    std::vector<QString> TakesInState(TakeState state);
    // The take moved to another hand, position or depth; removed with its beats and files.
    bool MoveTake(const QString& strUuid, const TakePlace& place);
    bool RemoveTake(const QString& strUuid);
    // A take's review, saved over the one before it; one that holds fewer changes than the
    // stored one is refused (another station saved more since), so nothing is lost.
    bool SaveReview(const QString& strUuid, const TakeReview& review);
    // Empty with Error() empty: the take was never reviewed.
    std::optional<TakeReview> LoadReview(const QString& strUuid);

private:
    bool Ready();
    bool ExaminationForTake(const Take& take, qint64& nExamination);
    bool InsertBeats(qint64 nTake, const std::vector<BeatRow>& beats);
    bool InsertFiles(qint64 nTake, const std::vector<TakeFile>& files);
    bool WriteWhole(qint64 nTake, const Take& take);

    StoreConnection m_db;
};

// The user the program runs as, for an examination's operator.
QString SystemUser();

#include "Store.h"
#include "StoreValues.h"

#include <QSqlQuery>
#include <QUuid>
#include <QVariant>


namespace {

QString NewUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
QString CheckPatient(const Patient& patient) {
    QString strWhy = CheckPatientCode(patient.strCode);
    if (strWhy.isEmpty())
        strWhy = CheckPatientName(patient.strName);
    if (strWhy.isEmpty() && !patient.strLatinName.isEmpty())
        strWhy = CheckPatientName(patient.strLatinName);
    if (strWhy.isEmpty() && !patient.strSex.isEmpty() && patient.strSex != QLatin1String("M") &&
        patient.strSex != QLatin1String("F"))
        strWhy = QStringLiteral("a patient's sex is M or F");
    if (strWhy.isEmpty() && !patient.birth.isNull())
        strWhy = CheckBirthDate(patient.birth, QDate::currentDate());
    return strWhy;
}

Patient PatientFrom(const QSqlQuery& query) {
    Patient patient;
    patient.nId = query.value(0).toLongLong();
    patient.strCode = query.value(1).toString();
    patient.strName = query.value(2).toString();
    patient.strLatinName = query.value(3).toString();
    patient.strSex = query.value(4).toString();
    patient.birth = QDate::fromString(query.value(5).toString(), Qt::ISODate);
    patient.strNotes = query.value(6).toString();
    return patient;
}

Examination ExaminationFrom(const QSqlQuery& query) {
    Examination exam;
    exam.nId = query.value(0).toLongLong();
    exam.strUuid = query.value(1).toString();
    exam.nPatientId = query.value(2).toLongLong();
    exam.strStarted = query.value(3).toString();
    exam.strOperator = query.value(4).toString();
    exam.strConditions = query.value(5).toString();
    return exam;
}

const QString PATIENT_COLUMNS =
    QStringLiteral("id, code, name, latin_name, sex, birth_date, notes");
const QString EXAMINATION_COLUMNS =
    QStringLiteral("id, uuid, patient_id, started, operator_name, conditions");

}  // namespace

QString SystemUser() {
    QString strUser = qEnvironmentVariable("USER");
    if (strUser.isEmpty())
        strUser = qEnvironmentVariable("LOGNAME");
    return strUser.isEmpty() ? QStringLiteral("unknown") : strUser;
}

bool Store::Open(const DatabaseAddress& address) {
    return m_db.Open(address);
}

bool Store::Ready() {
    if (m_db.IsOpen() && !m_db.NeedsReopen())
        return true;
    if (m_db.Address().strPath.isEmpty() && m_db.Address().strName.isEmpty())
        return m_db.Refuse(QStringLiteral("the store is not open"));
    return m_db.Open(m_db.Address());
}

std::optional<Patient> Store::FindPatient(const QString& strCode) {
    if (!Ready())
        return std::nullopt;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query, QStringLiteral("SELECT ") + PATIENT_COLUMNS +
                              QStringLiteral(" FROM patient WHERE code = ?"),
                   {strCode}))
        return std::nullopt;
    m_db.ClearError();
    if (!query.next())
        return std::nullopt;
    return PatientFrom(query);
}

std::vector<Patient> Store::FindPatients(const QString& strText) {
    std::vector<Patient> patients;
    if (!Ready())
        return patients;
    // The text is matched as it is: its own % and _ are escaped.
    QString strPattern = strText;
    strPattern.replace(u'\\', QLatin1String("\\\\"));
    strPattern.replace(u'%', QLatin1String("\\%"));
    strPattern.replace(u'_', QLatin1String("\\_"));
    strPattern = u'%' + strPattern + u'%';
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query, QStringLiteral("SELECT ") + PATIENT_COLUMNS +
                              QStringLiteral(" FROM patient WHERE code LIKE ? ESCAPE '\\' OR "
                                             "name LIKE ? ESCAPE '\\' ORDER BY code"),
                   {strPattern, strPattern}))
        return patients;
    while (query.next()) patients.push_back(PatientFrom(query));
    return patients;
}

bool Store::AddPatient(Patient& patient) {
    const QString strWhy = CheckPatient(patient);
    if (!strWhy.isEmpty())
        return m_db.Refuse(strWhy);
    if (!Ready() || !m_db.BeginWrite())
        return false;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query,
                   QStringLiteral("INSERT INTO patient (code, name, latin_name, sex, birth_date, "
                                  "notes, created) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                  "ON CONFLICT (code) DO NOTHING RETURNING id"),
                   {patient.strCode, patient.strName, Text(patient.strLatinName),
                    Text(patient.strSex), Text(patient.birth.toString(Qt::ISODate)),
                    Text(patient.strNotes),
                    NowIso()})) {
        m_db.Rollback();
        return false;
    }
    if (!query.next()) {
        m_db.Rollback();
        return m_db.Refuse(QStringLiteral("the patient code %1 is taken").arg(patient.strCode));
    }
    patient.nId = query.value(0).toLongLong();
    query.finish();
    return m_db.Commit();
}

bool Store::UpdatePatient(const Patient& patient) {
    const QString strWhy = CheckPatient(patient);
    if (!strWhy.isEmpty())
        return m_db.Refuse(strWhy);
    if (!Ready())
        return false;
    QSqlQuery query(m_db.Database());
    return m_db.Exec(query,
                     QStringLiteral("UPDATE patient SET code = ?, name = ?, latin_name = ?, "
                                    "sex = ?, birth_date = ?, notes = ? WHERE id = ?"),
                     {patient.strCode, patient.strName, Text(patient.strLatinName),
                      Text(patient.strSex), Text(patient.birth.toString(Qt::ISODate)),
                      Text(patient.strNotes), patient.nId});
}

bool Store::AddExamination(Examination& exam) {
    if (exam.strUuid.isEmpty())
        exam.strUuid = NewUuid();
    if (exam.strOperator.isEmpty())
        exam.strOperator = SystemUser();
    if (exam.strStarted.isEmpty())
        exam.strStarted = NowIso();
    if (!Ready() || !m_db.BeginWrite())
        return false;
    QSqlQuery query(m_db.Database());
    const bool bOk = m_db.Exec(
        query,
        QStringLiteral("INSERT INTO examination (uuid, patient_id, started, operator_name, "
                       "conditions) VALUES (?, ?, ?, ?, ?) ON CONFLICT (uuid) DO NOTHING "
                       "RETURNING id"),
        {exam.strUuid, exam.nPatientId, exam.strStarted, exam.strOperator,
         Text(exam.strConditions)});
    if (!bOk) {
        m_db.Rollback();
        return false;
    }
    if (query.next()) {
        exam.nId = query.value(0).toLongLong();
    } else {
        QSqlQuery existing(m_db.Database());
        if (!m_db.Exec(existing, QStringLiteral("SELECT id FROM examination WHERE uuid = ?"),
                       {exam.strUuid}) ||
            !existing.next()) {
            m_db.Rollback();
            return false;
        }
        exam.nId = existing.value(0).toLongLong();
    }
    query.finish();
    return m_db.Commit();
}

std::optional<Examination> Store::FindExamination(const QString& strUuid) {
    if (!Ready())
        return std::nullopt;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query, QStringLiteral("SELECT ") + EXAMINATION_COLUMNS +
                              QStringLiteral(" FROM examination WHERE uuid = ?"),
                   {strUuid}))
        return std::nullopt;
    m_db.ClearError();
    if (!query.next())
        return std::nullopt;
    return ExaminationFrom(query);
}

std::vector<Examination> Store::ExaminationsOf(qint64 nPatientId) {
    std::vector<Examination> exams;
    if (!Ready())
        return exams;
    QSqlQuery query(m_db.Database());
    if (!m_db.Exec(query, QStringLiteral("SELECT ") + EXAMINATION_COLUMNS +
                              QStringLiteral(" FROM examination WHERE patient_id = ? "
                                             "ORDER BY started DESC, id DESC"),
                   {nPatientId}))
        return exams;
    while (query.next()) exams.push_back(ExaminationFrom(query));
    return exams;
}

#include "StoreSchema.h"

#include <QtGlobal>

namespace {

// {ID}: a new row's id; {REAL}: a floating-point number; {BLOB}: bytes. Text columns hold
// times as ISO 8601 with their UTC offset and dates as YYYY-MM-DD, alike on both engines.
const QStringList SCRIPT_1 = {
    QStringLiteral("CREATE TABLE korvell_schema (version INTEGER NOT NULL)"),
    QStringLiteral("CREATE TABLE patient ("
                   " id {ID},"
                   " code TEXT NOT NULL UNIQUE,"
                   " name TEXT NOT NULL,"
                   " latin_name TEXT,"
                   " sex TEXT CHECK (sex IN ('M', 'F')),"
                   " birth_date TEXT,"
                   " notes TEXT,"
                   " created TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE examination ("
                   " id {ID},"
                   " uuid TEXT NOT NULL UNIQUE,"
                   " patient_id BIGINT NOT NULL REFERENCES patient (id),"
                   " started TEXT NOT NULL,"
                   " operator_name TEXT NOT NULL,"
                   " conditions TEXT)"),
    QStringLiteral("CREATE INDEX examination_patient ON examination (patient_id)"),
    QStringLiteral("CREATE TABLE take ("
                   " id {ID},"
                   " uuid TEXT NOT NULL UNIQUE,"
                   " examination_id BIGINT NOT NULL REFERENCES examination (id),"
                   " hand TEXT NOT NULL CHECK (hand IN ('left', 'right')),"
                   " position TEXT NOT NULL CHECK (position IN ('cun', 'guan', 'chi', 'other')),"
                   " depth TEXT NOT NULL"
                   "  CHECK (depth IN ('light', 'medium', 'deep', 'sweep', 'guided')),"
                   " started TEXT NOT NULL,"
                   " duration_s {REAL},"
                   " sample_rate {REAL},"
                   " state TEXT NOT NULL CHECK (state IN ('recording', 'complete', 'recovered')),"
                   " beats INTEGER,"
                   " accepted INTEGER,"
                   " rate_bpm {REAL},"
                   " sdnn_ms {REAL},"
                   " rmssd_ms {REAL},"
                   " premature_per_min {REAL},"
                   " best_pressure {REAL},"
                   " beats_columns TEXT,"
                   " csv {BLOB},"
                   " csv_bytes BIGINT,"
                   " csv_compression TEXT)"),
    QStringLiteral("CREATE INDEX take_examination ON take (examination_id)"),
    QStringLiteral("CREATE TABLE take_file ("
                   " take_id BIGINT NOT NULL REFERENCES take (id) ON DELETE CASCADE,"
                   " kind TEXT NOT NULL,"
                   " path TEXT NOT NULL,"
                   " sha256 TEXT NOT NULL,"
                   " bytes BIGINT NOT NULL,"
                   " PRIMARY KEY (take_id, kind))"),
    QStringLiteral("CREATE TABLE beat ("
                   " take_id BIGINT NOT NULL REFERENCES take (id) ON DELETE CASCADE,"
                   " number INTEGER NOT NULL,"
                   " onset_s {REAL} NOT NULL,"
                   " level TEXT,"
                   " flags TEXT NOT NULL,"
                   " line TEXT NOT NULL,"
                   " PRIMARY KEY (take_id, number))"),
};

// A take's review: the corrected beats and the list of changes as the files beside the
// recording hold them, and the take's figures over the corrected beats, which the take list
// shows in place of the analysis's own (those stay in the take's row).
const QStringList SCRIPT_2 = {
    QStringLiteral("CREATE TABLE take_review ("
                   " take_id BIGINT NOT NULL PRIMARY KEY REFERENCES take (id) ON DELETE CASCADE,"
                   " reviewed_by TEXT NOT NULL,"
                   " reviewed_at TEXT NOT NULL,"
                   " edits INTEGER NOT NULL,"
                   " changed INTEGER NOT NULL,"
                   " beats INTEGER,"
                   " accepted INTEGER,"
                   " rate_bpm {REAL},"
                   " sdnn_ms {REAL},"
                   " rmssd_ms {REAL},"
                   " premature_per_min {REAL},"
                   " best_pressure {REAL},"
                   " reviewed_csv TEXT NOT NULL,"
                   " edits_csv TEXT NOT NULL)"),
};

}  // namespace

const QStringList& SchemaScript(int nVersion) {
    Q_ASSERT(nVersion >= 1 && nVersion <= SCHEMA_VERSION);
    return nVersion == 1 ? SCRIPT_1 : SCRIPT_2;
}

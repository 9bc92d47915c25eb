// A take whose program is killed: listed as recording while it runs, kept in its private
// folder, and stored whole as recovered at the next start, once, read back by sqlite3.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "SimProcess.h"
#include "WaitFor.h"

namespace {

constexpr int WAIT_MS = 30000;

class TakeRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_sim.Start({"--rate", "250"}));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("KORVELL_COM1"), QString::fromStdString(m_sim.Path()));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    void Run(QProcess& child, const char* pszWhat) {
        child.setProcessEnvironment(m_env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KORVELL_TAKE_WINDOW_CHILD), {QStringLiteral("P-42"),
                                                         QLatin1String(pszWhat)});
        ASSERT_TRUE(child.waitForStarted(WAIT_MS));
    }
    QString Database() const { return m_dir.filePath(QStringLiteral("Korvell/korvell.sqlite")); }
    QString TakesFolder() const { return m_dir.filePath(QStringLiteral("Korvell/takes")); }
    // sqlite3's answer to one query, trimmed; empty when it cannot read the file.
    QString Query(const QString& strSql) const {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {Database(), strSql});
        if (!sqlite.waitForFinished(WAIT_MS) || sqlite.exitCode() != 0)
            return {};
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }
    qint64 CsvSize() const {
        QStringList csvs = QDir(TakesFolder()).entryList({QStringLiteral("*.csv")}, QDir::Files);
        csvs.removeIf([](const QString& s) { return s.endsWith(QLatin1String("-beats.csv")); });
        return csvs.isEmpty() ? 0 : QFileInfo(QDir(TakesFolder()).filePath(csvs[0])).size();
    }

    QTemporaryDir m_dir;
    SimProcess m_sim;
    QProcessEnvironment m_env;
};

TEST_F(TakeRecoveryTest, AKilledTakeIsStoredAsRecoveredAtTheNextStart) {
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(Run(first, "start"));
    ASSERT_EVENTUALLY(CsvSize() > 40000, WAIT_MS);
    ASSERT_EVENTUALLY(Query(QStringLiteral("SELECT state FROM take")) == "recording", WAIT_MS);
    first.kill();
    ASSERT_TRUE(first.waitForFinished(WAIT_MS));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(QDir(TakesFolder()).entryList({QStringLiteral("*.pending")}).size(), 1);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Database()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(TakesFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The next start stores it, whole, once; a third stores nothing more.
    for (int nRun = 0; nRun < 2; ++nRun) {
        QProcess next;
        ASSERT_NO_FATAL_FAILURE(Run(next, "idle"));
        ASSERT_EVENTUALLY(Query(QStringLiteral("SELECT state FROM take")) == "recovered", WAIT_MS);
        EXPECT_EVENTUALLY(QDir(TakesFolder()).entryList({QStringLiteral("*.pending")}).isEmpty(),
                          WAIT_MS);
        next.kill();
        ASSERT_TRUE(next.waitForFinished(WAIT_MS));
    }
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM take")), "1");
    EXPECT_GT(Query(QStringLiteral("SELECT count(*) FROM beat")).toInt(), 5);
    EXPECT_EQ(Query(QStringLiteral("SELECT hand || ' ' || position || ' ' || depth FROM take")),
              "left cun medium");
}

}  // namespace

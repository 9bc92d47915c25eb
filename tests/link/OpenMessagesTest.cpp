// What the user reads when a port does not open, as one table: each row sets the scene (a lock
// file left by a killed program, a relative path, a device the user may not use, a device that
// is no serial port) and runs the open as the user would, unprivileged where it matters.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "PortLock.h"
#include "PseudoTerminal.h"

namespace {

constexpr int WAIT_MS = 10000;
// Above any process id the kernel hands out: the process a lock names is surely gone.
constexpr char DEAD_PID[] = "4194304";

struct Scene {
    std::string strSlave;          // the pseudo-terminal standing for the device
    QString strWorkDir;            // the directory the program runs in
    QString strCom1;               // KORVELL_COM1
    std::vector<QString> cleanup;  // files to remove afterwards
};

struct MessageCase {
    const char* name;
    bool bUnprivileged;  // run as nobody
    std::function<void(Scene&)> setUp;
    std::vector<QString> expected;  // in the message, in any order
    std::vector<QString> notExpected;
};

// The probe where any user may run it: the build folder may lie where only its owner can enter
// (a clone in a home folder of mode 0700), and runuser would then find nothing to run.
class SharedProbe {
public:
    SharedProbe() {
        if (!m_dir.isValid())
            return;
        const QString path = m_dir.filePath(QStringLiteral("korvell_open_probe"));
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        if (QFile::copy(QStringLiteral(KORVELL_OPEN_PROBE), path) &&
            ::chmod(QFile::encodeName(path).constData(), 0755) == 0)
            m_strPath = path;
    }
    const QString& Path() const { return m_strPath; }  // empty: it could not be placed

private:
    QTemporaryDir m_dir;
    QString m_strPath;
};

QString RunProbe(const Scene& scene, const QString& strProbe, bool bUnprivileged) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVELL_COM1"), scene.strCom1);
    probe.setProcessEnvironment(env);
    probe.setWorkingDirectory(scene.strWorkDir);
    if (bUnprivileged)
        probe.start(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("nobody"),
                                                QStringLiteral("--"), strProbe});
    else
        probe.start(strProbe, QStringList());
    if (!probe.waitForFinished(WAIT_MS))
        return QStringLiteral("(probe did not finish)");
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(probe.readAllStandardError());
}

void WriteLock(Scene& scene, const QByteArray& content) {
    const QString path = PortLockPath(QString::fromStdString(scene.strSlave));
    QFile lock(path);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    lock.write(content);
    scene.cleanup.push_back(path);
}

}  // namespace

TEST(OpenMessages, EachFailureSaysWhatHappenedInChinese) {
    const bool bRoot =
        ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty();
    const SharedProbe probe;
    ASSERT_FALSE(probe.Path().isEmpty()) << "the probe could not be copied to a shared folder";
    const QString slavePlaceholder = QStringLiteral("<slave>");
    const MessageCase rows[] = {
        {"stale lock file of a killed program, owned by another user",
         true,
         [](Scene& s) {
             ::chmod(s.strSlave.c_str(), 0666);
             WriteLock(s, QByteArray(DEAD_PID) + "\nkorvell\n\n");
         },
         {QStringLiteral("失效的锁文件"), QStringLiteral("<lock>"), QString::fromLatin1(DEAD_PID),
          QStringLiteral("已不存在"), QStringLiteral("sudo rm <lock>")},
         {}},
        {"relative path is taken from the working directory",
         false,
         [](Scene& s) {
             QFile::link(QString::fromStdString(s.strSlave),
                         s.strWorkDir + QStringLiteral("/sensor"));
             s.strCom1 = QStringLiteral("sensor");
         },
         {QStringLiteral("OPEN")},
         {}},
        {"missing relative path is named in full",
         false,
         [](Scene& s) { s.strCom1 = QStringLiteral("no-such-sensor"); },
         {QStringLiteral("<dir>/no-such-sensor"), QStringLiteral("找不到设备")},
         {QStringLiteral("/dev/no-such-sensor")}},
        {"device outside dialout: owner and permissions, no dialout hint",
         true,
         [](Scene& s) {
             ASSERT_EQ(::chown(s.strSlave.c_str(), 0, 0), 0);
             ::chmod(s.strSlave.c_str(), 0600);
         },
         {QStringLiteral("没有访问权限"), QStringLiteral("用户 root"), QStringLiteral("组 root"),
          QStringLiteral("crw-------")},
         {QStringLiteral("dialout")}},
        {"device in dialout: the hint to join it",
         true,
         [](Scene& s) {
             const group* dialout = ::getgrnam("dialout");
             ASSERT_NE(dialout, nullptr);
             ASSERT_EQ(::chown(s.strSlave.c_str(), 0, dialout->gr_gid), 0);
             ::chmod(s.strSlave.c_str(), 0660);
         },
         {QStringLiteral("没有访问权限"), QStringLiteral("dialout 组"),
          QStringLiteral("usermod -aG dialout")},
         {}},
        {"/dev/null is no serial port",
         false,
         [](Scene& s) { s.strCom1 = QStringLiteral("/dev/null"); },
         {QStringLiteral("/dev/null 不是串口设备")},
         {}},
    };
    for (const MessageCase& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bUnprivileged && !bRoot) {
            ADD_FAILURE() << "needs root and runuser to run the open as nobody";
            continue;
        }
        PseudoTerminal pty;
        ASSERT_TRUE(pty.IsOpen());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ::chmod(dir.path().toLocal8Bit().constData(), 0755);
        Scene scene{pty.SlavePath(), dir.path(), QString::fromStdString(pty.SlavePath()), {}};
        ASSERT_NO_FATAL_FAILURE(row.setUp(scene));
        const QString text = RunProbe(scene, probe.Path(), row.bUnprivileged);
        for (const QString& file : scene.cleanup) QFile::remove(file);

        const auto fill = [&](QString pattern) {
            return pattern
                .replace(QStringLiteral("<lock>"),
                         PortLockPath(QString::fromStdString(scene.strSlave)))
                .replace(QStringLiteral("<dir>"), QDir(scene.strWorkDir).canonicalPath());
        };
        for (const QString& part : row.expected)
            EXPECT_TRUE(text.contains(fill(part)))
                << text.toStdString() << "\nlacks " << fill(part).toStdString();
        for (const QString& part : row.notExpected)
            EXPECT_FALSE(text.contains(fill(part))) << text.toStdString();
        if (text != QLatin1String("OPEN")) {
            // A sentence in the program's language comes first; the system's text may follow.
            EXPECT_TRUE(text.startsWith(QStringLiteral("COM1 (")) &&
                        text.contains(QStringLiteral("：")))
                << text.toStdString();
        }
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The built program in a real window: the run script starts it on the simulator under Xvfb,
// clicks open and start like a person, and leaves a screenshot that must show the live trace
// and the pressure readout where the layout puts them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <set>

namespace {

constexpr int SCRIPT_WAIT_MS = 100000;

// Pixels from dialog units with the fixed base units: x*6/4, y*12/8.
const QRect WINDOW(0, 0, 1014, 556);
const QRect WAVE_VIEW(6, 28, 802, 511);
const QRect READOUT(826, 58, 162, 120);
constexpr int READOUT_TEXT_TOP = 25;

bool IsWhite(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

class RealWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(m_tmp.isValid());
    }

    // Runs the script to its end; the screenshot, or a null image with the reason recorded.
    QImage RunOnSimulator() {
        const QString shot = m_tmp.filePath(QStringLiteral("korvell.png"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display: the script brings its own Xvfb and the program must use it, not the
        // offscreen platform the other window tests run on.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("KORVELL_BUILD"), QStringLiteral(KORVELL_BUILD_DIR));
        QProcess script;
        script.setProcessEnvironment(env);
        script.start(QStringLiteral(KORVELL_SOURCE_DIR "/scripts/run-on-simulator.sh"),
                     {QStringLiteral("--screenshot"), shot, QStringLiteral("--seconds"),
                      QStringLiteral("3")});
        const bool bFinished = script.waitForFinished(SCRIPT_WAIT_MS);
        m_strOut = script.readAllStandardOutput();
        m_strErr = script.readAllStandardError();
        if (!bFinished) {
            script.kill();
            script.waitForFinished();
        }
        EXPECT_TRUE(bFinished) << "the script did not end";
        EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(script.exitCode(), 0) << m_strErr.toStdString();
        EXPECT_TRUE(m_strOut.contains("Screenshot: " + shot.toLocal8Bit()))
            << m_strOut.toStdString();
        return QImage(shot).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_tmp;
    QByteArray m_strOut;
    QByteArray m_strErr;
};

TEST_F(RealWindowTest, ScreenshotShowsTheTraceAndTheReadout) {
    const QImage shot = RunOnSimulator();
    ASSERT_FALSE(shot.isNull()) << m_strOut.toStdString() << m_strErr.toStdString();
    // The client area alone: no window manager runs under Xvfb to add a frame.
    ASSERT_EQ(shot.rect(), WINDOW);

    // A trace is white pixels across a good part of the view's width, inside the view.
    std::set<int> traceColumns;
    int nWhiteInView = 0;
    for (int y = WAVE_VIEW.top(); y <= WAVE_VIEW.bottom(); ++y) {
        for (int x = WAVE_VIEW.left(); x <= WAVE_VIEW.right(); ++x) {
            if (IsWhite(shot, x, y)) {
                ++nWhiteInView;
                traceColumns.insert(x);
            }
        }
    }
    EXPECT_GT(nWhiteInView, 300);
    EXPECT_GT(traceColumns.size(), 100u) << "a few seconds at the default rate span hundreds";

    // The readout: black above the text line, white digits below it, as wide as the four
    // digits of the simulator's pressure (the "0" shown before any data is far narrower).
    std::set<int> digitColumns;
    for (int y = READOUT.top(); y <= READOUT.bottom(); ++y) {
        for (int x = READOUT.left(); x <= READOUT.right(); ++x) {
            if (y < READOUT.top() + READOUT_TEXT_TOP)
                ASSERT_EQ(shot.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
            else if (IsWhite(shot, x, y))
                digitColumns.insert(x);
        }
    }
    ASSERT_FALSE(digitColumns.empty());
    EXPECT_GT(*digitColumns.rbegin() - *digitColumns.begin(), 50);
}

}  // namespace

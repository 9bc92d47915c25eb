// The window in both languages: with the English translation the start-up installs, the
// buttons, messages, zoom menu, serial-control errors, analysis window and About box read
// English; with none (Chinese, the default) they read exactly as they always have.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <memory>

#include "CAboutDlg.h"
#include "CAnalysisWnd.h"
#include "CKorvellDlg.h"
#include "CParamTable.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "QStringPrinter.h"
#include "SerialPortList.h"
#include "UiLanguage.h"
#include "resource.h"

namespace {

// Fixture that owns the dialog under test and the message boxes it raised. A language must be
// installed before Create(), since the rows read their texts from a dialog built under it.
class LanguageTest : public ::testing::Test {
public:
    void SetUp() override {
        // The hook captures this fixture, so TearDown() has to replace it before the fixture goes
        // away.
        SetMessageBoxInterceptor([this](const MessageBoxCall& call) { m_boxes.push_back(call); });
        // An empty port list keeps the results independent of the serial ports the machine happens
        // to have.
        SetPortEnumerator([] { return std::vector<DetectedPort>(); });
    }
    void TearDown() override {
        // The dialog is destroyed while the message-box and port hooks are still installed, so
        // nothing it does on the way out reaches the real ones.
        m_dlg.reset();
        InstallTranslation(UiLanguage::Chinese);
        SetMessageBoxInterceptor({});
        SetPortEnumerator({});
        // One row sets this variable. It belongs to the whole process and would otherwise carry
        // over into later tests.
        qunsetenv("KORVELL_COM1");
    }

    void Create() {
        // On the second and later calls the new dialog is constructed before the assignment
        // destroys the old one, so two exist for a moment.
        m_dlg = std::make_unique<CKorvellDlg>();
        m_dlg->CreateAndInit();
    }
    QString Text(int nID) const {
        return qobject_cast<QPushButton*>(GetDlgItem(m_dlg.get(), nID))->text();
    }
    // Clicks a button as the user would; the command buttons are enabled only while a port is
    // open, and these texts do not need one.
    void Press(int nID) {
        auto* button = qobject_cast<QPushButton*>(GetDlgItem(m_dlg.get(), nID));
        button->setEnabled(true);
        button->click();
    }
    // The text of the one message box an action shows.
    QString Message(const std::function<void()>& action) {
        m_boxes.clear();
        action();
        // Any count but one comes back as text such as "0 boxes", so the comparison fails with the
        // count in its output instead of indexing an empty vector.
        return m_boxes.size() == 1 ? m_boxes[0].text : QString("%1 boxes").arg(m_boxes.size());
    }
    QString MenuText(int nAction, int nSubAction = -1) {
        std::unique_ptr<QMenu> pMenu = m_dlg->GetWaveView().BuildContextMenu();
        // The zoom items may sit in a submenu under the first action or directly in the menu; the
        // indices the rows pass count within whichever holds them.
        QMenu* pZoom =
            pMenu->actions().value(0)->menu() ? pMenu->actions()[0]->menu() : pMenu.get();
        QAction* pAction = pZoom->actions().value(nAction);
        // With the default of -1 the item itself is read; MenuText(3, 0) reads the first entry in
        // the submenu of the fourth item.
        if (nSubAction >= 0)
            pAction = pAction->menu()->actions().value(nSubAction);
        // The actions belong to the menu, which dies with pMenu on return, so the text is handed
        // out and not the action.
        return pAction != nullptr ? pAction->text() : QString();
    }

    CAnalysisWnd* Analysis() {
        m_dlg->OpenAnalysisWindow();
        return m_dlg->GetAnalysisWindow();
    }

    std::unique_ptr<CKorvellDlg> m_dlg;
    std::vector<MessageBoxCall> m_boxes;
};

TEST_F(LanguageTest, WindowReadsChineseByDefaultAndEnglishWithTheTranslation) {
    using Getter = std::function<QString(LanguageTest&)>;
    // Each getter takes the fixture, so the same rows serve every language pass. Within a pass the
    // rows share one dialog and run in order, and some of them change its controls.
    const struct {
        const char* chinese;
        const char* english;
        Getter get;
    } rows[] = {
        {"SV-4405脉搏传感器", "SV-4405 Pulse Sensor",
         [](auto& t) { return t.m_dlg->windowTitle(); }},
        {"采样波形", "Sampled waveform",
         [](auto& t) {
             // The parameter is auto&, which makes the call depend on a template type, so the
             // template keyword is needed before findChild.
             return t.m_dlg->template findChild<QGroupBox*>("IDC_WAVE_GROUP")->title();
         }},
        {"打开设备", "Open device", [](auto& t) { return t.Text(IDC_OPEN_PORT); }},
        {"开始观察", "Start", [](auto& t) { return t.Text(IDC_START); }},
        {"停止观察", "Stop", [](auto& t) { return t.Text(IDC_STOP); }},
        {"校零", "Zero", [](auto& t) { return t.Text(IDC_ZERO); }},
        {"标定", "Calibrate", [](auto& t) { return t.Text(IDC_CALIBRATE); }},
        {"退出", "Exit", [](auto& t) { return t.Text(IDC_EXIT); }},
        {"放大", "Zoom in", [](auto& t) { return t.MenuText(0); }},
        {"缩放模式", "Zoom axis", [](auto& t) { return t.MenuText(3); }},
        {"缩放X轴向", "Zoom X axis", [](auto& t) { return t.MenuText(3, 0); }},
        {"滚动显示", "Scrolling", [](auto& t) { return t.MenuText(4, 1); }},
        {"标记脉搏起点", "Mark beat onsets", [](auto& t) { return t.MenuText(8); }},
        {"脉图分析...", "Pulse analysis...", [](auto& t) { return t.MenuText(9); }},
        {"脉图分析", "Pulse analysis", [](auto& t) { return t.Analysis()->windowTitle(); }},
        {"保存报告…", "Save report…",
         [](auto& t) {
             return t.Analysis()->template findChild<QPushButton*>("saveReport")->text();
         }},
        {"最近一搏", "Last beat",
         [](auto& t) { return t.Analysis()->template findChild<CParamTable*>()->HeaderText(1); }},
        {"规律性：SDNN -- ms，RMSSD -- ms，不规则 --（60 秒内 0 搏）",
         "Regularity: SDNN -- ms, RMSSD -- ms, irregular -- (0 beats in 60 s)",
         [](auto& t) { return t.Analysis()->template findChild<QLabel*>("rhythm")->text(); }},
        {"请输入正确的标定系数：(1-255)", "Please enter a valid calibration factor: (1-255)",
         [](auto& t) {
             return t.Message([&] {
                 // 0 lies just below the range 1 to 255 that the message names.
                 t.m_dlg->template findChild<QLineEdit*>("IDC_COEFF")->setText("0");
                 t.Press(IDC_CALIBRATE);
             });
         }},
        {"请选择串口号!", "Please choose a serial port!",
         [](auto& t) {
             return t.Message([&] {
                 t.m_dlg->template findChild<QComboBox*>("IDC_PORT_LIST")->setEditText("nothing");
                 t.Press(IDC_OPEN_PORT);
             });
         }},
        {"COM1 (/dev/ttyKORVELL9)：找不到设备", "COM1 (/dev/ttyKORVELL9): no such device",
         [](auto& t) {
             // The expected message shows this path in brackets after COM1. The variable stays set
             // through the remaining rows and passes until TearDown().
             qputenv("KORVELL_COM1", "/dev/ttyKORVELL9");
             return t.Message([&] {
                 t.m_dlg->template findChild<QComboBox*>("IDC_PORT_LIST")->setCurrentIndex(0);
                 qobject_cast<QPushButton*>(GetDlgItem(t.m_dlg.get(), IDC_OPEN_PORT))->click();
             });
         }},
        {"开始采集数据......", "Starting acquisition......",
         [](auto& t) {
             t.Press(IDC_START);
             return t.m_dlg->template findChild<QLabel*>("IDC_STATUS")->text();
         }},
        {"关于 Korvell", "About Korvell", [](auto&) { return CAboutDlg().windowTitle(); }},
        {"Korvell 1.0 版", "Korvell version 1.0",
         [](auto&) {
             CAboutDlg about;
             QStringList texts;
             // Joining every label that has text makes the check strict: a second such label would
             // give "first|second" and the comparison would fail.
             for (QLabel* label : about.findChildren<QLabel*>())
                 if (!label->text().isEmpty())
                     texts << label->text();
             return texts.join("|");
         }},
    };

    // Chinese comes round again after English to show that the translation can be taken out as
    // well as put in.
    for (const UiLanguage language :
         {UiLanguage::Chinese, UiLanguage::English, UiLanguage::Chinese}) {
        const bool bEnglish = language == UiLanguage::English;
        ASSERT_TRUE(InstallTranslation(language));
        Create();
        for (const auto& row : rows) {
            const QString expected = QString::fromUtf8(bEnglish ? row.english : row.chinese);
            // The Chinese text names the row in a failure of either language, as it is what
            // identifies the row in the table.
            EXPECT_EQ(row.get(*this), expected)
                << (bEnglish ? "English: " : "Chinese: ") << row.chinese;
        }
    }
}

}  // namespace

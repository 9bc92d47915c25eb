/*
 * Builds dialogs from templates and compares the live Qt widgets with what is expected of them:
 * pixel rectangles, window flags, list contents, focus and key handling, label texts and painted
 * pixels. The fixture builds the main template into a fresh dialog for each of its tests, which
 * then reach the controls by ID. Tests that send keys or read pixels first show and activate the
 * window, since focus and visibility do not exist before that. The coordinate scaling and the
 * access-key marks are tested without the fixture, the latter on a one-item template.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "DialogBuilder.h"
#include "DialogTemplates.h"
#include "resource.h"

namespace {

// The main window's template built into a bare dialog, as the main window builds it.
class MainTemplate : public ::testing::Test {
protected:
    // GoogleTest calls this on a new fixture before each test, so no test sees another's typing,
    // focus or selection.
    void SetUp() override {
        int nInit = 0;
        // Writes the entry count into nInit, so it has to run before BuildDialog reads both.
        const DlgInitEntry* init = GetMainInitData(&nInit);
        BuildDialog(&m_dlg, GetMainTemplate(), init, nInit);
    }

    // Gives null for an ID that has no widget, which the geometry test relies on for the serial
    // control.
    QWidget* Item(int nID) const { return GetDlgItem(&m_dlg, nID); }

    template <class T>
    T* ItemAs(int nID) const {
        // The cast gives null both for a missing control and for one of another class; either way
        // the failure names the ID.
        T* w = qobject_cast<T*>(Item(nID));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(w, nullptr) << "control " << nID;
        return w;
    }

    // Key tests depend on the wait: until the window is active, QApplication::focusWidget() need
    // not point into it.
    void ShowActive() {
        m_dlg.show();
        m_dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dlg));
    }

    QDialog m_dlg;
};

// Qt appends children as they are created, so this list gives creation order as long as nothing is
// raised or lowered. It does not descend, so the edit field inside the combo box is not counted.
std::vector<QWidget*> DirectChildWidgets(const QWidget& parent) {
    std::vector<QWidget*> widgets;
    for (QObject* pChild : parent.children()) {
        if (auto* w = qobject_cast<QWidget*>(pChild))
            widgets.push_back(w);
    }
    return widgets;
}

}  // namespace

// Both axes scale by 1.5 here. Width and height are scaled by themselves, not taken from scaled
// edges: for x 1 and cx 3, 4.5 truncates to 4, whereas the right edge (4 becomes 6) minus the left
// (1.5 becomes 1) would give 5.
TEST(MapDialogRect, TruncatesEachCoordinateOnItsOwn) {
    struct Row {
        const char* name;
        int x, y, cx, cy;
        QRect want;
    };
    const Row rows[] = {
        {"origin", 0, 0, 0, 0, QRect(0, 0, 0, 0)},
        {"exact multiples", 4, 8, 40, 16, QRect(6, 12, 60, 24)},
        {"halves truncate, not round", 1, 1, 3, 3, QRect(1, 1, 4, 4)},
        {"wave frame is 802 px wide", 4, 19, 535, 341, QRect(6, 28, 802, 511)},
        {"main client size", 0, 0, 676, 371, QRect(0, 0, 1014, 556)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MapDialogRect(row.x, row.y, row.cx, row.cy), row.want);
    }
}

// Every widget, in creation (tab) order, at the pixel rectangle of its template entry. The
// serial control makes no widget. The combo box keeps its natural closed height.
TEST_F(MainTemplate, EveryControlAtItsPixelRectangle) {
    // A height of 0 marks the combo box, whose closed height depends on the style; only its
    // position and width are compared.
    struct Row {
        const char* name;
        QRect rc;
    };
    const Row rows[] = {
        {"IDC_WAVE_GROUP", QRect(6, 10, 1000, 534)},     {"IDC_STATIC", QRect(820, 409, 183, 133)},
        {"IDC_OPEN_PORT", QRect(835, 432, 72, 19)},      {"IDC_START", QRect(835, 466, 72, 19)},
        {"IDC_STOP", QRect(837, 504, 72, 19)},           {"IDC_PORT_LIST", QRect(913, 439, 72, 0)},
        {"IDC_WAVE_FRAME", QRect(6, 28, 802, 511)},      {"IDC_EXIT", QRect(916, 483, 75, 27)},
        {"IDC_STATIC", QRect(819, 31, 177, 159)},        {"IDC_PRESSURE", QRect(826, 58, 162, 120)},
        {"IDC_PRESSURE_AREA", QRect(817, 28, 180, 172)}, {"IDC_STATIC", QRect(823, 210, 162, 144)},
        {"IDC_COEFF", QRect(841, 319, 61, 21)},          {"IDC_STATIC", QRect(843, 292, 55, 12)},
        {"IDC_CALIBRATE", QRect(916, 294, 58, 42)},      {"IDC_STATUS", QRect(823, 366, 177, 18)},
        {"IDC_ZERO", QRect(846, 241, 118, 27)},
    };
    const std::vector<QWidget*> widgets = DirectChildWidgets(m_dlg);
    // Fatal on purpose: the loop indexes rows by widget position, so the counts must agree first.
    ASSERT_EQ(widgets.size(), std::size(rows));
    for (size_t i = 0; i < widgets.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Several controls share the name IDC_STATIC, so a row is matched by its place in the
        // order, not by a search for its name.
        EXPECT_EQ(widgets[i]->objectName(), rows[i].name);
        if (rows[i].rc.height() == 0) {
            EXPECT_EQ(widgets[i]->pos(), rows[i].rc.topLeft());
            EXPECT_EQ(widgets[i]->width(), rows[i].rc.width());
        } else {
            EXPECT_EQ(widgets[i]->geometry(), rows[i].rc);
        }
    }
    // The height of the opened list is kept apart from the closed widget's geometry, in a dynamic
    // property.
    EXPECT_EQ(Item(IDC_PORT_LIST)->property("dropDownHeight").toInt(), 147);
    EXPECT_EQ(Item(IDC_COMM), nullptr);
    EXPECT_EQ(Item(12345), nullptr);
    EXPECT_EQ(GetDlgCtrlID(Item(IDC_ZERO)), IDC_ZERO);
}

TEST_F(MainTemplate, FixedCaptionedWindowWithoutMinimiseOrMaximise) {
    EXPECT_EQ(m_dlg.windowTitle(), QStringLiteral("SV-4405脉搏传感器"));
    // Equal minimum and maximum sizes are what make the window fixed; 1014 by 556 is the 676 by
    // 371 client area after scaling.
    EXPECT_EQ(m_dlg.minimumSize(), QSize(1014, 556));
    EXPECT_EQ(m_dlg.maximumSize(), QSize(1014, 556));
    const Qt::WindowFlags flags = m_dlg.windowFlags();
    // Compared for equality after masking, because Qt::Dialog includes the Qt::Window bit and a
    // plain bit test would also pass for an ordinary window.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(m_dlg.font().pixelSize(), 12);
}

TEST_F(MainTemplate, HiddenAreaNeverShowsWithTheWindow) {
    ShowActive();
    EXPECT_FALSE(Item(IDC_PRESSURE_AREA)->isVisible());
    for (int nID : {IDC_WAVE_FRAME, IDC_PRESSURE, IDC_STATUS, IDC_OPEN_PORT, IDC_COEFF}) {
        SCOPED_TRACE(nID);
        EXPECT_TRUE(Item(nID)->isVisible());
    }
    // Showing a parent again also shows its children, except those hidden explicitly; the second
    // round proves the area is hidden in that lasting way.
    m_dlg.hide();
    m_dlg.show();
    EXPECT_FALSE(Item(IDC_PRESSURE_AREA)->isVisible());
}

TEST_F(MainTemplate, PortListHoldsSixteenPortsAndTypingAddsNone) {
    auto* pCombo = ItemAs<QComboBox>(IDC_PORT_LIST);
    ASSERT_NE(pCombo, nullptr);
    ASSERT_EQ(pCombo->count(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pCombo->itemText(i), QStringLiteral("COM%1").arg(i + 1));
    // Filling the list chooses nothing: the window's set-up selects the first port itself.
    EXPECT_EQ(pCombo->currentIndex(), -1);
    ASSERT_TRUE(pCombo->isEditable());

    ShowActive();
    pCombo->setFocus();
    QTest::keyClicks(pCombo, QStringLiteral("COM99"));
    // Return is the step that matters: by default an editable QComboBox adds the typed text to its
    // list at that moment.
    QTest::keyClick(pCombo, Qt::Key_Return);
    EXPECT_EQ(pCombo->count(), 16);
    EXPECT_EQ(pCombo->findText(QStringLiteral("COM99")), -1);
}

TEST_F(MainTemplate, TabWalksTheTabStopsInTemplateOrder) {
    ShowActive();
    EXPECT_EQ(GetDlgCtrlID(QApplication::focusWidget()), IDC_OPEN_PORT);
    // Starts after the control that has the focus first and ends on it again, so the wrap from the
    // last tab stop is covered too.
    const int order[] = {IDC_START, IDC_STOP,      IDC_PORT_LIST, IDC_EXIT,
                         IDC_COEFF, IDC_CALIBRATE, IDC_ZERO,      IDC_OPEN_PORT};
    for (int nID : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* pFocus = QApplication::focusWidget();
        // The combo box's edit field takes the focus on behalf of the combo box.
        if (pFocus && !pFocus->property("ctrlId").isValid())
            pFocus = pFocus->parentWidget();
        EXPECT_EQ(GetDlgCtrlID(pFocus), nID);
    }
}

// Enter presses the focused push button, and no other: with the focus elsewhere a button that
// is not the default must stay untouched.
TEST_F(MainTemplate, EnterPressesOnlyTheFocusedButton) {
    ShowActive();
    auto* pOpen = ItemAs<QPushButton>(IDC_OPEN_PORT);
    auto* pStart = ItemAs<QPushButton>(IDC_START);
    ASSERT_TRUE(pOpen && pStart);
    // The spies count from here on and are never cleared, so later expectations are running
    // totals: 1 after Return, 2 after the keypad's Enter, and still 2 after Return in the edit
    // field.
    QSignalSpy openClicks(pOpen, &QPushButton::clicked);
    QSignalSpy startClicks(pStart, &QPushButton::clicked);

    pStart->setFocus();
    QTest::keyClick(pStart, Qt::Key_Return);
    EXPECT_EQ(startClicks.count(), 1);
    QTest::keyClick(pStart, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(startClicks.count(), 2);

    QWidget* pCoeff = Item(IDC_COEFF);
    pCoeff->setFocus();
    // A line edit passes Return on to the dialog, which would click a default button if it had
    // one.
    QTest::keyClick(pCoeff, Qt::Key_Return);
    EXPECT_EQ(openClicks.count(), 0);
    EXPECT_EQ(startClicks.count(), 2);
}

TEST_F(MainTemplate, ControlsTakeTheirTemplateLook) {
    auto* pCoeff = ItemAs<QLineEdit>(IDC_COEFF);
    ASSERT_NE(pCoeff, nullptr);
    EXPECT_TRUE(pCoeff->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(pCoeff->hasFrame());
    EXPECT_EQ(ItemAs<QPushButton>(IDC_OPEN_PORT)->text(), QStringLiteral("打开设备"));
    EXPECT_EQ(ItemAs<QGroupBox>(IDC_WAVE_GROUP)->title(), QStringLiteral("采样波形"));
    EXPECT_EQ(ItemAs<QLabel>(IDC_STATUS)->text(), QString());
    for (int nID : {IDC_OPEN_PORT, IDC_START, IDC_STOP, IDC_EXIT, IDC_CALIBRATE, IDC_ZERO}) {
        SCOPED_TRACE(nID);
        // Qt turns autoDefault on for push buttons inside a QDialog, so it must be switched off
        // explicitly or Enter elsewhere could press one.
        EXPECT_FALSE(ItemAs<QPushButton>(nID)->autoDefault());
        EXPECT_FALSE(ItemAs<QPushButton>(nID)->isDefault());
    }
}

// A black frame is a 1-px black outline that leaves its inside to whatever lies beneath.
TEST_F(MainTemplate, BlackFrameDrawsAOnePixelBlackOutline) {
    ShowActive();
    QWidget* pFrame = Item(IDC_PRESSURE);
    const QImage image = pFrame->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    // The sampled points assume one image pixel per logical pixel; a scaled display would give a
    // larger image and stop here.
    ASSERT_EQ(QSize(w, h), QSize(162, 120));
    const QRgb black = qRgb(0, 0, 0);
    for (const QPoint& pt : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1),
                             QPoint(w / 2, 0), QPoint(0, h / 2)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(pt.x()).arg(pt.y()).toStdString());
        // The mask drops the alpha byte, so only the colour is compared.
        EXPECT_EQ(image.pixel(pt) & 0xFFFFFF, black & 0xFFFFFF);
    }
    // One pixel in from the corner shows the line is no thicker than 1 px; the centre shows the
    // frame is not filled.
    EXPECT_NE(image.pixel(1, 1) & 0xFFFFFF, black & 0xFFFFFF);
    EXPECT_NE(image.pixel(w / 2, h / 2) & 0xFFFFFF, black & 0xFFFFFF);
}

// A group box's etched line runs through the middle of its title, which interrupts it; the
// controls inside keep the room the layout gave them below the line.
TEST_F(MainTemplate, GroupBoxLineRunsThroughItsTitle) {
    ShowActive();
    QWidget* pGroup = Item(IDC_WAVE_GROUP);
    const QImage image = pGroup->grab().toImage();
    // Half the font height puts the line level with the middle of the title, not at the widget's
    // top edge.
    const int nLine = QFontMetrics(pGroup->font()).height() / 2;
    const QRgb shadow = pGroup->palette().color(QPalette::Dark).rgb();
    const QRgb light = pGroup->palette().color(QPalette::Light).rgb();
    EXPECT_EQ(image.pixel(0, nLine), shadow);
    // The etched look is a dark line with a light one a pixel further right and down, hence the
    // offset of 1 on both axes.
    EXPECT_EQ(image.pixel(1, nLine + 1), light);
    EXPECT_EQ(image.pixel(image.width() - 100, nLine), shadow);
    // The dark line stops one row short of the bottom; the last row and column belong to the light
    // one.
    EXPECT_EQ(image.pixel(0, image.height() - 2), shadow);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), light);
    EXPECT_NE(image.pixel(0, nLine - 1), shadow);
    // Under the title the line gives way to the text's background.
    EXPECT_NE(image.pixel(9, nLine), shadow);
}

// Static texts mark access keys with '&' unless SS_NOPREFIX asks for the text as it stands.
TEST(DialogBuilder, StaticTextAccessKeyMarks) {
    struct Row {
        const char* text;
        std::uint32_t style;
        const char* want;
    };
    // A single mark vanishes, a doubled one leaves one '&', and with SS_NOPREFIX the text stays
    // whole. The last row holds tags that must show literally, which is why the format has to be
    // PlainText.
    const Row rows[] = {
        {"&Open", WS_CHILD | WS_VISIBLE, "Open"},
        {"A && B", WS_CHILD | WS_VISIBLE, "A & B"},
        {"&Open", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, "&Open"},
        {"<b>x</b>", WS_CHILD | WS_VISIBLE, "<b>x</b>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.want);
        const DlgItemTemplate item = {7,  "IDC_TEXT", DlgItemKind::Text, row.text, 0, 0,
                                      40, 8,          row.style,         nullptr,  0};
        // The template refers to item by address, so item must outlive the BuildDialog call.
        const DlgTemplate tmpl = {1, "t", 0, 0, 50, 20, 0, 0, 9, "宋体", &item, 1};
        QDialog dlg;
        BuildDialog(&dlg, tmpl);
        auto* pLabel = qobject_cast<QLabel*>(GetDlgItem(&dlg, 7));
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->text().toStdString(), row.want);
        EXPECT_EQ(pLabel->textFormat(), Qt::PlainText);
    }
}

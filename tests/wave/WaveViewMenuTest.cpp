// The context menu: its items, check marks and label, the zoom and mode commands, and
// a command chosen from the real popup reaching its handler.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "WaveViewFixture.h"

namespace {

// One line of the context menu as the tests compare it. MenuLines builds the menu and has Flatten
// copy it into these, and the tests then compare the list as a whole or pick a command out of it
// with FindLine. Text and state are held by value, so a line stays usable after the menu it came
// from is gone.
struct MenuLine {
    QString text;
    int nID;  // 0: separator or popup
    bool bChecked;
    bool bPopup;
};

// The menu flattened depth-first: a popup's line, then its items.
void Flatten(QMenu* pMenu, std::vector<MenuLine>& lines) {
    // Lines are appended in display order and the vector is not cleared, which lets the recursive
    // call put a popup's items straight after the popup's own line.
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->isSeparator()) {
            lines.push_back({QString(), 0, false, false});
        } else if (pAction->menu() != nullptr) {
            lines.push_back({pAction->text(), 0, false, true});
            Flatten(pAction->menu(), lines);
        } else {
            // An action without data would give ID 0 here, as a separator does, but would still
            // differ from it by its text.
            lines.push_back(
                {pAction->text(), pAction->data().toInt(), pAction->isChecked(), false});
        }
    }
}

// The menu is owned here and destroyed on return. If the view builds none, the result is an empty
// list.
std::vector<MenuLine> MenuLines(CWaveView& view) {
    std::unique_ptr<QMenu> pMenu = view.BuildContextMenu();
    std::vector<MenuLine> lines;
    if (pMenu)
        Flatten(pMenu.get(), lines);
    return lines;
}

// Returns the first line with this ID, or null if there is none. The pointer leads into the
// caller's vector and is valid only as long as that vector is. An nID of 0 would find the first
// separator or popup, so it is of use for command IDs only.
const MenuLine* FindLine(const std::vector<MenuLine>& lines, int nID) {
    for (const MenuLine& line : lines)
        if (line.nID == nID)
            return &line;
    return nullptr;
}

using WaveMenuTest = WaveViewFixture;

TEST_F(WaveMenuTest, DefaultMenu) {
    CreateView(802, 511);
    const std::vector<MenuLine> lines = MenuLines(m_view);
    const std::vector<MenuLine> expected = {
        {"放大", ID_ZOOM_IN, false, false},
        {"缩小", ID_ZOOM_OUT, false, false},
        {"", 0, false, false},
        {"缩放模式", 0, false, true},
        {"缩放X轴向", ID_ZOOM_X, false, false},
        {"缩放Y轴向", ID_ZOOM_Y, true, false},
        {"波形显示", 0, false, true},
        {"翻屏显示", ID_MODE_PAGE, true, false},
        {"滚动显示", ID_MODE_SCROLL, false, false},
        {"", 0, false, false},
        {"[X=60%; Y=15%]", ID_ZOOM_LABEL, false, false},
        {"", 0, false, false},
        {"标记脉搏起点", ID_ONSET_MARKS, false, false},
        {"脉图分析...", ID_ANALYSIS, false, false},
    };
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_EQ(lines[i].nID, expected[i].nID);
        EXPECT_EQ(lines[i].bChecked, expected[i].bChecked);
        EXPECT_EQ(lines[i].bPopup, expected[i].bPopup);
    }
}

// Each handler flips one default: X goes on, Y off and the onset marks on, while the mode change
// moves the check from one mode item to the other. The menu is read after all four calls because
// its lines are a snapshot.
TEST_F(WaveMenuTest, CheckMarksFollowTogglesAndMode) {
    CreateView(802, 511);
    m_view.OnZoomX();
    m_view.OnZoomY();
    m_view.OnModeScroll();
    m_view.OnOnsetMarks();
    const std::vector<MenuLine> lines = MenuLines(m_view);
    EXPECT_TRUE(FindLine(lines, ID_ONSET_MARKS)->bChecked);
    EXPECT_TRUE(FindLine(lines, ID_ZOOM_X)->bChecked);
    EXPECT_FALSE(FindLine(lines, ID_ZOOM_Y)->bChecked);
    EXPECT_FALSE(FindLine(lines, ID_MODE_PAGE)->bChecked);
    EXPECT_TRUE(FindLine(lines, ID_MODE_SCROLL)->bChecked);
}

TEST_F(WaveMenuTest, ZoomSteps) {
    struct Row {
        const char* name;
        std::function<void(CWaveView&)> steps;
        int nX;
        int nY;
        // Width * 100 / X, truncated, and at most 6800: 80200 / 65 = 1233.8 gives 1233, while
        // 80200 / 10 = 8020 is cut to 6800.
        int nCapacity;  // of an 802-pixel view
    };
    // The count and the handler are captured by value because the returned function runs after
    // this call has ended.
    auto repeat = [](int n, void (CWaveView::*pHandler)()) {
        return [n, pHandler](CWaveView& view) {
            for (int i = 0; i < n; ++i) (view.*pHandler)();
        };
    };
    // Y zoom is on by default, so switching X on makes both axes step.
    auto both = [](std::function<void(CWaveView&)> steps) {
        return [steps](CWaveView& view) {
            view.OnZoomX();
            steps(view);
        };
    };
    auto xOnly = [](std::function<void(CWaveView&)> steps) {
        return [steps](CWaveView& view) {
            view.OnZoomX();
            view.OnZoomY();
            steps(view);
        };
    };
    // A step is 5 points, so Y needs 37 to go from 15 to 200 and X needs 28 from 60. With both
    // axes on, X waits at 200 until Y arrives, and the 38th step resets both to 60 and 15.
    // Downwards X needs 10 steps and Y one, so the 11th resets. With Y alone on, X never reaches
    // its limit and Y just stays at its own.
    const Row rows[] = {
        {"defaults zoom Y only", repeat(1, &CWaveView::OnZoomIn), 60, 20, 1336},
        {"Y stops at 200", repeat(37, &CWaveView::OnZoomIn), 60, 200, 1336},
        {"Y at 200 with X short of its limit stays", repeat(38, &CWaveView::OnZoomIn), 60, 200,
         1336},
        {"Y stops at 10", repeat(1, &CWaveView::OnZoomOut), 60, 10, 1336},
        {"Y at 10 with X above its limit stays", repeat(2, &CWaveView::OnZoomOut), 60, 10, 1336},
        {"both at 200 reset", both(repeat(38, &CWaveView::OnZoomIn)), 60, 15, 1336},
        {"both at 10 reset", both(repeat(11, &CWaveView::OnZoomOut)), 60, 15, 1336},
        {"X 65 truncates the capacity", xOnly(repeat(1, &CWaveView::OnZoomIn)), 65, 15, 1233},
        {"X 200", xOnly(repeat(28, &CWaveView::OnZoomIn)), 200, 15, 401},
        {"X 10 caps the capacity", xOnly(repeat(10, &CWaveView::OnZoomOut)), 10, 15, 6800},
        {"toggles alone change no zoom", [](CWaveView& view) { view.OnZoomX(); }, 60, 15, 1336},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The parent is declared first so that the view, its child, is destroyed before it; a
        // parent going first would try to delete a view that lives on the stack.
        QWidget parent;
        CWaveView view;
        ASSERT_TRUE(view.Create(&parent, QRect(0, 0, 802, 511), IDC_WAVE_VIEW));
        row.steps(view);
        EXPECT_EQ(view.GetViewportExt().cx, row.nX);
        EXPECT_EQ(view.GetViewportExt().cy, row.nY);
        EXPECT_EQ(view.GetCapacity(), row.nCapacity);
        const QString label = QString::asprintf("[X=%d%%; Y=%d%%]", row.nX, row.nY);
        // The temporary list lives until the comparison is done, so the pointer into it holds that
        // long.
        EXPECT_EQ(FindLine(MenuLines(view), ID_ZOOM_LABEL)->text, label);
    }
}

// Seven samples in five slots leave 6 and 7 at indices 0 and 1, with the oldest, 3, at index 2. A
// zoom step of Y keeps the capacity at 5 but still repacks the store, so that 3 to 7 lie from
// index 0.
TEST_F(WaveMenuTest, ZoomOfYRepacksStoreInOrder) {
    CreateView(3, 200);  // capacity 5
    m_view.OnModeScroll();
    AddSamples({1, 2, 3, 4, 5, 6, 7});
    m_view.OnZoomIn();
    EXPECT_EQ(m_view.GetCapacity(), 5);
    EXPECT_EQ(m_view.GetStart(), 0);
    EXPECT_EQ(m_view.GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m_view.GetSample(i), 3 + i);
}

TEST_F(WaveMenuTest, ShiftRestoresDefaultZoom) {
    m_parent.show();
    CreateView(802, 511);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    m_view.OnZoomX();
    for (int i = 0; i < 3; ++i) m_view.OnZoomIn();
    // Three steps from 60; Y has moved too, from 15 to 30, so the reset below has both axes to
    // restore.
    ASSERT_EQ(m_view.GetViewportExt().cx, 75);

    QTest::keyPress(m_parent.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    // Makes sure the held key is visible to a modifier query; otherwise a failure below could come
    // from the key press rather than the zoom.
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    m_view.OnZoomIn();
    EXPECT_EQ(m_view.GetViewportExt().cx, 60);
    EXPECT_EQ(m_view.GetViewportExt().cy, 15);
    EXPECT_EQ(m_view.GetCapacity(), 1336);
    m_view.OnZoomIn();  // still held: reset again rather than step
    EXPECT_EQ(m_view.GetViewportExt().cx, 60);
    // An ordinary step would take Y to 10.
    m_view.OnZoomOut();
    EXPECT_EQ(m_view.GetViewportExt().cy, 15);
    // The modifier state belongs to the application, so a key left down would turn the next step
    // into a reset.
    QTest::keyRelease(m_parent.windowHandle(), Qt::Key_Shift, Qt::NoModifier);

    m_view.OnZoomOut();
    // X steps again, which shows that the resets left its toggle on.
    EXPECT_EQ(m_view.GetViewportExt().cx, 55);
}

TEST_F(WaveMenuTest, CommandTableRoutesEveryCommand) {
    CreateView(3, 200);
    EXPECT_TRUE(m_view.OnCommand(ID_MODE_SCROLL));
    EXPECT_TRUE(m_view.IsScrollMode());
    AddSamples({1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(m_view.GetStart(), 2);
    EXPECT_TRUE(m_view.OnCommand(ID_MODE_PAGE));
    EXPECT_FALSE(m_view.IsScrollMode());
    // Unlike a zoom step, the mode change does not repack: the start goes back to 0 and the count
    // stays 2.
    EXPECT_EQ(m_view.GetStart(), 0);
    EXPECT_EQ(m_view.GetCount(), 2);

    EXPECT_TRUE(m_view.OnCommand(ID_ZOOM_X));
    EXPECT_TRUE(m_view.IsZoomX());
    EXPECT_TRUE(m_view.OnCommand(ID_ZOOM_Y));
    EXPECT_FALSE(m_view.IsZoomY());
    EXPECT_TRUE(m_view.OnCommand(ID_ZOOM_IN));
    // X alone steps, as Y was switched off just before; the zoom out then brings it back to 60.
    EXPECT_EQ(m_view.GetViewportExt().cx, 65);
    EXPECT_TRUE(m_view.OnCommand(ID_ZOOM_OUT));
    EXPECT_EQ(m_view.GetViewportExt().cx, 60);

    // The marks are the view's; the analysis window is its owner's to open.
    QSignalSpy marks(&m_view, &CWaveView::OnsetMarksToggled);
    QSignalSpy analysis(&m_view, &CWaveView::AnalysisRequested);
    EXPECT_TRUE(m_view.OnCommand(ID_ONSET_MARKS));
    EXPECT_TRUE(m_view.IsOnsetMarks());
    EXPECT_TRUE(m_view.OnCommand(ID_ONSET_MARKS));
    EXPECT_FALSE(m_view.IsOnsetMarks());
    // One signal for each toggle, carrying the new state. The count is asserted first because both
    // entries are indexed next.
    ASSERT_EQ(marks.count(), 2);
    EXPECT_EQ(marks[0][0].toBool(), true);
    EXPECT_EQ(marks[1][0].toBool(), false);
    EXPECT_TRUE(m_view.OnCommand(ID_ANALYSIS));
    EXPECT_EQ(analysis.count(), 1);

    // The label only shows the zoom.
    EXPECT_FALSE(m_view.OnCommand(ID_ZOOM_LABEL));
    EXPECT_EQ(m_view.GetViewportExt().cx, 60);
    EXPECT_EQ(m_view.GetViewportExt().cy, 15);
}

// The popup is handled inside the mouse release call, so the choice has to come from a timer that
// fires while the menu is open.
TEST_F(WaveMenuTest, ItemChosenFromPopupReachesHandler) {
    m_parent.show();
    CreateView(802, 511);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));

    bool bChosen = false;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pMenu == nullptr) {
            // Gives up after five seconds without a popup.
            if (elapsed.hasExpired(5000))
                poll.stop();
            return;
        }
        for (QAction* pAction : pMenu->actions()) {
            if (pAction->data().toInt() == ID_ZOOM_IN && !pAction->menu()) {
                // Return triggers the active item, so the choice goes through the menu's own key
                // handling instead of calling the handler directly.
                pMenu->setActiveAction(pAction);
                QTest::keyClick(pMenu, Qt::Key_Return);
                bChosen = true;
            }
        }
        // If the item was not found, the popup is closed so that the mouse release can return and
        // the test can fail.
        if (!bChosen || elapsed.hasExpired(5000))
            pMenu->close();
        poll.stop();
    });
    // Has to run before the release, since nothing processes events between that call and the
    // check of bChosen.
    poll.start(10);
    QTest::mouseRelease(&m_view, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_TRUE(bChosen) << "no popup opened";
    EXPECT_EQ(m_view.GetViewportExt().cy, 20);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace

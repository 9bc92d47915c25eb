// The waveform view's context menu and its zoom and display-mode commands.
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <cstdlib>

#include "CWaveView.h"
#include "ResourceText.h"
#include "WaveMenu.h"
#include "resource.h"

namespace {

// Builds the waveform view's popup menu from a template and carries out its zoom and mode
// commands. A right-button release builds a fresh menu, so its ticks and zoom label reflect the
// current state, and the chosen entry's ID goes to OnCommand. The zoom commands change the
// viewport extents, then refit the store's capacity and repaint, while the mode commands switch
// the store and repaint.
constexpr int ZOOM_STEP = 5;
constexpr int ZOOM_MIN = 10;

// Recurses into each popup. An item's command ID travels as its action's data, which FindCommand
// and OnRButtonUp read back.
void AppendEntries(QMenu* pMenu, const MenuEntry* pEntries, int nEntries) {
    for (int i = 0; i < nEntries; ++i) {
        const MenuEntry& entry = pEntries[i];
        switch (entry.kind) {
            case MenuEntryKind::Separator:
                pMenu->addSeparator();
                break;
            case MenuEntryKind::Popup:
                AppendEntries(pMenu->addMenu(ResourceText(entry.text)), entry.pEntries,
                              entry.nEntries);
                break;
            case MenuEntryKind::Item:
                pMenu->addAction(ResourceText(entry.text))->setData(entry.nID);
                break;
        }
    }
}

// Depth-first search that returns the first match. An action that opens a submenu is searched
// through, never matched itself.
QAction* FindCommand(QMenu* pMenu, int nID) {
    for (QAction* pAction : pMenu->actions()) {
        if (QMenu* pSub = pAction->menu()) {
            if (QAction* pFound = FindCommand(pSub, nID))
                return pFound;
        } else if (!pAction->isSeparator() && pAction->data().toInt() == nID) {
            return pAction;
        }
    }
    return nullptr;
}

void CheckMenuItem(QMenu* pMenu, int nID, bool bCheck) {
    if (QAction* pAction = FindCommand(pMenu, nID)) {
        // Qt ignores setChecked on an action that is not checkable, so this has to come first.
        pAction->setCheckable(true);
        pAction->setChecked(bCheck);
    }
}

bool ShiftDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

}  // namespace

// Returns null unless the template's first entry is a popup; OnRButtonUp then shows nothing.
std::unique_ptr<QMenu> CWaveView::BuildContextMenu() {
    const MenuTemplate* pTemplate = LoadMenuTemplate(IDR_WAVE_MENU);
    if (pTemplate == nullptr || pTemplate->nEntries < 1 ||
        pTemplate->pEntries[0].kind != MenuEntryKind::Popup)
        return nullptr;

    // Only the contents of the first popup are shown; its own title never is.
    const MenuEntry& popup = pTemplate->pEntries[0];
    auto pMenu = std::make_unique<QMenu>(this);
    AppendEntries(pMenu.get(), popup.pEntries, popup.nEntries);

    CheckMenuItem(pMenu.get(), ID_ZOOM_X, m_bZoomX);
    CheckMenuItem(pMenu.get(), ID_ZOOM_Y, m_bZoomY);
    if (IsScrollMode())
        CheckMenuItem(pMenu.get(), ID_MODE_SCROLL, true);
    else
        CheckMenuItem(pMenu.get(), ID_MODE_PAGE, true);
    CheckMenuItem(pMenu.get(), ID_ONSET_MARKS, m_bOnsetMarks);

    // With extents of 150 and 100 the label reads "[X=150%; Y=100%]".
    if (QAction* pLabel = FindCommand(pMenu.get(), ID_ZOOM_LABEL))
        pLabel->setText(
            QString::asprintf("[X=%d%%; Y=%d%%]", m_sizeViewportExt.cx, m_sizeViewportExt.cy));
    return pMenu;
}

void CWaveView::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::RightButton)
        OnRButtonUp();
    QWidget::mouseReleaseEvent(pEvent);
}

void CWaveView::OnRButtonUp() {
    std::unique_ptr<QMenu> pMenu = BuildContextMenu();
    if (!pMenu)
        return;
    // Returns when the menu closes, like any popup's own modal loop.
    QAction* pChosen = pMenu->exec(QCursor::pos());
    // Null when the menu was dismissed without a choice. The menu owns the action, so pMenu must
    // still be alive here.
    if (pChosen != nullptr)
        OnCommand(pChosen->data().toInt());
}

void CWaveView::OnZoomIn() {
    // The limit is twice the window extent, made positive because the y extent may be negative:
    // -100 gives 200.
    const int nLimX = std::abs(2 * m_sizeWindowExt.cx);
    const int nLimY = std::abs(2 * m_sizeWindowExt.cy);
    if (ShiftDown()) {
        ResetZoom();
    } else if (m_sizeViewportExt.cx == nLimX && m_sizeViewportExt.cy == nLimY) {
        // Both axes at their limit wrap round to the default, whichever axes are enabled.
        ResetZoom();
    } else {
        if (m_bZoomX && m_sizeViewportExt.cx < nLimX)
            m_sizeViewportExt.cx += ZOOM_STEP;
        if (m_bZoomY && m_sizeViewportExt.cy < nLimY)
            m_sizeViewportExt.cy += ZOOM_STEP;
    }
    // The number of samples that fit depends on the x extent, so the store is refitted after a
    // reset as well as after a step.
    RecalcCapacity();
    InvalidateAll();
}

void CWaveView::OnZoomOut() {
    if (ShiftDown()) {
        ResetZoom();
    } else if (m_sizeViewportExt.cx == ZOOM_MIN && m_sizeViewportExt.cy == ZOOM_MIN) {
        ResetZoom();
    } else {
        // An axis already at the minimum stays there while the other goes on shrinking: 15 becomes
        // 10, then stops.
        if (m_bZoomX && m_sizeViewportExt.cx > ZOOM_MIN)
            m_sizeViewportExt.cx -= ZOOM_STEP;
        if (m_bZoomY && m_sizeViewportExt.cy > ZOOM_MIN)
            m_sizeViewportExt.cy -= ZOOM_STEP;
    }
    RecalcCapacity();
    InvalidateAll();
}

// Restores both axes, even one whose zoom is switched off. Capacity is left to the caller, and
// both zoom commands recalculate it afterwards.
void CWaveView::ResetZoom() {
    m_sizeViewportExt = m_sizeDefViewportExt;
    InvalidateAll();
}

// Only decides whether later zoom steps affect this axis; the current scale stays, so nothing is
// repainted.
void CWaveView::OnZoomX() {
    m_bZoomX = !m_bZoomX;
}

void CWaveView::OnZoomY() {
    m_bZoomY = !m_bZoomY;
}

void CWaveView::OnModePage() {
    // This moves the start index to 0, so a wrapped ring then shows only the samples below the
    // write index.
    m_store.SetPageMode();
    InvalidateAll();
}

void CWaveView::OnModeScroll() {
    m_store.SetScrollMode();
    InvalidateAll();
}

#include "DialogBuilder.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "DlgComboBox.h"
#include "Fonts.h"
#include "ResourceText.h"

namespace {

constexpr const char* CTRL_ID_PROPERTY = "ctrlId";
constexpr int ICON_PX = 32;

// A push button that is not the default must not take Enter when something else has the focus
// (autoDefault off), yet Enter on the focused button presses it, as the dialogs we mimic do.
class CDlgPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override {
        const bool bEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
        if (bEnter) {
            // A held key must not fire the command again and again.
            if (!pEvent->isAutoRepeat())
                click();
            pEvent->accept();
            return;
        }
        QPushButton::keyPressEvent(pEvent);
    }
};

// The layouts are drawn for a group box whose etched frame runs through the middle of its
// title; Qt's styles put the frame below the title instead, onto the controls inside it.
class CDlgGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        static constexpr int TITLE_INDENT_PX = 8;
        static constexpr int TITLE_PAD_PX = 1;
        QPainter dc(this);
        const QFontMetrics fm(font());
        const QRect rcFrame = rect().adjusted(0, fm.height() / 2, 0, 0);
        dc.setPen(palette().color(QPalette::Dark));
        dc.drawRect(rcFrame.adjusted(0, 0, -2, -2));
        dc.setPen(palette().color(QPalette::Light));
        dc.drawRect(rcFrame.adjusted(1, 1, -1, -1));
        if (title().isEmpty())
            return;
        const QRect rcTitle(TITLE_INDENT_PX, 0, fm.horizontalAdvance(title()) + 2 * TITLE_PAD_PX,
                            fm.height());
        dc.fillRect(rcTitle, palette().color(backgroundRole()));
        dc.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                  QPalette::WindowText));
        dc.drawText(rcTitle, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

// Template texts are looked up in the program's language as the widgets are made.
QString FromUtf8(const char* text) {
    return ResourceText(text);
}

// Without SS_NOPREFIX an ampersand marks an access key and "&&" stands for one ampersand; Qt
// labels without a buddy show ampersands as they are, so the marks are taken out here.
QString StripPrefixMarks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

QPushButton* MakePushButton(const DlgItemTemplate& item, QWidget* pParent) {
    auto* pButton = new CDlgPushButton(FromUtf8(item.text), pParent);
    pButton->setAutoDefault(false);
    pButton->setDefault(item.kind == DlgItemKind::DefPushButton);
    return pButton;
}

QComboBox* MakeDropDownCombo(QWidget* pParent) {
    auto* pCombo = new CDlgComboBox(pParent);
    pCombo->setEditable(true);
    // Typed text is never added to the list, and nothing is completed behind the user's back.
    pCombo->setInsertPolicy(QComboBox::NoInsert);
    pCombo->setCompleter(nullptr);
    return pCombo;
}

QFrame* MakeBlackFrame(QWidget* pParent) {
    auto* pFrame = new QFrame(pParent);
    pFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    pFrame->setLineWidth(1);
    QPalette pal = pFrame->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pFrame->setPalette(pal);
    return pFrame;
}

QLabel* MakeText(const DlgItemTemplate& item, QWidget* pParent) {
    QString text = FromUtf8(item.text);
    if (!(item.style & SS_NOPREFIX))
        text = StripPrefixMarks(text);
    auto* pLabel = new QLabel(text, pParent);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return pLabel;
}

QLabel* MakeIcon(const QIcon& icon, QWidget* pParent) {
    auto* pLabel = new QLabel(pParent);
    if (!icon.isNull())
        pLabel->setPixmap(icon.pixmap(ICON_PX, ICON_PX));
    return pLabel;
}

QLineEdit* MakeEdit(const DlgItemTemplate& item, QWidget* pParent) {
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setAlignment((item.style & ES_CENTER) ? Qt::AlignCenter
                                                 : Qt::AlignLeft | Qt::AlignVCenter);
    pEdit->setFrame((item.style & WS_BORDER) != 0);
    return pEdit;
}

QWidget* MakeWidget(const DlgItemTemplate& item, QWidget* pParent, const QIcon& icon) {
    switch (item.kind) {
        case DlgItemKind::GroupBox:
            return new CDlgGroupBox(FromUtf8(item.text), pParent);
        case DlgItemKind::PushButton:
        case DlgItemKind::DefPushButton:
            return MakePushButton(item, pParent);
        case DlgItemKind::DropDownCombo:
            return MakeDropDownCombo(pParent);
        case DlgItemKind::BlackFrame:
            return MakeBlackFrame(pParent);
        case DlgItemKind::Text:
            return MakeText(item, pParent);
        case DlgItemKind::Icon:
            return MakeIcon(icon, pParent);
        case DlgItemKind::Edit:
            return MakeEdit(item, pParent);
        case DlgItemKind::Custom:
            break;
    }
    return nullptr;
}

Qt::FocusPolicy FocusPolicyFor(const DlgItemTemplate& item) {
    switch (item.kind) {
        case DlgItemKind::PushButton:
        case DlgItemKind::DefPushButton:
        case DlgItemKind::DropDownCombo:
        case DlgItemKind::Edit:
            // Only tab stops are reached by Tab; any of these still takes the focus when clicked.
            return (item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
        default:
            return Qt::NoFocus;
    }
}

// The template height of a drop-down combo box includes its list. The closed box takes its
// natural height; the list gets as many rows as fit in the rest.
void PlaceDropDownCombo(QComboBox* pCombo, const QRect& rcTemplate) {
    const int nClosed = pCombo->sizeHint().height();
    pCombo->setGeometry(rcTemplate.x(), rcTemplate.y(), rcTemplate.width(), nClosed);
    pCombo->setProperty("dropDownHeight", rcTemplate.height());
    const int nRow = QFontMetrics(pCombo->font()).height();
    pCombo->setMaxVisibleItems(qMax(1, (rcTemplate.height() - nClosed) / qMax(1, nRow)));
}

void PlaceWidget(QWidget* w, const DlgItemTemplate& item) {
    const QRect rc = MapDialogRect(item.x, item.y, item.cx, item.cy);
    if (auto* pCombo = qobject_cast<QComboBox*>(w))
        PlaceDropDownCombo(pCombo, rc);
    else if (item.kind == DlgItemKind::Icon)
        w->setGeometry(rc.x(), rc.y(), ICON_PX, ICON_PX);  // an icon control takes the icon's size
    else
        w->setGeometry(rc);
}

void ApplyInitData(QDialog* pDlg, const DlgInitEntry* init, int nInit) {
    if (!init)
        return;
    for (int i = 0; i < nInit; ++i) {
        if (init[i].message != DLGINIT_ADDSTRING || !init[i].data)
            continue;
        if (auto* pCombo = qobject_cast<QComboBox*>(GetDlgItem(pDlg, init[i].nID))) {
            // Adding a string selects nothing: the list starts with no current item.
            const int nSel = pCombo->currentIndex();
            pCombo->addItem(QString::fromUtf8(init[i].data));
            if (nSel < 0)
                pCombo->setCurrentIndex(-1);
        }
    }
}

}  // namespace

QRect MapDialogRect(int x, int y, int cx, int cy) {
    return QRect(x * 6 / 4, y * 12 / 8, cx * 6 / 4, cy * 12 / 8);
}

void BuildDialog(QDialog* pDlg, const DlgTemplate& tmpl, const DlgInitEntry* init, int nInit,
                 const QIcon& icon) {
    if (!pDlg)
        return;
    pDlg->setWindowTitle(FromUtf8(tmpl.caption));
    // The base units of MapDialogRect belong to this font, so every template uses it.
    pDlg->setFont(DialogFont());
    // A fixed frame with a caption, a system menu and a close box: no minimise or maximise.
    pDlg->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    pDlg->setFixedSize(MapDialogRect(0, 0, tmpl.cx, tmpl.cy).size());
    pDlg->setProperty("exStyle", static_cast<uint>(tmpl.exStyle));
    if (!icon.isNull())
        pDlg->setWindowIcon(icon);

    // Creation order is Qt's tab order, so the template order carries over as it stands.
    for (int i = 0; i < tmpl.itemCount && tmpl.items; ++i) {
        const DlgItemTemplate& item = tmpl.items[i];
        QWidget* w = MakeWidget(item, pDlg, icon);
        if (!w)
            continue;
        SetDlgCtrlID(w, item.nID);
        w->setObjectName(item.symbol ? QString::fromUtf8(item.symbol) : QString::number(item.nID));
        w->setFocusPolicy(FocusPolicyFor(item));
        PlaceWidget(w, item);
        w->setEnabled(!(item.style & WS_DISABLED));
        // Hidden explicitly, a control stays hidden when the dialog is shown.
        if (!(item.style & WS_VISIBLE))
            w->hide();
        else if (pDlg->isVisible())
            w->show();
    }
    ApplyInitData(pDlg, init, nInit);
}

QWidget* GetDlgItem(const QWidget* pDlg, int nID) {
    if (!pDlg)
        return nullptr;
    for (QObject* pChild : pDlg->children()) {
        auto* w = qobject_cast<QWidget*>(pChild);
        if (w && GetDlgCtrlID(w) == nID && w->property(CTRL_ID_PROPERTY).isValid())
            return w;
    }
    return nullptr;
}

int GetDlgCtrlID(const QWidget* w) {
    return w ? w->property(CTRL_ID_PROPERTY).toInt() : 0;
}

void SetDlgCtrlID(QWidget* w, int nID) {
    if (w)
        w->setProperty(CTRL_ID_PROPERTY, nID);
}

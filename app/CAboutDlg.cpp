#include "CAboutDlg.h"

#include <QPushButton>

#include "DialogBuilder.h"
#include "DialogTemplates.h"
#include "Icons.h"
#include "resource.h"

CAboutDlg::CAboutDlg(QWidget* owner) : QDialog(owner) {
    BuildDialog(this, GetAboutTemplate(), nullptr, 0, LoadMainIcon());
    // Escape and the close box reject the dialog by QDialog's own handling.
    if (auto* pOk = qobject_cast<QPushButton*>(GetDlgItem(this, IDOK)))
        connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
}

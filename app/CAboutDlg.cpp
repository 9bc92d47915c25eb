#include "CAboutDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "DialogBuilder.h"
#include "DialogTemplates.h"
#include "Icons.h"
#include "KorvellVersion.h"
#include "resource.h"

CAboutDlg::CAboutDlg(QWidget* owner) : QDialog(owner) {
    BuildDialog(this, GetAboutTemplate(), nullptr, 0, LoadMainIcon());
    // The template's version text is made from the project's version; it is translated as a
    // pattern, so a new version needs no new translation.
    const QString strVersionText = QStringLiteral("Korvell " KORVELL_VERSION_SHORT " 版");
    for (QLabel* pLabel : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (pLabel->text() == strVersionText)
            pLabel->setText(QCoreApplication::translate("CAboutDlg", "Korvell %1 版")
                                .arg(QStringLiteral(KORVELL_VERSION_SHORT)));
    }
    // Escape and the close box reject the dialog by QDialog's own handling.
    if (auto* pOk = qobject_cast<QPushButton*>(GetDlgItem(this, IDOK)))
        connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
}

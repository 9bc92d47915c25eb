// The About box: the program's name and version, modal over the main window.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* owner = nullptr);

    // Runs the box modally; returns QDialog::Accepted (its button) or Rejected (Escape, close box).
    int DoModal() { return exec(); }
};

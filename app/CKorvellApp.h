// The application object: runs the main window as the program's one modal dialog.
#pragma once

#include "CommandLine.h"

class CKorvellDlg;

class CKorvellApp {
public:
    CKorvellApp() = default;

    // Runs the main window modally and returns false: the program ends when the window does.
    bool InitInstance();

    CKorvellDlg* m_pMainWnd = nullptr;
    CommandLine m_commandLine;  // what the command line asked for; set before InitInstance
};

// The one application object.
extern CKorvellApp theApp;

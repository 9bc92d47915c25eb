// The application object: runs the main window as the program's one modal dialog.
#pragma once

#include "RecordOptions.h"

class CKorvellDlg;

class CKorvellApp {
public:
    CKorvellApp() = default;

    // Runs the main window modally and returns false: the program ends when the window does.
    bool InitInstance();

    CKorvellDlg* m_pMainWnd = nullptr;
    RecordOption m_record;  // --record [DIR]: recording on from the start
};

// The one application object.
extern CKorvellApp theApp;

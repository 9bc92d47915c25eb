// Resource, control, command and timer identifiers.
#pragma once

// Dialog templates, strings, icon, menu
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_MAIN = 102;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_WAVE_MENU = 130;

// Standard dialog commands
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int ID_HELP = 57670;

// Controls of the main window
constexpr int IDC_WAVE_VIEW = 100;  // the waveform view, created at set-up
constexpr int IDC_WAVE_GROUP = 1000;
constexpr int IDC_OPEN_PORT = 1001;
constexpr int IDC_START = 1002;
constexpr int IDC_STOP = 1003;
constexpr int IDC_PORT_LIST = 1004;
constexpr int IDC_WAVE_FRAME = 1005;
constexpr int IDC_COMM = 1006;
constexpr int IDC_EXIT = 1007;
constexpr int IDC_PRESSURE = 1012;
constexpr int IDC_PRESSURE_AREA = 1018;
constexpr int IDC_COEFF = 1022;
constexpr int IDC_CALIBRATE = 1032;
constexpr int IDC_ZERO = 1033;
constexpr int IDC_STATUS = 1040;  // the status line, a static of Korvell's own placing
constexpr int IDC_STATIC = -1;

// Waveform context menu commands
constexpr int ID_ZOOM_IN = 32771;
constexpr int ID_ZOOM_OUT = 32772;
constexpr int ID_ZOOM_X = 32773;
constexpr int ID_ZOOM_Y = 32774;
constexpr int ID_ZOOM_LABEL = 32775;
constexpr int ID_MODE_PAGE = 32776;
constexpr int ID_MODE_SCROLL = 32778;
constexpr int ID_ONSET_MARKS = 32779;
constexpr int ID_ANALYSIS = 32780;

// System-menu (here: main-window context menu) command for the About box
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Timers
constexpr int IDT_TICK = 1;

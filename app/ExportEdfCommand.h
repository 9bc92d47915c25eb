// korvell --export-edf FILE.csv: the EDF+ of a recording, without a display or the toolkit.
#pragma once

// When argv holds --export-edf, writes FILE.edf next to FILE.csv (or FILE.csv.edf), reports on
// standard error and returns true with the exit status in nStatus: 0 written, 1 the file cannot
// be used or written, 2 no file named. Otherwise returns false and does nothing.
bool RunExportEdf(int argc, char** argv, int& nStatus);

// Sanitizer builds only: leaks inside system libraries the toolkit loads for a real display
// (the D-Bus client, fontconfig's caches). They are not ours to mend, and they show only
// because the program now leaves normally when it is asked to end.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}

// A run with nothing to report leaves no report: the list of suppressions used is no finding.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

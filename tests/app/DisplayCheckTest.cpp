// Whether start-up finds a display before the toolkit tries: one table over the environment
// and the -platform option.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "DisplayCheck.h"

namespace {

// One start-up situation: three environment variables, the arguments after the program name, and
// the expected answer.
struct DisplayCase {
    const char* name;
    const char* display;  // null: unset
    const char* wayland;
    const char* platform;
    std::vector<const char*> args;
    bool bHasDisplay;
};

// Null and "" are different inputs: null removes the variable, while "" sets it to an empty value,
// which one row needs. The change applies to the whole process and is not undone afterwards.
void Put(const char* name, const char* value) {
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

}  // namespace

TEST(DisplayCheck, FindsADisplayOnlyWhereThePlatformHasOne) {
    const DisplayCase rows[] = {
        {"nothing at all", nullptr, nullptr, nullptr, {}, false},
        {"an empty DISPLAY is none", "", nullptr, nullptr, {}, false},
        {"X11 display", ":0", nullptr, nullptr, {}, true},
        {"Wayland display", nullptr, "wayland-0", nullptr, {}, true},
        {"xcb asked for, only Wayland there", nullptr, "wayland-0", "xcb", {}, false},
        {"xcb with options", ":1", nullptr, "xcb:nograb", {}, true},
        {"wayland asked for, only X11 there", ":0", nullptr, "wayland", {}, false},
        {"a list of platforms", ":0", nullptr, "wayland;xcb", {}, true},
        {"offscreen needs no display", nullptr, nullptr, "offscreen", {}, true},
        {"-platform on the command line wins",
         nullptr,
         nullptr,
         "xcb",
         {"-platform", "offscreen"},
         true},
        {"-platform xcb without DISPLAY",
         nullptr,
         nullptr,
         "offscreen",
         {"-platform", "xcb"},
         false},
    };
    for (const DisplayCase& row : rows) {
        SCOPED_TRACE(row.name);
        // All three variables are written for each row, so neither the real environment nor an
        // earlier row can influence the result.
        Put("DISPLAY", row.display);
        Put("WAYLAND_DISPLAY", row.wayland);
        Put("QT_QPA_PLATFORM", row.platform);
        // The const_cast only fits the strings to argv's type; they are literals, so HasDisplay
        // must not write to them.
        std::vector<char*> argv = {const_cast<char*>("korvell")};
        for (const char* arg : row.args) argv.push_back(const_cast<char*>(arg));
        // Ends the array with null as main's argv does. The count passed below leaves it out: with
        // {"-platform", "offscreen"} the vector holds four pointers and argc is 3.
        argv.push_back(nullptr);
        EXPECT_EQ(HasDisplay(static_cast<int>(argv.size()) - 1, argv.data()), row.bHasDisplay);
    }
}

// The program is given by its full path, but the suggested command must use the bare name:
// "/opt/bin/korvell" becomes "korvell".
TEST(DisplayCheck, MessageNamesTheProgramAndBothRemedies) {
    const std::string text = NoDisplayMessage("/opt/bin/korvell");
    EXPECT_NE(text.find("DISPLAY"), std::string::npos);
    EXPECT_NE(text.find("xvfb-run korvell"), std::string::npos);
    EXPECT_EQ(text.find("/opt/bin"), std::string::npos);
    // A trailing line break would fail this too, so ending the line is left to whoever prints the
    // message.
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
}

// Every label the shelf's views size to their text, drawn on the real desktop in a fresh process at one
// and at two pixels a point, is drawn whole: the probe (probes/TextFitProbe.cpp) shows the views the way
// the shelf shows them and reads each label's ink back from the screen.

#include "DesktopFixture.h"
#include "ProcessSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

class TextFitDesktopTest : public test::DesktopTest { };

TEST_F(TextFitDesktopTest, EveryLabelSizedToItsTextIsDrawnWholeInTheWindow)
{
    for (const char* scale : { "1", "2" }) {
        SCOPED_TRACE(std::string("GDK_SCALE=") + scale);
        std::map<std::string, std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable(*entry);
            const auto equals = variable.find('=');
            if (equals != std::string::npos)
                environment[variable.substr(0, equals)] = variable.substr(equals + 1);
        }
        environment["GDK_SCALE"] = scale;
        const std::string pictures = std::string(VIDAR_TEST_OUTPUT) + "/text-fit-" + scale;
        std::filesystem::create_directories(pictures);
        // Its lines, one a label, say which label is not whole; the pictures of each round stay beside
        // the test output.
        const auto status
            = test::runProcess(*queue, { SHELF_TEXT_FIT_PROBE, pictures }, environment, 4 * test::kPatience);
        EXPECT_EQ(status, std::optional<int>(0)) << "the probe's lines above name the labels";
    }
}

} // namespace

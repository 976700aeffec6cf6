// Writing the LV2 description at build time: a file that cannot be written completely must
// fail the build, also when the failure only shows as the stream is closed (the text fits
// in the stream's buffer, and a full disk refuses it at the final flush).

#include "lv2/Lv2Description.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

TEST (Lv2DescriptionWriting, AFullDiskFailsTheWrite)
{
    // /dev/full takes the open and every buffered write, and refuses the flush.
    if (::access ("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/full";

    EXPECT_FALSE (lv2description::writeText ("/dev/full", std::string (100, 'x')));
    EXPECT_FALSE (lv2description::writeText ("/dev/full", std::string (100000, 'x')));
}

TEST (Lv2DescriptionWriting, WritesTheWholeText)
{
    const auto path = ::testing::TempDir() + "vantorel-description.ttl";
    const std::string text = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n";

    ASSERT_TRUE (lv2description::writeText (path, std::string (50000, 'y')));
    ASSERT_TRUE (lv2description::writeText (path, text));

    std::ifstream in (path, std::ios::binary);
    EXPECT_EQ (std::string (std::istreambuf_iterator<char> (in), {}), text);
    std::remove (path.c_str());
}

TEST (Lv2DescriptionWriting, MissingFolderFails)
{
    std::string error;
    EXPECT_FALSE (lv2description::adjustBundle ("/nonexistent/Vantorel.lv2", error));
    EXPECT_NE (error.find ("cannot read"), std::string::npos) << error;
}

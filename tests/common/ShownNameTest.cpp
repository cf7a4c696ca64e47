// Names as messages show them: every byte that is not part of a UTF-8 character, and every
// control character, as \xHH; everything else as it is.
#include <gtest/gtest.h>

#include <string>

#include "common/ShownName.h"

namespace {

struct TShownCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

void PrintTo(const TShownCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownNameTest : public ::testing::TestWithParam<TShownCase> {};

TEST_P(ShownNameTest, EscapesWhatCannotBeShown) {
    EXPECT_EQ(ShownName(GetParam().bytes), GetParam().shown);
    // Shown once is shown for good: a message of shown names is left as it is.
    EXPECT_EQ(ShownText(GetParam().shown), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownNameTest,
    ::testing::Values(TShownCase{"Ascii", "/frames/walk 1.bmp", "/frames/walk 1.bmp"},
                      TShownCase{"Utf8", "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\x9e.bmp",
                                 "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\x9e.bmp"},
                      TShownCase{"Latin1", "bad\xff\xfe.bmp", "bad\\xFF\\xFE.bmp"},
                      TShownCase{"LoneContinuation", "\x80x", "\\x80x"},
                      TShownCase{"CutAtTheEnd", "a\xe2\x9c", "a\\xE2\\x9C"},
                      TShownCase{"CutByAnotherCharacter", "\xc3(", "\\xC3("},
                      TShownCase{"Overlong", "\xc0\xaf", "\\xC0\\xAF"},
                      TShownCase{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                      TShownCase{"PastTheLastCode", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                      TShownCase{"Controls", std::string("a\nb\tc\x1b[2J\x7f\0", 11),
                                 "a\\x0Ab\\x09c\\x1B[2J\\x7F\\x00"},
                      TShownCase{"C1Control",
                                 "a\xc2\x9b"
                                 "2J",
                                 "a\\xC2\\x9B2J"},
                      TShownCase{"FirstPrintableAfterC1", "\xc2\xa0", "\xc2\xa0"},
                      TShownCase{"BackslashStays", "a\\xFF", "a\\xFF"},
                      TShownCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShownText, KeepsLineFeedsAndTabsOfAWholeMessage) {
    EXPECT_EQ(ShownText("Cannot open file a\xff.bmp\n\tsecond line\r\n"),
              "Cannot open file a\\xFF.bmp\n\tsecond line\\x0D\n");
}

} // namespace

#include <gtest/gtest.h>

#include <string>

#include "compress/MovieFormats.h"

namespace {

struct TPathCase {
    const char* path;
    const char* kind;
};

class KindByPath : public ::testing::TestWithParam<TPathCase> {};

TEST_P(KindByPath, TheExtensionPicksTheKindAndAnyOtherNameIsAnAvi) {
    EXPECT_EQ(MovieFormatForPath(GetParam().path).Name, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Paths, KindByPath,
                         ::testing::Values(TPathCase{"/tmp/Temp.AVI", "avi"},
                                           TPathCase{"walk.avi", "avi"},
                                           TPathCase{"no-extension", "avi"},
                                           TPathCase{"/a.mp4/movie", "avi"},
                                           TPathCase{"trailing.", "avi"},
                                           TPathCase{"odd.unknown", "avi"},
                                           TPathCase{"walk.APNG", "apng"},
                                           // Only when asked for (--format apng).
                                           TPathCase{"walk.png", "avi"}));

TEST(MovieFormats, NamesAreFoundIgnoringCaseAndUnknownNamesAreNot) {
    ASSERT_NE(FindMovieFormat("AVI"), nullptr);
    EXPECT_EQ(FindMovieFormat("AVI")->Name, "avi");
    EXPECT_EQ(FindMovieFormat("nonesuch"), nullptr);
    EXPECT_EQ(FindMovieFormat(""), nullptr);
}

TEST(MovieFormats, EveryKindHasAWriterAndItsNameIsFoundAgain) {
    for (const TMovieFormat& f : MovieFormats()) {
        EXPECT_NE(f.Make, nullptr) << f.Name;
        EXPECT_EQ(FindMovieFormat(f.Name), &f);
        ASSERT_FALSE(f.Extensions.empty()) << f.Name;
        EXPECT_EQ(&MovieFormatForPath("x." + f.Extensions.front()), &f) << f.Name;
    }
}

} // namespace

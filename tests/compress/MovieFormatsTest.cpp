/*
 * Checks that the table of movie kinds agrees with itself and with the compressors offered for
 * each kind. Lookups by path and by name are compared with the table's entries by address, so they
 * have to return the entries themselves, not copies. The last test goes through
 * AcceptingCompressors, which gets a frame size and a container name, and holds its answer against
 * the kind's own codec list.
 */
#include <gtest/gtest.h>

#include <string>

#include "compress/Compressors.h"
#include "compress/MovieFormats.h"
#include "compress/SaveOptions.h"

namespace {

struct TPathCase {
    const char* path;
    const char* kind;
};

class KindByPath : public ::testing::TestWithParam<TPathCase> {};

TEST_P(KindByPath, TheExtensionPicksTheKindAndAnyOtherNameIsAnAvi) {
    EXPECT_EQ(MovieFormatForPath(GetParam().path).Name, GetParam().kind);
}

// A dot in a directory name does not count: "/a.mp4/movie" has no extension and falls back to
// "avi", as does "trailing.", where nothing follows the dot.
INSTANTIATE_TEST_SUITE_P(
    Paths, KindByPath,
    ::testing::Values(TPathCase{"/tmp/Temp.AVI", "avi"}, TPathCase{"walk.avi", "avi"},
                      TPathCase{"no-extension", "avi"}, TPathCase{"/a.mp4/movie", "avi"},
                      TPathCase{"trailing.", "avi"}, TPathCase{"odd.unknown", "avi"},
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
        // An assertion, because front() on an empty list in the next check would be undefined.
        ASSERT_FALSE(f.Extensions.empty()) << f.Name;
        EXPECT_EQ(&MovieFormatForPath("x." + f.Extensions.front()), &f) << f.Name;
    }
}

// What the compression dialog lists for a kind is what the kind takes, its default first.
TEST(MovieFormats, TheDialogListsOnlyTheCompressorsTheKindTakes) {
    for (const TMovieFormat& f : MovieFormats()) {
        if (f.Muxer.empty()) {
            continue; // AVI: every compressor an AVI holds
        }
        TSaveOptionsRequest request;
        request.Width = 64;
        request.Height = 48;
        request.Container = f.Name;
        const std::vector<const TCompressor*> listed = AcceptingCompressors(request);
        ASSERT_FALSE(listed.empty()) << f.Name;
        // The order matters here: the first compressor listed must carry the first code in the
        // kind's Codecs.
        EXPECT_EQ(listed.front()->Code(), f.Codecs.front()) << f.Name;
        for (const TCompressor* c : listed) {
            EXPECT_TRUE(MovieTakes(f, *c)) << f.Name << " " << c->Code();
        }
    }
    // An odd frame size, where the loop above used an even one; APNG must still be the single
    // choice.
    TSaveOptionsRequest apng;
    apng.Width = 63;
    apng.Height = 47;
    apng.Container = "apng";
    const std::vector<const TCompressor*> listed = AcceptingCompressors(apng);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->Code(), "APNG");
    EXPECT_TRUE(listed[0]->Lossless);
}

} // namespace

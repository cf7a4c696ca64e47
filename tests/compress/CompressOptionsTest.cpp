/*
 * Checks the save-options call, which fills a compression options block through a dialog supplied
 * as a callable, and the model that holds a dialog's choices. The SaveOptions fixture opens a file
 * and stream, then Ask hands the stream and one block to AVISaveOptions, so a test sees both what
 * the dialog receives and what comes back. The model tests feed in a block and a compressor list,
 * change the choices and let Store write them to a block. Pointers in those lists refer to
 * registry entries, which have to outlive them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compress/AviCompress.h"
#include "compress/CompressOptions.h"
#include "compress/Compressors.h"
#include "compress/SaveOptions.h"
#include "support/Fixtures.h"

#include "builder/BuildHost.h"

namespace {

constexpr FOURCC MSVC = mmioFOURCC('M', 'S', 'V', 'C');
constexpr FOURCC MJPG = mmioFOURCC('M', 'J', 'P', 'G');

// A file and its stream announcing width x height frames.
class SaveOptions : public ::testing::Test {
protected:
    void SetUp() override { AVIFileInit(); }
    // Releases run from the inside out: the stream, then its file, then the library. Both pointers
    // can still be null, as in a test that does not call Open.
    void TearDown() override {
        if (stream) {
            AVIStreamRelease(stream);
        }
        if (file) {
            AVIFileRelease(file);
        }
        AVIFileExit();
    }
    // Creates the stream at 8 frames a second (dwRate over dwScale). A failed ASSERT returns from
    // this helper alone, so the failure is recorded but the calling test runs on.
    void Open(int width, int height) {
        ASSERT_EQ(AVIFileOpen(&file, dir.File("o.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
                  AVIERR_OK);
        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = 8;
        info.rcFrame = {0, 0, width, height};
        ASSERT_EQ(AVIFileCreateStream(file, &stream, &info), AVIERR_OK);
    }
    int Ask(AVICOMPRESSOPTIONS& o) {
        // AVISaveOptions takes an array of block pointers that runs beside the array of streams;
        // with a count of 1, the address of the single stream serves as that array.
        LPAVICOMPRESSOPTIONS blocks[1] = {&o};
        return AVISaveOptions(dialog, &owner, 0, 1, &stream, blocks);
    }

    TTempDir dir;
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    int owner = 0;
    TSaveOptionsDialog dialog; // none until a test gives one
};

TEST_F(SaveOptions, FailsWithoutADialog) {
    Open(64, 48);
    AVICOMPRESSOPTIONS o = Presets();
    // An empty callable gives 0, the same answer as a cancelled dialog, and the block keeps its
    // handler.
    EXPECT_EQ(Ask(o), 0);
    EXPECT_EQ(o.fccHandler, MSVC);
}

TEST_F(SaveOptions, ConfirmingWritesTheAnswer) {
    Open(64, 48);
    std::vector<TSaveOptionsRequest> seen;
    dialog = ([&](const TSaveOptionsRequest& r, AVICOMPRESSOPTIONS& o) {
        // The copied requests outlive the call, so the checks below can count them: one stream
        // must bring the dialog up once.
        seen.push_back(r);
        EXPECT_EQ(o.fccHandler, MSVC) << "the dialog opens on the block";
        o.fccHandler = MJPG;
        o.dwQuality = 9000;
        return true;
    });
    AVICOMPRESSOPTIONS o = Presets();
    EXPECT_NE(Ask(o), 0);
    EXPECT_EQ(o.fccHandler, MJPG);
    EXPECT_EQ(o.dwQuality, 9000u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Owner, &owner);
    EXPECT_EQ(seen[0].Width, 64);
    EXPECT_EQ(seen[0].Height, 48);
}

TEST_F(SaveOptions, CancellingKeepsTheBlockAsItWas) {
    Open(64, 48);
    // The edits may reach the block through the reference, so returning false has to leave no
    // trace of them: quality is set to 1 here and must read 6500 afterwards.
    dialog = ([](const TSaveOptionsRequest&, AVICOMPRESSOPTIONS& o) {
        o.fccHandler = MJPG; // changed, then cancelled
        o.dwQuality = 1;
        return false;
    });
    AVICOMPRESSOPTIONS o = Presets();
    EXPECT_EQ(Ask(o), 0);
    EXPECT_EQ(o.fccHandler, MSVC);
    EXPECT_EQ(o.dwQuality, 6500u);
    EXPECT_EQ(o.dwKeyFrameEvery, 7u);
    EXPECT_EQ(o.dwFlags, AVICOMPRESSF_VALID);
}

TEST_F(SaveOptions, FailsOnAStreamThatIsNotThere) {
    bool shown = false;
    dialog = ([&](const TSaveOptionsRequest&, AVICOMPRESSOPTIONS&) {
        shown = true;
        return true;
    });
    AVICOMPRESSOPTIONS o = Presets();
    PAVISTREAM none = nullptr;
    LPAVICOMPRESSOPTIONS blocks[1] = {&o};
    // First a null stream with a count of 1, then a count of 0. Both must give 0 before the dialog
    // is called, which the flag shows.
    EXPECT_EQ(AVISaveOptions(dialog, nullptr, 0, 1, &none, blocks), 0);
    EXPECT_EQ(AVISaveOptions(dialog, nullptr, 0, 0, &none, blocks), 0);
    EXPECT_FALSE(shown);
}

TEST_F(SaveOptions, TheRequestCarriesTheStreamsFrameSize) {
    Open(66, 50);
    TSaveOptionsRequest r;
    // The size comes from the stream's rcFrame of 0, 0, 66, 50. With a null stream there is no
    // size to report and the call returns false.
    ASSERT_TRUE(MakeSaveOptionsRequest(&owner, 3, stream, r));
    EXPECT_EQ(r.Owner, &owner);
    EXPECT_EQ(r.Flags, 3u);
    EXPECT_EQ(r.Width, 66);
    EXPECT_EQ(r.Height, 50);
    EXPECT_FALSE(MakeSaveOptionsRequest(&owner, 0, nullptr, r));
}

TEST(AcceptingCompressors, AreThoseThatTakeTheFrameSizePaddedWhereTheyMust) {
    // 66 x 50 is padded to 68 x 52 for MS Video 1; 32767 x 4 has no multiple of 4 to go to.
    for (const int width : {66, 32767}) {
        // Height 4 already is a multiple of 4, so for the second size the width alone keeps MS
        // Video 1 out.
        const int height = width == 66 ? 50 : 4;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::vector<const TCompressor*> list = AcceptingCompressors(width, height);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front()->Handler, HandlerDIB);
        bool msvc = false;
        for (const TCompressor* c : list) {
            EXPECT_TRUE(c->Avi) << c->Code();
            EXPECT_GT(PaddedSize(*c, width, height).Width, 0) << c->Code();
            msvc = msvc || c->Handler == MSVC;
        }
        EXPECT_EQ(msvc, width == 66);
        // And everything that does take it.
        size_t takers = 0;
        // The loop above shows that what is listed takes the size; equal counts then show that no
        // taker was left out, provided no compressor is listed twice.
        for (const TCompressor& c : Compressors()) {
            takers += c.Avi && PaddedSize(c, width, height).Width > 0 ? 1 : 0;
        }
        EXPECT_EQ(list.size(), takers);
    }
}

TEST(SaveOptionsFree, FreesWhatIsAttachedNotTheBlock) {
    AVICOMPRESSOPTIONS o = Presets();
    // The attached memory comes from std::malloc, so its release has to go through std::free.
    // Pointers and sizes must be cleared too, or the second call below would release the same
    // memory again.
    o.lpFormat = std::malloc(40);
    o.cbFormat = 40;
    o.lpParms = std::malloc(8);
    o.cbParms = 8;
    LPAVICOMPRESSOPTIONS blocks[1] = {&o};
    EXPECT_EQ(AVISaveOptionsFree(1, blocks), 0);
    EXPECT_EQ(o.lpFormat, nullptr);
    EXPECT_EQ(o.cbFormat, 0u);
    EXPECT_EQ(o.lpParms, nullptr);
    EXPECT_EQ(o.cbParms, 0u);
    EXPECT_EQ(o.fccHandler, MSVC) << "the block itself stays";
    EXPECT_EQ(AVISaveOptionsFree(1, blocks), 0) << "twice is harmless";
    EXPECT_EQ(AVISaveOptionsFree(1, nullptr), 0);
}

// The dialog's state without its widgets.
std::vector<const TCompressor*> AllCompressors() {
    std::vector<const TCompressor*> list;
    for (const TCompressor& c : Compressors()) {
        list.push_back(&c);
    }
    return list;
}

// Gives the position in the model's own list, the number Select takes. The -1 for an absent
// handler is also what Selected() reports when nothing is selected.
int IndexOf(const TCompressOptionsModel& m, FOURCC handler) {
    for (size_t i = 0; i < m.Compressors().size(); ++i) {
        if (m.Compressors()[i]->Handler == handler) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(OptionsModel, OpensOnAValidBlocksCompressorAndValues) {
    const TCompressOptionsModel m(AllCompressors(), Presets());
    ASSERT_NE(m.Current(), nullptr);
    EXPECT_EQ(m.Current()->Handler, MSVC);
    EXPECT_EQ(m.Quality, 6500);
    EXPECT_TRUE(m.KeyFrames);
    EXPECT_EQ(m.KeyFrameEvery, 7);
    EXPECT_FALSE(m.UseDataRate);
}

TEST(OptionsModel, OpensOnTheFirstCompressorAndDefaultsWhenTheBlockIsNotValid) {
    AVICOMPRESSOPTIONS o = Presets();
    // Without AVICOMPRESSF_VALID the block's contents count for nothing: its handler and its
    // interval of 7 give way to the first entry and the defaults.
    o.dwFlags = 0;
    const TCompressOptionsModel m(AllCompressors(), o);
    EXPECT_EQ(m.Selected(), 0);
    EXPECT_EQ(m.Current()->Handler, HandlerDIB);
    EXPECT_EQ(m.Quality, TCompressOptionsModel::DefaultQuality);
    EXPECT_EQ(m.KeyFrameEvery, TCompressOptionsModel::DefaultKeyFrameEvery);
}

TEST(OptionsModel, AnUnlistedCompressorOpensOnTheFirst) {
    std::vector<const TCompressor*> list = AllCompressors();
    // The temporary model is there for IndexOf, built on the same list so that the index fits it.
    // MSVC has to be listed, since -1 is no position to erase.
    list.erase(list.begin() + IndexOf(TCompressOptionsModel(list, {}), MSVC));
    const TCompressOptionsModel m(list, Presets());
    EXPECT_EQ(m.Selected(), 0);
    EXPECT_EQ(m.KeyFrameEvery, 7) << "the values still come from the block";
}

TEST(OptionsModel, NothingListedMeansNothingSelected) {
    TCompressOptionsModel m({}, Presets());
    EXPECT_EQ(m.Selected(), -1);
    EXPECT_EQ(m.Current(), nullptr);
    EXPECT_FALSE(m.QualityEnabled());
    // Index 0 does not exist in an empty list, so the selection must stay at -1.
    m.Select(0);
    EXPECT_EQ(m.Selected(), -1);
}

TEST(OptionsModel, GreysTheControlsACompressorLacks) {
    TCompressOptionsModel m(AllCompressors(), Presets());
    for (size_t i = 0; i < m.Compressors().size(); ++i) {
        m.Select(static_cast<int>(i));
        const TCompressor& c = *m.Current();
        EXPECT_EQ(m.QualityEnabled(), c.Quality != TQualityControl::None) << c.Code();
        EXPECT_EQ(m.KeyFramesEnabled(), c.KeyFrames != TKeyFrameControl::None) << c.Code();
        EXPECT_EQ(m.DataRateEnabled(), c.DataRate) << c.Code();
    }
    // The loop compares the model with the registry's own fields; these lines pin the answers for
    // full frames, where all three controls are off.
    m.Select(IndexOf(m, HandlerDIB));
    EXPECT_FALSE(m.QualityEnabled());
    EXPECT_FALSE(m.KeyFramesEnabled());
    EXPECT_FALSE(m.DataRateEnabled());
}

// One combination of the two boxes and what Store must write for it. The flags leave out the valid
// and interleave bits, which the test adds itself.
struct TStoreCase {
    bool keyFrames;
    bool dataRate;
    uint32_t keyEvery; // expected
    uint32_t bytes;    // expected
    uint32_t flags;    // expected
};

class OptionsStore : public ::testing::TestWithParam<TStoreCase> {};

TEST_P(OptionsStore, WritesTheChoiceWithItsFlags) {
    const TStoreCase& t = GetParam();
    AVICOMPRESSOPTIONS o = Presets();
    // Interleaving is not touched through the model here, so its flag and its value must come
    // through Store unchanged.
    o.dwFlags |= AVICOMPRESSF_INTERLEAVE;
    o.dwInterleaveEvery = 3;
    TCompressOptionsModel m(AllCompressors(), o);
    const int mjpg = IndexOf(m, MJPG);
    if (mjpg < 0) {
        GTEST_SKIP() << "no Motion JPEG encoder";
    }
    m.Select(mjpg);
    m.Quality = 8000;
    m.KeyFrames = t.keyFrames;
    // The interval and the rate are filled in even when their boxes are off, to show that an
    // unticked box stores 0 whatever number stands beside it.
    m.KeyFrameEvery = 12;
    m.UseDataRate = t.dataRate;
    m.DataRate = 150;
    m.Store(o);
    EXPECT_EQ(o.fccType, streamtypeVIDEO);
    EXPECT_EQ(o.fccHandler, MJPG);
    EXPECT_EQ(o.dwQuality, 8000u);
    EXPECT_EQ(o.dwKeyFrameEvery, t.keyEvery);
    EXPECT_EQ(o.dwBytesPerSecond, t.bytes);
    EXPECT_EQ(o.dwFlags, t.flags | AVICOMPRESSF_VALID | AVICOMPRESSF_INTERLEAVE);
    EXPECT_EQ(o.dwInterleaveEvery, 3u);
    // Opening on what was stored shows the same choice.
    const TCompressOptionsModel again(AllCompressors(), o);
    EXPECT_EQ(again.Selected(), mjpg);
    EXPECT_EQ(again.KeyFrames, t.keyFrames);
    EXPECT_EQ(again.UseDataRate, t.dataRate);
    // With the box off the stored rate is 0, so the 150 cannot be read back.
    if (t.dataRate) {
        EXPECT_EQ(again.DataRate, 150);
    }
}

// The model's rate counts units of 1024 bytes: 150 is stored as 150 * 1024 = 153600 bytes per
// second.
INSTANTIATE_TEST_SUITE_P(
    Boxes, OptionsStore,
    ::testing::Values(TStoreCase{true, true, 12, 150 * 1024,
                                 AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE},
                      TStoreCase{true, false, 12, 0, AVICOMPRESSF_KEYFRAMES},
                      TStoreCase{false, true, 0, 150 * 1024, AVICOMPRESSF_DATARATE},
                      TStoreCase{false, false, 0, 0, 0}));

TEST(OptionsModel, StoreKeepsValuesWithinTheBlocksRange) {
    TCompressOptionsModel m(AllCompressors(), Presets());
    AVICOMPRESSOPTIONS o;
    // Quality 20000 comes down to 10000, and an interval of 0 goes up to 1, so that a ticked
    // key-frame box does not store the 0 that an unticked one does.
    m.Quality = 20000;
    m.KeyFrameEvery = 0;
    // Times 1024 this is 2048000000000, far beyond 32 bits, so the limit has to be applied before
    // the multiplication.
    m.DataRate = 2000000000;
    m.UseDataRate = true;
    m.Store(o);
    EXPECT_EQ(o.dwQuality, 10000u);
    EXPECT_EQ(o.dwKeyFrameEvery, 1u);
    EXPECT_EQ(o.dwBytesPerSecond, uint32_t{TCompressOptionsModel::MaxDataRate} * 1024);
}

} // namespace

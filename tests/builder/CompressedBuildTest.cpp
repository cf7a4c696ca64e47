/*
 * Builds compressed movies from generated bitmaps and checks them by decoding the result. The host
 * stands in for the compression dialog: a test calls Confirm or Cancel before the build to fix the
 * answer, and the host records the requests, the options offered, and the messages and events.
 * Frames are compared with the source pictures, exactly for lossless compressors and by PSNR for
 * lossy ones, and chunk sizes and header fields are read from the RIFF structure. On the way out
 * the fixture hands the output folder to a check that every movie in it decodes, so a test that
 * looks at messages alone covers its file as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "avi/AviTuning.h"
#include "builder/BuildHost.h"
#include "common/ByteOrder.h"
#include "common/Exceptions.h"
#include "compress/AviCompress.h"
#include "compress/Compressors.h"
#include "display/DibDecoder.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr FOURCC MSVC = mmioFOURCC('M', 'S', 'V', 'C');

// The first character sits in the lowest byte, so 0x4356534D reads "MSVC".
std::string Fourcc(uint32_t v) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
    return s;
}

class CompressedBuild : public ::testing::Test {
protected:
    void SetUp() override {
        AviTuning() = TAviTuning{};
        AVIFileInit();
        build.OutputFile = dir.File("out.avi");
        build.FPS = 8;
    }
    void TearDown() override {
        // Has to come before the library is shut down and before the temporary folder goes with
        // the fixture object.
        ExpectEveryMovieDecodes(dir.Path());
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }
    // Adds frames 0..count-1 of known content; returns their pictures.
    std::vector<TPicture> AddFrames(int count, int width = 64, int height = 48) {
        std::vector<TPicture> pictures;
        for (int i = 0; i < count; ++i) {
            pictures.push_back(MakePicture(width, height, i));
            AddFile(BmpOf(pictures.back()));
        }
        return pictures;
    }
    void AddFile(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File("f" + std::to_string(build.FileNames.size()) + ".bmp");
        WriteBytes(path, bytes);
        build.FileNames.push_back(path);
    }

    TTempDir dir;
    TCompressHost build;
};

// What each compressor must keep of the pictures: lossless ones every pixel, lossy ones a PSNR
// floor (dB, over the three channels) at quality 6500, 2 dB or more below what they give now
// on these 64 x 48 pictures, far above what a wrong colour order or a flipped picture gives.
struct TRoundTrip {
    const char* code;
    double psnrFloor; // 0: exact
};

const TRoundTrip RoundTrips[] = {
    {"DIB ", 0},  {"MSVC", 26}, {"cvid", 25}, {"MJPG", 27}, {"FMP4", 25}, {"XVID", 25},
    {"H264", 29}, {"HFYU", 0},  {"FFV1", 0},  {"ULRG", 0},  {"MPNG", 0},
};

// Each row of the table above runs the same test, and a row whose encoder is absent from the
// linked libavcodec is skipped.
class EveryCompressor : public CompressedBuild, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(EveryCompressor, DecodesToThePicturesAtTheFramesPositions) {
    const TRoundTrip& t = GetParam();
    const TCompressor* c = FindCompressor(mmioStringToFOURCC(t.code, 0));
    if (c == nullptr) {
        GTEST_SKIP() << t.code << ": its encoder is not in this libavcodec";
    }
    const std::vector<TPicture> pictures = AddFrames(10);
    build.durations = {1, 3, 2, 1, 1, 5, 1, 2, 1, 4};
    build.Confirm(c->Handler);
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();

    // Running sums of the durations: 1, then 1 + 3 = 4, then 4 + 2 = 6, up to 17. The last frame's
    // 4 brings the length to 21.
    const std::vector<int64_t> positions = {0, 1, 4, 6, 7, 8, 13, 14, 16, 17};
    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    const std::vector<uint32_t> strh = w.StreamHeader();
    ASSERT_EQ(strh.size(), 17u);
    EXPECT_EQ(Fourcc(strh[1]), c->Code()) << "strh fccHandler";
    EXPECT_EQ(strh[9], 21u) << "stream length: the sum of the durations";
    const std::vector<uint8_t> strf = w.StreamFormat();
    ASSERT_GE(strf.size(), 40u);
    const uint32_t compression = Le32(strf.data() + 16);
    // Uncompressed frames are marked with biCompression 0 (BI_RGB), not with the handler's code.
    EXPECT_EQ(compression, c->Uncompressed() ? 0u : c->Handler) << "strf biCompression";
    // For a compressed stream biSize covers the whole format chunk, so any codec data behind the
    // 40-byte header is counted in. The uncompressed 24-bit format is the bare header.
    EXPECT_EQ(Le32(strf.data()), c->Uncompressed() ? 40u : strf.size()) << "biSize";
    EXPECT_EQ(Le32(strf.data() + 4), 64u);
    EXPECT_EQ(Le32(strf.data() + 8), 48u);
    int frameChunks = 0;
    for (const TRiffChunk& chunk : w.MoviChunks()) {
        EXPECT_EQ(chunk.id, c->Uncompressed() ? "00db" : "00dc");
        // A frame held for more than one sample can leave empty chunks at the positions it covers,
        // so only those with data are counted: ten, one per picture.
        frameChunks += chunk.size > 0 ? 1 : 0;
    }
    EXPECT_EQ(frameChunks, 10);

    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), pictures.size());
    EXPECT_TRUE(movie.frames[0].key);
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(movie.frames[i].pts, positions[i]);
        const double psnr = Psnr(movie.frames[i].picture, pictures[i]);
        if (t.psnrFloor == 0) {
            EXPECT_EQ(movie.frames[i].picture.bgr, pictures[i].bgr);
        } else {
            EXPECT_GE(psnr, t.psnrFloor);
        }
        // Puts the measured value into the test report, where it can be compared with the floors
        // in the table.
        RecordProperty("psnr" + std::to_string(i), std::to_string(psnr));
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, EveryCompressor, ::testing::ValuesIn(RoundTrips),
                         [](const auto& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the blank at the end of "DIB " has to go.
                             std::string n = info.param.code;
                             return n == "DIB " ? std::string("DIB") : n;
                         });

// Walks the registry instead of the table, so a compressor added for AVI without a row in
// RoundTrips fails here.
TEST_F(CompressedBuild, EveryRegisteredCompressorHasARoundTrip) {
    for (const TCompressor& c : Compressors()) {
        if (!c.Avi) {
            continue; // decoded in the containers that take it (MovieKindsTest)
        }
        bool covered = false;
        for (const TRoundTrip& t : RoundTrips) {
            covered = covered || mmioStringToFOURCC(t.code, 0) == c.Handler;
        }
        EXPECT_TRUE(covered) << c.Code() << " is offered but never decoded";
    }
}

// A bitmap of each kind the reader hands on, through a lossless compressor: the movie shows
// what the DIB decoder makes of the file, pixel for pixel.
struct TDepthCase {
    const char* name;
    uint16_t bits;
    bool rle;
};

// Starts from an uncompressed 8-bit bitmap to get its header and colour table, then swaps the
// pixels for RLE8 data. A run's length is one byte and 0 is an escape, so the width has to lie
// between 2 and 510. At 24 x 10 each row is a run of 12, another run of 12 and the line end, 6
// bytes, so the data takes 62 bytes with the end mark.
std::vector<uint8_t> MakeRle8(int width, int height, uint8_t seed) {
    TBmpShape s;
    s.width = width;
    s.height = height;
    s.bitCount = 8;
    s.seed = seed;
    std::vector<uint8_t> bmp = MakeBmp(s);
    const uint32_t offBits = Le32(bmp.data() + 10);
    bmp.resize(offBits);
    for (int y = 0; y < height; ++y) { // two runs a row, then the end of the line
        bmp.insert(bmp.end(),
                   {static_cast<uint8_t>(width / 2), static_cast<uint8_t>(y + seed),
                    static_cast<uint8_t>(width - width / 2), static_cast<uint8_t>(3 * y), 0, 0});
    }
    // The pair 0, 1 marks the end of the bitmap.
    bmp.insert(bmp.end(), {0, 1});
    // The header still describes the uncompressed bitmap. The file size, the compression (1 is
    // BI_RLE8) and the image size are set to match the new data.
    SetLE32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    SetLE32(bmp, 30, 1);
    SetLE32(bmp, 34, static_cast<uint32_t>(bmp.size() - offBits));
    return bmp;
}

class EveryDepth : public CompressedBuild, public ::testing::WithParamInterface<TDepthCase> {};

TEST_P(EveryDepth, ReachesTheMovieAsTheDecoderSeesIt) {
    const TCompressor* lossless = FindCompressor(mmioFOURCC('H', 'F', 'Y', 'U'));
    // Either compressor will do, since both are lossless; the test is skipped when neither is
    // there.
    lossless = lossless ? lossless : FindCompressor(mmioFOURCC('M', 'P', 'N', 'G'));
    if (lossless == nullptr) {
        GTEST_SKIP() << "no lossless encoder";
    }
    std::vector<std::vector<uint8_t>> files;
    for (uint8_t seed = 1; seed <= 2; ++seed) {
        TBmpShape s;
        s.width = 24;
        s.height = 10;
        s.bitCount = GetParam().bits;
        s.seed = seed;
        files.push_back(GetParam().rle ? MakeRle8(24, 10, seed) : MakeBmp(s));
        AddFile(files.back());
    }
    build.Confirm(lossless->Handler);
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), files.size());
    // Every frame is read under the stream's format: the first frame's, colour table and all.
    const std::vector<uint8_t>& first = files[0];
    // The pixel offset at byte 10 also ends the format block, which runs from behind the 14-byte
    // file header through the colour table.
    const uint32_t formatEnd = Le32(first.data() + 10);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::vector<uint8_t>& f = files[i];
        const uint32_t offBits = Le32(f.data() + 10);
        TDibDecoder decoder;
        AVFrame* expected = av_frame_alloc();
        // The format comes from the first file and the pixels from the current one, the same
        // pairing a player makes when it reads the movie.
        ASSERT_EQ(decoder.DecodeTo(first.data() + 14, formatEnd - 14, f.data() + offBits,
                                   f.size() - offBits, AV_PIX_FMT_BGR24, expected),
                  TDibStatus::Ok);
        TPicture picture;
        picture.width = expected->width;
        picture.height = expected->height;
        for (int y = 0; y < expected->height; ++y) {
            // A decoded row may be followed by padding, so rows are found by linesize, and 3 bytes
            // per pixel are copied to get the packed form TPicture uses.
            const uint8_t* row = expected->data[0] + y * expected->linesize[0];
            picture.bgr.insert(picture.bgr.end(), row, row + 3 * expected->width);
        }
        av_frame_free(&expected);
        EXPECT_EQ(movie.frames[i].picture.bgr, picture.bgr) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, EveryDepth,
                         ::testing::Values(TDepthCase{"1", 1, false}, TDepthCase{"4", 4, false},
                                           TDepthCase{"8", 8, false}, TDepthCase{"rle8", 8, true},
                                           TDepthCase{"16", 16, false}, TDepthCase{"24", 24, false},
                                           TDepthCase{"32", 32, false}),
                         [](const auto& info) { return std::string("bits") + info.param.name; });

TEST_F(CompressedBuild, AFirstFrameWithColourMasksIsReadWithItsMasks) {
    // Passed on as it was stored, its header would reach the compressor without its masks;
    // the image reader makes it a 24-bit frame.
    std::vector<uint8_t> bmp(54 + 12 + 16 * 4 * 2, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    SetLE32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    SetLE32(bmp, 10, 66);
    SetLE32(bmp, 14, 40);
    SetLE32(bmp, 18, 16);
    SetLE32(bmp, 22, 4);
    SetLE16(bmp, 26, 1);
    SetLE16(bmp, 28, 16);
    SetLE32(bmp, 30, 3); // BI_BITFIELDS
    SetLE32(bmp, 34, 16 * 4 * 2);
    SetLE32(bmp, 54, 0xF800);
    SetLE32(bmp, 58, 0x07E0);
    SetLE32(bmp, 62, 0x001F);
    for (size_t i = 66; i < bmp.size(); ++i) {
        bmp[i] = static_cast<uint8_t>(i * 7);
    }
    AddFile(bmp);
    AddFile(bmp);
    build.Confirm(mmioFOURCC('F', 'F', 'V', '1'));
    if (FindCompressor(mmioFOURCC('F', 'F', 'V', '1')) == nullptr) {
        GTEST_SKIP() << "no FFV1 encoder";
    }
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty());
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 2u);
    // Pixel (0, 0) is the last stored row's first: 5-6-5 bits, each widened to 8.
    const auto v = static_cast<uint16_t>(LE16At(bmp, 66 + 3 * 32));
    // Scales to 0..255 with rounding. The pixel 0x756E has blue 14, green 43 and red 14, which
    // become 115, 174 and 115.
    const auto widen = [](unsigned x, unsigned max) { return (x * 255 + max / 2) / max; };
    const std::vector<uint8_t>& px = movie.frames[0].picture.bgr;
    EXPECT_EQ(px[0], widen(v & 31, 31));
    EXPECT_EQ(px[1], widen(v >> 5 & 63, 63));
    EXPECT_EQ(px[2], widen(v >> 11, 31));
}

TEST_F(CompressedBuild, MsVideo1AtThePresetsHasAKeyFrameAtLeastEverySevenFrames) {
    AddFrames(30);
    build.Cancel(); // the presets
    build.BuildAVICompressed();
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 30u);
    int sinceKey = 0;
    int keys = 0;
    for (const TDecodedFrame& f : movie.frames) {
        // Counts the frames since the last key frame. With one in every seven the count reaches 6
        // at most; a seventh frame without a key would make it 7 and fail.
        sinceKey = f.key ? 0 : sinceKey + 1;
        keys += f.key ? 1 : 0;
        EXPECT_LT(sinceKey, 7) << "at position " << f.pts;
    }
    EXPECT_LT(keys, 30) << "the frames between key frames are delta frames";
}

TEST_F(CompressedBuild, CancelReportsAndStillCompressesWithThePresets) {
    const std::vector<TPicture> pictures = AddFrames(3);
    build.Cancel();
    build.BuildAVICompressed();
    EXPECT_EQ(build.messages, std::vector<std::string>{"Unable to Set Compression Type."});
    ASSERT_EQ(build.offered.size(), 1u);
    // This is the block as the dialog received it, before any answer, so it shows the presets
    // themselves.
    const AVICOMPRESSOPTIONS& presets = build.offered[0];
    EXPECT_EQ(presets.fccType, streamtypeVIDEO);
    EXPECT_EQ(presets.fccHandler, MSVC);
    EXPECT_EQ(presets.dwKeyFrameEvery, 7u);
    EXPECT_EQ(presets.dwQuality, 6500u);
    EXPECT_EQ(presets.dwBytesPerSecond, 0u);
    EXPECT_EQ(presets.dwFlags, AVICOMPRESSF_VALID);
    EXPECT_EQ(presets.lpFormat, nullptr);
    EXPECT_EQ(presets.lpParms, nullptr);

    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_EQ(Fourcc(w.StreamHeader()[1]), "MSVC");
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.codec, "msvideo1");
    ASSERT_EQ(movie.frames.size(), 3u);
    // Frame 2 is compared because it comes after the first frame and may depend on it.
    EXPECT_GE(Psnr(movie.frames[2].picture, pictures[2]), 30);
}

TEST_F(CompressedBuild, DialogOpensAfterTheFirstFrameIsReadOwnedByTheHost) {
    AddFrames(2, 20, 12);
    build.BuildAVICompressed();
    ASSERT_EQ(build.requests.size(), 1u);
    EXPECT_EQ(build.requests[0].Owner, static_cast<void*>(&build));
    EXPECT_EQ(build.requests[0].Flags, 0u);
    // The size is the first bitmap's, which is why that file has to be read before the dialog can
    // open.
    EXPECT_EQ(build.requests[0].Width, 20);
    EXPECT_EQ(build.requests[0].Height, 12);
    // No progress comes before the dialog.
    EXPECT_EQ(build.events.front(), "dialog");
}

TEST_F(CompressedBuild, AFirstFileThatCannotBeOpenedEndsTheBuildBeforeTheDialog) {
    build.FileNames = {dir.File("missing.bmp")};
    EXPECT_THROW(build.BuildAVICompressed(), EFOpenError);
    EXPECT_TRUE(build.requests.empty());
    EXPECT_TRUE(build.messages.empty());
}

TEST_F(CompressedBuild, ACompressorThatCannotTakeTheFrameSizeReportsEveryStep) {
    // MS Video 1 works on 4 x 4 blocks; 32767 cannot be padded to a multiple of 4 in an AVI.
    AddFrames(3, 32767, 4);
    build.Confirm(MSVC);
    build.BuildAVICompressed();
    // Neither failed step ends the build: making the stream and setting its format are reported
    // once each, then every frame is tried and reported with its file name.
    const std::vector<std::string> expected = {
        "AVIMakeCompressedStream",
        "AVIFileSetFormat",
        "Unable to Write Image File " + build.FileNames[0],
        "Unable to Write Image File " + build.FileNames[1],
        "Unable to Write Image File " + build.FileNames[2],
    };
    EXPECT_EQ(build.messages, expected);
    ASSERT_EQ(build.requests.size(), 1u);
    EXPECT_EQ(build.requests[0].Width, 32767);
    EXPECT_EQ(build.requests[0].Height, 4);
    EXPECT_TRUE(build.notes.empty());
}

TEST_F(CompressedBuild, AFrameOfAnotherSizeIsFittedAndTheBuildGoesOn) {
    // Refused by the compressor frame by frame before; now scaled into the stream's size.
    AddFrames(4);
    const TPicture small = MakePicture(32, 24, 4);
    AddFile(BmpOf(small));
    AddFile(BmpOf(MakePicture(64, 48, 5)));
    // The small frame is the fifth, at position 4. It lasts 2 samples, so the sixth starts at 6.
    build.durations = {1, 1, 1, 1, 2, 1};
    build.Confirm(mmioFOURCC('F', 'F', 'V', '1'));
    if (FindCompressor(mmioFOURCC('F', 'F', 'V', '1')) == nullptr) {
        GTEST_SKIP() << "no FFV1 encoder";
    }
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty());
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 6u);
    EXPECT_EQ(movie.frames[4].pts, 4);
    EXPECT_EQ(movie.frames[5].pts, 6);
    EXPECT_EQ(movie.frames[4].picture.width, 64);
    EXPECT_EQ(movie.frames[4].picture.height, 48);
}

TEST_F(CompressedBuild, AFrameTheReaderRejectsBecomesAnEmptySample) {
    const std::vector<TPicture> pictures = AddFrames(2);
    std::vector<uint8_t> bad = BmpOf(MakePicture(64, 48, 9));
    // Offset 26 is biPlanes, which must be 1; the pixels stay intact.
    SetLE16(bad, 26, 2); // planes
    AddFile(bad);
    AddFrames(1);
    build.Confirm(mmioFOURCC('H', 'F', 'Y', 'U'));
    if (FindCompressor(mmioFOURCC('H', 'F', 'Y', 'U')) == nullptr) {
        GTEST_SKIP() << "no HuffYUV encoder";
    }
    build.BuildAVICompressed();
    EXPECT_EQ(build.messages, std::vector<std::string>{"Invalid Windows Bitmap"});
    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    const std::vector<TRiffChunk> chunks = w.MoviChunks();
    ASSERT_EQ(chunks.size(), 4u);
    // The rejected frame keeps its slot as a chunk without data. The decoder gives no picture for
    // it, so four chunks yield three frames and the last one still sits at position 3.
    EXPECT_EQ(chunks[2].size, 0u);
    EXPECT_GT(chunks[3].size, 0u);
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 3u);
    EXPECT_EQ(movie.frames[2].pts, 3);
    EXPECT_EQ(movie.frames[1].picture.bgr, pictures[1].bgr);
}

TEST_F(CompressedBuild, AMissingThirdFileLeavesACompleteFileOfTwoFrames) {
    AddFrames(2);
    build.FileNames.push_back(dir.File("gone.bmp"));
    // This readable frame behind the missing one must not reach the movie, which ends with two
    // frames.
    AddFrames(1);
    try {
        build.BuildAVICompressed();
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("gone.bmp")), std::string::npos);
    }
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.frames.size(), 2u);
}

TEST_F(CompressedBuild, WhatTheDialogAttachedIsFreedWithTheOptions) {
    // Leak checking (the sanitizer build) sees a block that is not freed.
    AddFrames(1);
    // The callback fills the block the way a dialog may. The test frees neither allocation itself,
    // so releasing them is left to the build.
    build.attach = [](AVICOMPRESSOPTIONS& o) {
        o.lpParms = std::malloc(64);
        o.cbParms = 64;
        o.lpFormat = std::malloc(16);
        o.cbFormat = 16;
    };
    build.BuildAVICompressed();
    EXPECT_TRUE(build.messages.empty());
}

TEST_F(CompressedBuild, ReadsLargeFramesIntoMemoryRatherThanMappingTheirFiles) {
    // The compressor reads every pixel; a file cut short under a mapping would fault instead
    // of failing a read.
    const std::vector<TPicture> pictures = AddFrames(2, 320, 300);
    // 320 x 300 x 3 is 288000 bytes. The check keeps the test meaningful: if the threshold rose
    // above the frame size, the frames would not be candidates for mapping and the result would
    // say nothing.
    ASSERT_GT(pictures[0].bgr.size(), size_t{TDIB::MapThreshold});
    std::vector<bool> mapped;
    // During the progress call the host's DIB is the frame in hand, so its state can be read
    // there; one entry is kept per frame.
    build.onProgress = [&](int) { mapped.push_back(build.DIB()->PixelsMapped()); };
    build.BuildAVICompressed();
    EXPECT_EQ(mapped, std::vector<bool>(2, false));
    EXPECT_TRUE(build.messages.empty());
}

TEST_F(CompressedBuild, AnEncoderThatHoldsFramesBackStillPutsEachAtItsPosition) {
    const TCompressor* h264 = FindCompressor(mmioFOURCC('H', '2', '6', '4'));
    if (h264 == nullptr) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    AddFrames(6);
    std::vector<uint8_t> bad = BmpOf(MakePicture(64, 48, 9));
    SetLE16(bad, 26, 2); // an empty sample behind frames the encoder still holds
    AddFile(bad);
    AddFrames(5);
    // The durations add up to 16, which is the number of chunks expected. The rejected bitmap is
    // the seventh, so it falls at 2 + 1 + 3 + 1 + 1 + 1 = 9 and takes 2 samples.
    build.durations = {2, 1, 3, 1, 1, 1, 2, 1, 1, 1, 1, 1};
    build.Confirm(h264->Handler, 6500, 0);
    build.BuildAVICompressed();
    EXPECT_EQ(build.messages, std::vector<std::string>{"Invalid Windows Bitmap"});
    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    const std::vector<TRiffChunk> chunks = w.MoviChunks();
    ASSERT_EQ(chunks.size(), 16u);
    // Positions 0, 2, 3, 6, 7, 8 (frames), 9 (empty), 11, 12, 13, 14, 15; the rest skipped.
    const std::vector<int> filled = {0, 2, 3, 6, 7, 8, 11, 12, 13, 14, 15};
    for (int p = 0; p < 16; ++p) {
        // Data must sit at exactly the listed positions. A frame released late by the encoder and
        // stored where the build had got to by then would fill the wrong chunk.
        const bool frame = std::find(filled.begin(), filled.end(), p) != filled.end();
        EXPECT_EQ(chunks[static_cast<size_t>(p)].size > 0, frame) << "position " << p;
    }
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), filled.size());
    for (size_t i = 0; i < filled.size(); ++i) {
        // Twelve files give eleven pictures, because the empty sample decodes to none; the others
        // keep their own positions.
        EXPECT_EQ(movie.frames[i].pts, filled[i]);
    }
}

} // namespace

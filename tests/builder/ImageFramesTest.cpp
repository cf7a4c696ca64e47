// Frames from every kind of image through both builds: each builds into an AVI whose decoded
// frame is the image as libavcodec decodes it on its own; frames of other sizes and layouts
// than the first are fitted into its format; unreadable and oversized frames are reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "avi/AviTuning.h"
#include "builder/BuildHost.h"
#include "common/FrameLimit.h"
#include "compress/Compressors.h"
#include "support/BmpSuite.h"
#include "support/Fixtures.h"
#include "support/ImageFiles.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"

namespace {

// The fixture below writes image files into a temporary folder, builds them into a movie, and
// decodes that movie again to compare its pictures with a reference decoded or computed apart from
// the build. FFV1 is the compressor for the compressed half of these tests because it is lossless:
// whatever the uncompressed build must match exactly, the compressed one must match exactly too.
constexpr FOURCC FFV1 = mmioFOURCC('F', 'F', 'V', '1');

// Keeps the notes apart from the inherited messages, so a test can demand that a frame was adapted
// with a note and yet that nothing was reported as a message.
class TImageHost : public TCompressHost {
public:
    void ShowNote(const std::string& Text) override { notes.push_back(Text); }
    std::vector<std::string> notes;
};

class ImageFrames : public ::testing::Test {
protected:
    // The tuning is one object shared by the whole process, so it is put back to its defaults both
    // before and after each test; otherwise one test's settings would leak into the next.
    // AVIFileInit is paired with the AVIFileExit in TearDown.
    void SetUp() override {
        AviTuning() = TAviTuning{};
        AVIFileInit();
        build.OutputFile = dir.File("out.avi");
        build.FPS = 8;
        build.Confirm(FFV1);
    }
    void TearDown() override {
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }
    // Appends to the build's list, so the order of the calls is the order of the frames, and the
    // first call normally decides the movie's format. The returned path is what the expected
    // messages are put together from.
    std::string Add(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        build.FileNames.push_back(path);
        return path;
    }
    void Build(bool compressed) {
        if (compressed) {
            if (FindCompressor(FFV1) == nullptr) {
                GTEST_SKIP() << "no FFV1 encoder";
            }
            build.BuildAVICompressed();
        } else {
            build.BuildAVI();
        }
    }

    // Declared before the host so that it is destroyed after it: the folder outlives the object
    // that may still refer to files in it.
    TTempDir dir;
    TImageHost build;
};

// ---- every kind round-trips ----

struct TKind {
    // The part before a hyphen becomes the file's extension: "png-alpha" is written as
    // "png-alpha.png".
    const char* name;
    const char* encoder;
    AVPixelFormat format;
    const char* muxer;
    std::vector<std::string> options;
    // Gives the source picture an alpha channel and makes the compressed build expect the composed
    // picture and one note.
    bool alpha;
    // Handed to MakeRgba; the PAL8 kinds ask for 50 or 40 colours, which fit a palette of 256, and
    // the others pass 0.
    int colours;
    int tolerance; // against the image decoded on its own
};

void PrintTo(const TKind& k, std::ostream* os) {
    *os << k.name;
}

// The bool chooses the build: true for the compressed one, false for the plain one.
class ImageKindBuilds : public ImageFrames,
                        public ::testing::WithParamInterface<std::tuple<TKind, bool>> {};

// The picture composed on black: each colour times its alpha.
TPicture ComposedOnBlack(const TRgba& rgba) {
    TPicture p{rgba.width, rgba.height, {}};
    for (size_t i = 0; i < rgba.bgra.size(); i += 4) {
        // Bytes lie as B, G, R, A, so the loop takes three and leaves the fourth as the weight.
        // Adding 127 before the division rounds to nearest: 201 at alpha 128 gives (25728 + 127) /
        // 255 = 101, where plain truncation would give 100.
        for (size_t c = 0; c < 3; ++c) {
            p.bgr.push_back(
                static_cast<uint8_t>((rgba.bgra[i + c] * rgba.bgra[i + 3] + 127) / 255));
        }
    }
    return p;
}

TEST_P(ImageKindBuilds, DecodeAsTheImageDoesOnItsOwn) {
    const auto& [k, compressed] = GetParam();
    const TRgba picture = MakeRgba(45, 31, 3, k.alpha, k.colours);
    const std::vector<uint8_t> file = EncodeImage(k.encoder, k.format, picture, k.muxer, k.options);
    // An empty result means the encoder is not there, which says nothing about the reader, so the
    // case is skipped before anything is built.
    if (file.empty()) {
        GTEST_SKIP() << "this FFmpeg cannot write " << k.name;
    }
    // Named by kind, so that libavformat finds the kinds it knows only by name (TGA).
    const std::string kind = std::string(k.name).substr(0, std::string(k.name).find('-'));
    const std::string path = Add(std::string(k.name) + "." + kind, file);
    // The same bytes under a name without an extension, so this frame must be recognised without
    // that help. Both must load, since two frames are expected below.
    Add(std::string("again-") + k.name, file);
    Build(compressed);
    // The streamed text is evaluated only when the check fails, that is when there is a message,
    // so front() is never called on an empty list.
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    // A compressor of AVI holds no alpha: the frames are composed on black, as said once.
    const bool composed = compressed && k.alpha;
    EXPECT_EQ(build.notes.size(), composed ? 1u : 0u);
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 2u);
    const TDecodedImage own = DecodeImageFile(path);
    ASSERT_EQ(own.error, "");
    for (const TDecodedFrame& frame : movie.frames) {
        // Composed frames are compared with the source picture multiplied by its alpha, the others
        // with the file as decoded on its own. The kinds with alpha are stored without loss, so
        // the source serves as an exact reference.
        EXPECT_LE(MaxDifference(frame.picture, composed ? ComposedOnBlack(picture) : own.picture),
                  k.tolerance);
    }
}

// Tolerance is 0 except for 16-bit PNG, JPEG and lossy WebP. Those go through a conversion to
// 8-bit RGB, where two correct roundings can differ by one level.
const TKind Kinds[] = {
    {"png", "png", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0, 0},
    {"png-alpha", "png", AV_PIX_FMT_RGBA, "image2pipe", {}, true, 0, 0},
    {"png-palette", "png", AV_PIX_FMT_PAL8, "image2pipe", {}, false, 50, 0},
    {"png-16", "png", AV_PIX_FMT_RGB48BE, "image2pipe", {}, false, 0, 1},
    {"jpeg", "mjpeg", AV_PIX_FMT_YUVJ420P, "image2pipe", {}, false, 0, 1},
    {"tiff", "tiff", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0, 0},
    {"webp", "libwebp", AV_PIX_FMT_BGRA, "image2pipe", {"lossless=1"}, false, 0, 0},
    {"webp-lossy", "libwebp", AV_PIX_FMT_YUV420P, "image2pipe", {}, false, 0, 1},
    {"gif", "gif", AV_PIX_FMT_PAL8, "gif", {}, false, 40, 0},
    {"tga", "targa", AV_PIX_FMT_BGRA, "image2pipe", {}, true, 0, 0},
    {"ppm", "ppm", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0, 0},
    {"pgm", "pgm", AV_PIX_FMT_GRAY8, "image2pipe", {}, false, 0, 0},
    {"qoi", "qoi", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0, 0},
};

// Thirteen kinds times two builds make 26 tests.
INSTANTIATE_TEST_SUITE_P(Kinds, ImageKindBuilds,
                         ::testing::Combine(::testing::ValuesIn(Kinds), ::testing::Bool()),
                         [](const auto& info) {
                             std::string n = std::get<0>(info.param).name;
                             // A test name may hold only letters, digits and underscores, so
                             // "png-alpha" becomes "png_alpha_ffv1" or "png_alpha_dib".
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n + (std::get<1>(info.param) ? "_ffv1" : "_dib");
                         });

// ---- the corpus ----

std::vector<std::string> GoodFiles() {
    std::vector<std::string> good;
    for (const std::string& f : CorpusFiles()) {
        if (f.rfind("g/", 0) == 0) {
            good.push_back(f);
        }
    }
    return good;
}

// One test for each corpus file under "g/", through the uncompressed build only.
class GoodBitmapBuilds : public ImageFrames, public ::testing::WithParamInterface<std::string> {};

TEST_P(GoodBitmapBuilds, DecodeAsTheFileDoesOnItsOwn) {
    const std::string path = (Suite() / GetParam()).string();
    // The list is set directly instead of through Add, so the corpus file is read where it lies
    // and no copy is made.
    build.FileNames = {path};
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty());
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 1u);
    // As libavcodec decodes the file on its own, or as its reference shows it where libavcodec
    // knows no such masks or widens narrow channels otherwise (its top bits repeated, where the
    // image reader rounds to nearest as the references do).
    const TDecodedImage own = DecodeImageFile(path);
    if (own.error.empty() && MaxDifference(movie.frames[0].picture, own.picture) == 0) {
        return;
    }
    const TDecodedImage reference =
        DecodeImageFile((Suite() / References(GetParam()).at(0)).string());
    ASSERT_EQ(reference.error, "");
    // The second chance is no looser than the first: the frame must equal the reference picture
    // exactly.
    EXPECT_EQ(MaxDifference(movie.frames[0].picture, reference.picture), 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoodBitmapBuilds, ::testing::ValuesIn(GoodFiles()),
                         [](const auto& info) {
                             // Cuts the "g/" in front and the ".bmp" behind, six characters in
                             // all: "g/pal8rle.bmp" has 13, so 7 are kept from position 2,
                             // "pal8rle".
                             std::string n = info.param.substr(2, info.param.size() - 6);
                             for (char& ch : n) {
                                 // The cast matters because isalnum is undefined for a negative
                                 // char.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });

TEST_F(ImageFrames, TheV5PaletteBitmapAndTheBitfieldsBitmapBuildExactly) {
    // Read by the old road, their colour table and masks were taken from the wrong place.
    for (const char* f : {"g/pal8v5.bmp", "g/rgb32bf.bmp"}) {
        // Replaces the list on each pass, and the second build writes over the first one's file,
        // so each movie holds a single frame.
        build.FileNames = {(Suite() / f).string()};
        build.BuildAVI();
        const TDecodedMovie movie = DecodeMovie(build.OutputFile);
        ASSERT_EQ(movie.frames.size(), 1u) << f;
        const TDecodedImage reference = DecodeImageFile((Suite() / References(f).at(0)).string());
        // Only the reference picture counts here; agreeing with libavcodec's own decoding is not
        // accepted instead, as it is in the corpus test.
        EXPECT_EQ(MaxDifference(movie.frames[0].picture, reference.picture), 0) << f;
    }
}

// ---- frames that do not match the first ----

// The mean of each box of factor x factor pixels: a picture halved, as a reference.
TPicture Shrunk(const TPicture& p, int factor) {
    TPicture s;
    // Integer division drops a remainder at the right and bottom edges. The one use halves 640 x
    // 480 to 320 x 240, where nothing is left over.
    s.width = p.width / factor;
    s.height = p.height / factor;
    s.bgr.resize(size_t(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    for (int dx = 0; dx < factor; ++dx) {
                        sum += p.bgr[(size_t(y * factor + dy) * p.width + x * factor + dx) * 3 + c];
                    }
                }
                // The mean is truncated, so it may lie up to one level low; compare with a PSNR
                // bound, not for equality.
                s.bgr[(size_t(y) * s.width + x) * 3 + c] = uint8_t(sum / (factor * factor));
            }
        }
    }
    return s;
}

// Looks at columns from, inclusive, to to, exclusive, over the full height. Values up to 2 still
// pass as black, which leaves room for small conversion errors.
bool ColumnsBlack(const TPicture& p, int from, int to) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = from; x < to; ++x) {
            for (int c = 0; c < 3; ++c) {
                if (p.bgr[(size_t(y) * p.width + x) * 3 + c] > 2) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The parameter is true for the compressed build, and is passed straight to Build.
class Mismatched : public ImageFrames, public ::testing::WithParamInterface<bool> {};

TEST_P(Mismatched, FramesAreFittedIntoTheFirstFramesSizeAndFormat) {
    const TPicture first = MakePicture(320, 240, 0);
    const TPicture large = MakePicture(640, 480, 1);
    const TPicture tall = MakePicture(100, 300, 2);
    Add("first.bmp", BmpOf(first));
    Add("large.bmp", BmpOf(large));
    Add("tall.bmp", BmpOf(tall));
    // The same size as the first frame, so that only its depth of 8 bits makes it differ.
    TBmpShape palette;
    palette.width = 320;
    palette.height = 240;
    palette.bitCount = 8;
    palette.seed = 7;
    const std::string eight = Add("eight.bmp", MakeBmp(palette));
    Build(GetParam());
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    // One note for each of the three frames that had to be adapted; the first sets the format and
    // needs none.
    EXPECT_EQ(build.notes.size(), 3u);

    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    const std::vector<uint8_t> bmp = BmpOf(first);
    if (!GetParam()) {
        // The stream format must be the first bitmap's 40-byte info header, which follows the
        // 14-byte file header: bytes 14 to 53.
        EXPECT_EQ(w.StreamFormat(), std::vector<uint8_t>(bmp.begin() + 14, bmp.begin() + 54));
        for (const TRiffChunk& chunk : w.MoviChunks()) {
            // Every frame is stored as 24-bit rows of 320 * 3 = 960 bytes. That is already a
            // multiple of 4, so no padding is added.
            EXPECT_EQ(chunk.size, 320u * 240u * 3u);
        }
    }
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 4u);
    for (const TDecodedFrame& f : movie.frames) {
        EXPECT_EQ(f.picture.width, 320);
        EXPECT_EQ(f.picture.height, 240);
    }
    EXPECT_EQ(movie.frames[0].picture.bgr, first.bgr);
    // Scaling filters differ, so the reduced frame is held to a likeness and not to equality; 30
    // dB is an RMS error of about 8 levels in 255.
    EXPECT_GT(Psnr(movie.frames[1].picture, Shrunk(large, 2)), 30.0);
    // 100 x 300 fits as 80 x 240, centred: 120 black columns each side.
    EXPECT_TRUE(ColumnsBlack(movie.frames[2].picture, 0, 120));
    EXPECT_TRUE(ColumnsBlack(movie.frames[2].picture, 200, 320));
    // Guards against a frame that is black throughout, which would pass the two margin checks. The
    // range stays 5 columns inside the picture's edges at 120 and 200.
    EXPECT_FALSE(ColumnsBlack(movie.frames[2].picture, 125, 195));
    // The 8-bit frame's colours, exactly, in 24 bits.
    EXPECT_EQ(movie.frames[3].picture.bgr, DecodeImageFile(eight).picture.bgr);
}

// A 32-bit frame as high as the stream but narrower is placed unscaled; its margins stay black
// (swscale's copy between equal formats would go on over them as far as the rows reach).
TEST_P(Mismatched, ANarrowerFrameOfTheSameHeightLeavesItsMarginsBlack) {
    Add("first.bmp", BmpOf(MakePicture(64, 48, 0)));
    TBmpShape narrow;
    narrow.width = 20;
    narrow.height = 48;
    narrow.bitCount = 32;
    narrow.seed = 5;
    Add("narrow.bmp", MakeBmp(narrow));
    Build(GetParam());
    EXPECT_TRUE(build.messages.empty()) << build.messages.front();
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 2u);
    // 20 x 48 centred in 64 x 48: 22 black columns each side.
    EXPECT_TRUE(ColumnsBlack(movie.frames[1].picture, 0, 22));
    EXPECT_TRUE(ColumnsBlack(movie.frames[1].picture, 42, 64));
    // Without this, a frame that was never drawn would pass both margin checks.
    EXPECT_FALSE(ColumnsBlack(movie.frames[1].picture, 22, 42));
}

INSTANTIATE_TEST_SUITE_P(Builds, Mismatched, ::testing::Bool(), [](const auto& info) {
    return info.param ? "Compressed" : "Uncompressed";
});

TEST_F(ImageFrames, FramesFittedIntoAPaletteStreamTakeItsNearestColours) {
    TBmpShape palette;
    palette.width = 16;
    palette.height = 8;
    palette.bitCount = 8;
    const std::vector<uint8_t> first = MakeBmp(palette);
    Add("first.bmp", first);
    // A PNG of the first frame's own pixels, and one twice as large.
    const TDecodedImage decoded = DecodeImageFile(build.FileNames[0]);
    TRgba rgba;
    rgba.width = 16;
    rgba.height = 8;
    // Turns each B, G, R triple into an opaque pixel. Every colour then comes from the stream's
    // own palette, so the nearest entry is an exact match and the two frames must come out equal.
    for (size_t i = 0; i < decoded.picture.bgr.size(); i += 3) {
        rgba.bgra.insert(rgba.bgra.end(), decoded.picture.bgr.begin() + i,
                         decoded.picture.bgr.begin() + i + 3);
        rgba.bgra.push_back(255);
    }
    Add("same.png", EncodeImage("png", AV_PIX_FMT_RGB24, rgba));
    build.BuildAVI();
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.frames.size(), 2u);
    EXPECT_EQ(movie.frames[1].picture.bgr, movie.frames[0].picture.bgr);
    const TRiffWalker w(build.OutputFile);
    // One byte a pixel shows that the PNG was stored as palette indices: 16 x 8 is 128 bytes, and
    // rows of 16 need no padding.
    EXPECT_EQ(w.MoviChunks().at(1).size, 16u * 8u);
}

TEST_F(ImageFrames, FramesFittedIntoAnRleStreamAreRleEncoded) {
    const std::string path = (Suite() / "g/pal8rle.bmp").string();
    // Must come before Add, which appends: the RLE bitmap has to be the first frame to give the
    // stream its format.
    build.FileNames = {path};
    Add("other.png", EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(20, 10, 1)));
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty());
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 2u);
    EXPECT_EQ(movie.frames[1].picture.width, movie.frames[0].picture.width);
}

// ---- frames that do not read ----

TEST_F(ImageFrames, TheFirstFrameThatReadsGivesTheFormatAndTheUserIsTold) {
    const std::string text = Add("notes.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'});
    const TPicture picture = MakePicture(64, 48, 1);
    const std::string good = Add("good.bmp", BmpOf(picture));
    // The unreadable file is given two ticks and the good one a single tick, so the good picture
    // must appear at time 2 although it is the only one decoded.
    build.durations = {2, 1};
    build.BuildAVI();
    const std::vector<std::string> want = {text + " is not an image file this program can read",
                                           "The movie takes its format from " + good +
                                               ", the first frame that can be read"};
    // Compares the whole list, so the order counts as well: first the file that failed, then the
    // one the format was taken from.
    EXPECT_EQ(build.messages, want);
    const TRiffWalker w(build.OutputFile);
    ASSERT_TRUE(w.Ok()) << w.errors;
    EXPECT_FALSE(w.StreamFormat().empty());
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.frames.size(), 1u);
    EXPECT_EQ(movie.frames[0].pts, 2) << "the unreadable frame keeps its place";
    EXPECT_EQ(movie.frames[0].picture.bgr, picture.bgr);
}

TEST_F(ImageFrames, NoFrameThatReadsMakesNoFile) {
    const std::string a = Add("a.png", {'t', 'e', 'x', 't'});
    std::vector<uint8_t> png = EncodeImage("png", AV_PIX_FMT_RGB24, MakeRgba(40, 30, 1));
    // Half the file still begins with the PNG signature, so it is reported as a damaged PNG,
    // unlike the text file, which is no image at all.
    png.resize(png.size() / 2);
    const std::string b = Add("b.png", png);
    build.BuildAVI();
    const std::vector<std::string> want = {a + " is not an image file this program can read",
                                           b + " is a damaged or incomplete PNG image",
                                           "No movie was made: none of the frames can be read"};
    EXPECT_EQ(build.messages, want);
    EXPECT_FALSE(std::filesystem::exists(build.OutputFile));
    // After a build that made nothing, the host must hold no frame and no longer count as
    // building.
    EXPECT_EQ(build.DIB(), nullptr);
    EXPECT_FALSE(build.Building());
}

// A 1 KB RLE bitmap declaring 16000 x 16000 pixels, on the plain road.
std::vector<uint8_t> HugeRle() {
    TBmpShape s;
    s.width = 16000;
    s.height = 16000;
    s.bitCount = 8;
    s.compression = 1; // BI_RLE8
    s.width = 4;
    s.height = 2;
    std::vector<uint8_t> bmp = MakeBmp(s);
    // Width and height are overwritten in the finished file, at offsets 18 and 22 of a BMP. The
    // pixel data stays that of a 4 x 2 picture while the header claims 256 million pixels.
    SetLE32(bmp, 18, 16000);
    SetLE32(bmp, 22, 16000);
    return bmp;
}

TEST_P(Mismatched, AHugeRleBitmapIsRefusedAndTheBuildGoesOn) {
    const std::vector<uint8_t> huge = HugeRle();
    // Checks the fixture itself: the case is only worth something if the file is tiny beside the
    // size it declares.
    ASSERT_LT(huge.size(), 2000u);
    const TPicture picture = MakePicture(64, 48, 1);
    Add("good.bmp", BmpOf(picture));
    const std::string path = Add("huge.bmp", huge);
    Add("good2.bmp", BmpOf(picture));
    Build(GetParam());
    // Exactly one message, so the good frames on both sides of the huge one must load without
    // complaint.
    EXPECT_EQ(build.messages, std::vector<std::string>{FrameTooLargeText(path, 16000, 16000)});
    const TDecodedMovie movie = DecodeMovie(build.OutputFile);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.frames.size(), 2u);
}

} // namespace

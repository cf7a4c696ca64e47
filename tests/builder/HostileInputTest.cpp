// Hostile inputs through every reader that meets them: bitmaps whose headers promise what the
// file does not hold, a file list without a line end, names that are not UTF-8, frame files
// that turn into a directory or a FIFO before the build reaches them, and the longest list a
// build takes. Each ends with the program's message or a sound result, and the peak memory it
// takes stays small whatever the headers declare.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "avi/Avi.h"
#include "avi/AviTuning.h"
#include "builder/Dib.h"
#include "common/Exceptions.h"
#include "common/FrameLimit.h"
#include "display/BitmapTest.h"
#include "display/DrawDib.h"
#include "display/PreviewImage.h"
#include "display/PreviewRender.h"
#include "framelist/FileList.h"
#include "framelist/FileListWriter.h"
#include "player/DeviceError.h"
#include "player/MovieFile.h"
#include "support/AviCheck.h"
#include "support/FakeDialogs.h"
#include "support/Fixtures.h"
#include "support/PeakMemory.h"
#include "support/RecordingBuild.h"

namespace {

namespace fs = std::filesystem;

// What a reader may take at its peak for any of these inputs. They declare gigabytes.
constexpr long MaxGrowthKb = 64 * 1024;

class TMessages : public TMessageSink {
public:
    void ShowMessage(const std::string& Text) override { texts.push_back(Text); }
    std::vector<std::string> texts;
};

// Plays a movie to its end: the positions of the frames it shows, or the player's error.
struct TPlayed {
    std::vector<int64_t> positions;
    std::string error;
};

TPlayed Play(const std::string& path) {
    TPlayed played;
    AVFrame* frame = av_frame_alloc();
    try {
        TMovieFile movie(path);
        int64_t position = 0;
        while (movie.ReadFrame(frame, position)) {
            played.positions.push_back(position);
        }
    } catch (const Exception& e) {
        played.error = e.Message();
    }
    av_frame_free(&frame);
    return played;
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        AviTuning() = TAviTuning{};
        AVIFileInit();
        build.OutputFile = dir.File("out.avi");
        build.FPS = 8;
    }
    void TearDown() override {
        AVIFileExit();
        AviTuning() = TAviTuning{};
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }

    TTempDir dir;
    TRecordingBuild build;
    FakeDialogs dialogs;
};

// ---- bitmaps whose headers declare more than the file holds ----

// The sound frame that the hostile ones are made from: 16 x 8 at 24 bits, 384 bytes of pixels.
std::vector<uint8_t> Sound() {
    TBmpShape s;
    s.width = 16;
    s.height = 8;
    return MakeBmp(s);
}

struct THostileBmp {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    int32_t imageSize;       // TDIB's pixel block
    uint16_t colorTableSize; // TDIB's colour table
    int32_t previewBits;     // the preview reader's pixel block
    int32_t previewColors;   // and its colour table
    bool drawsLikeSound;     // the preview draws the sound frame's pixels
    bool plays;              // the player shows the frames of a build that starts with it
    bool damaged = false;    // TDIB refuses it: its pixels run past the file or fall short
};

void PrintTo(const THostileBmp& c, std::ostream* os) {
    *os << c.name;
}

std::vector<uint8_t> Patched(std::vector<uint8_t> b,
                             std::initializer_list<std::pair<size_t, uint32_t>> fields) {
    for (const auto& [at, value] : fields) {
        SetLE32(b, at, value);
    }
    return b;
}

std::vector<uint8_t> Huge(uint16_t bits, uint32_t compression, size_t dataBytes) {
    TBmpShape s;
    s.width = 1;
    s.height = 1;
    s.bitCount = bits;
    s.compression = compression;
    std::vector<uint8_t> b = MakeBmp(s);
    const uint32_t off = LE32At(b, 10);
    b.resize(off + dataBytes, 0x11);
    if (compression == 1) { // RLE8: a run of 4, then the end of the bitmap
        const uint8_t rle[] = {4, 1, 0, 1};
        std::copy(std::begin(rle), std::end(rle), b.begin() + off);
    }
    return Patched(b, {{2, static_cast<uint32_t>(b.size())}, {18, 65535}, {22, 65535}});
}

const THostileBmp HostileBmps[] = {
    {"HugeImageFewBytes", [] { return Huge(24, 0, 16); }, 0, 0, 16, 0, false, false, true},
    {"HugeRle8FewBytes", [] { return Huge(8, 1, 4); }, 4, 1024, 4, 1024, false, false},
    {"HugeImageDeclaredFourGiB",
     [] {
         return Patched(Huge(24, 0, 16), {{2, 0xFFFFFFFF}, {34, 0xFFFFFFFF}});
     },
     0, 0, 16, 0, false, false, true},
    {"FileSizeFourGiB",
     [] {
         return Patched(Sound(), {{2, 0xFFFFFFFF}});
     },
     0, 0, 384, 0, true, true, true},
    {"ImageSizeFieldFourGiB",
     [] {
         return Patched(Sound(), {{34, 0xFFFFFFFF}});
     },
     384, 0, 384, 0, true, true},
    {"PixelOffsetPastTheEnd",
     [] {
         return Patched(Sound(), {{10, 0xFFFFFFF0}});
     },
     0, 0, 0, 0, false, true},
    {"OffsetAndSizeNearFourGiB",
     [] {
         return Patched(Sound(), {{2, 0xFFFFFFFF}, {10, 0xFFFFFF00}});
     },
     0, 0, 0, 0, false, true, true},
    {"ColourCountTwoToThe31",
     [] {
         return Patched(Sound(), {{46, 0x80000000}});
     },
     384, 0, 384, 0, true, true},
    {"ColourCountTwoToThe31PlusOne",
     [] {
         return Patched(Sound(), {{46, 0x80000001}});
     },
     384, 4, 384, 0, true, true},
};

class HostileBitmap : public Hostile, public ::testing::WithParamInterface<THostileBmp> {
protected:
    // The preview as the main window makes it: read, then drawn onto a screen-sized surface.
    TSurface Preview(const std::string& path, TPreviewImage& preview) {
        LoadPreviewImage(path, preview);
        TSurface surface;
        HDRAWDIB context = DrawDibOpen();
        RenderPreview(context, preview, surface, 1024, 768);
        DrawDibClose(context);
        return surface;
    }
};

TEST_P(HostileBitmap, EveryReaderTakesOnlyWhatTheFileHolds) {
    const THostileBmp& c = GetParam();
    const std::vector<uint8_t> bytes = c.make();
    const std::string path = Write("hostile.bmp", bytes);
    const std::string good = Write("good.bmp", Sound());
    const TPeakGrowth peak;

    EXPECT_TRUE(IsLoadableBitmap(path));

    const auto width = static_cast<int32_t>(LE32At(bytes, 18));
    const auto height = static_cast<int32_t>(LE32At(bytes, 22));
    const bool tooLarge = !FrameSizeAllowed(width, height);

    TPreviewImage preview;
    const TSurface surface = Preview(path, preview);
    if (tooLarge) {
        // Refused before a pixel is decoded.
        EXPECT_EQ(dialogs.Texts(),
                  std::vector<std::string>{FrameTooLargeText(path, width, height)});
        EXPECT_FALSE(preview.Held());
    } else {
        EXPECT_TRUE(dialogs.shown.empty());
        ASSERT_TRUE(preview.Held());
        EXPECT_EQ(preview.PreviewBitsSize, c.previewBits);
        EXPECT_EQ(preview.PreviewColorBytes, c.previewColors);
    }
    if (c.drawsLikeSound) {
        TPreviewImage soundPreview;
        const TSurface sound = Preview(good, soundPreview);
        ASSERT_FALSE(sound.Empty());
        ASSERT_EQ(surface.Width(), sound.Width());
        ASSERT_EQ(surface.Height(), sound.Height());
        EXPECT_EQ(std::memcmp(surface.Bits(), sound.Bits(), sound.Stride() * sound.Height()), 0);
    }

    TMessages messages;
    TDIB dib(messages);
    dib.LoadFromFile(path);
    EXPECT_EQ(messages.texts, c.damaged ? std::vector<std::string>{"Invalid Windows Bitmap"}
                                        : std::vector<std::string>{});
    EXPECT_EQ(dib.ImageSize, c.imageSize);
    EXPECT_EQ(dib.ColorTableSize, c.colorTableSize);
    EXPECT_EQ(dib.Bits == nullptr, c.imageSize == 0);

    // A build that starts with it: its header becomes the stream's format, its pixels (what
    // there are of them) the first sample; a sound frame follows under that format. One that
    // declares more pixels than a frame may have is refused, and the sound frame gives the
    // format instead.
    build.FileNames = {path, good};
    build.BuildAVI();
    const TPlayed played = [&] {
        if (tooLarge || c.damaged) {
            const std::vector<std::string> want = {
                c.damaged ? std::string("Invalid Windows Bitmap")
                          : FrameTooLargeText(path, width, height),
                "The movie takes its format from " + good + ", the first frame that can be read"};
            EXPECT_EQ(build.Texts(), want);
            ExpectAviHolds(build.OutputFile, {{0, {}, true}, {1, PixelBlockOf(Sound()), true}}, 2);
            const TPlayed p = Play(build.OutputFile);
            EXPECT_EQ(p.error, "");
            EXPECT_EQ(p.positions, std::vector<int64_t>{1});
            return p;
        }
        EXPECT_TRUE(build.messages.empty());
        const uint32_t off = LE32At(bytes, 10);
        std::vector<uint8_t> first;
        if (c.imageSize > 0) {
            first.assign(bytes.begin() + off, bytes.begin() + off + c.imageSize);
        }
        ExpectAviHolds(build.OutputFile, {{0, first, true}, {1, PixelBlockOf(Sound()), true}}, 2,
                       bytes[30] == 1 ? "00dc" : "00db"); // RLE is stored as compressed

        // The player shows the frames, or says why it cannot; it never decodes the size a
        // header declares and FFmpeg refuses.
        const TPlayed p = Play(build.OutputFile);
        if (c.plays) {
            EXPECT_EQ(p.error, "");
            // An empty first sample shows nothing of its own.
            EXPECT_EQ(p.positions,
                      (c.imageSize == 0 ? std::vector<int64_t>{1} : std::vector<int64_t>{0, 1}));
        } else {
            EXPECT_EQ(p.error,
                      "Cannot play " + build.OutputFile + ": its frame size cannot be shown");
        }
        return p;
    }();
    (void)played;

    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "peak memory grew by " << peak.Kb() << " KiB";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileBitmap, ::testing::ValuesIn(HostileBmps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hostile, ThePlayerRefusesAStreamLargerThanAFrame) {
    // Four bytes of RLE under a format declaring 16000 x 16000: FFmpeg takes the size, and
    // each decoded frame would cost a gigabyte.
    std::vector<uint8_t> format(40 + 1024, 0);
    SetLE32(format, 0, 40);
    SetLE32(format, 4, 16000);
    SetLE32(format, 8, 16000);
    SetLE16(format, 12, 1);
    SetLE16(format, 14, 8);
    SetLE32(format, 16, 1); // BI_RLE8
    SetLE32(format, 32, 256);
    const uint8_t rle[] = {4, 1, 0, 1};
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, build.OutputFile.c_str(), OF_WRITE | OF_CREATE, nullptr), 0);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 8;
    info.rcFrame = {0, 0, 16000, 16000};
    ASSERT_EQ(AVIFileCreateStream(file, &stream, &info), 0);
    ASSERT_EQ(AVIStreamSetFormat(stream, 0, format.data(), static_cast<int32_t>(format.size())), 0);
    ASSERT_EQ(AVIStreamWrite(stream, 0, 1, rle, 4, AVIIF_KEYFRAME, nullptr, nullptr), 0);
    AVIStreamRelease(stream);
    AVIFileRelease(file);

    const TPeakGrowth peak;
    const TPlayed played = Play(build.OutputFile);
    EXPECT_EQ(played.error, "Cannot play " + build.OutputFile + ": its frame size cannot be shown");
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "peak memory grew by " << peak.Kb() << " KiB";
}

// ---- a file list of 100 MB without a line end ----

constexpr off_t HundredMegabytes = off_t{100} << 20;

struct THostileList {
    const char* name;
    std::string head; // the file's first bytes
    char fill;        // then this byte up to 100 MB; NUL bytes are left as a hole
    bool fails;       // "Line too long"; otherwise the lines below
    std::vector<std::string> lines;
};

void PrintTo(const THostileList& c, std::ostream* os) {
    *os << c.name;
}

void MakeHundredMegabytes(const std::string& path, const std::string& head, char fill) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    if (fill != '\0') {
        const std::string block(size_t{1} << 20, fill);
        for (off_t at = static_cast<off_t>(head.size()); at < HundredMegabytes;) {
            const size_t n = static_cast<size_t>(
                std::min<off_t>(HundredMegabytes - at, static_cast<off_t>(block.size())));
            ASSERT_EQ(::write(fd, block.data(), n), static_cast<ssize_t>(n));
            at += static_cast<off_t>(n);
        }
    }
    ASSERT_EQ(::ftruncate(fd, HundredMegabytes), 0); // sparse where nothing was written
    ::close(fd);
}

class HostileList : public Hostile, public ::testing::WithParamInterface<THostileList> {};

TEST_P(HostileList, IsReadOnlyAsFarAsTheRulesAllow) {
    const THostileList& c = GetParam();
    const std::string path = dir.File("huge.lst");
    MakeHundredMegabytes(path, c.head, c.fill);
    const TPeakGrowth peak;
    try {
        const std::vector<std::string> lines = ReadFileList(path);
        EXPECT_FALSE(c.fails) << "read " << lines.size() << " lines";
        EXPECT_EQ(lines, c.lines);
    } catch (const EStreamError& e) {
        EXPECT_TRUE(c.fails) << e.Message();
        EXPECT_EQ(e.Message(), "Line too long");
    }
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "peak memory grew by " << peak.Kb() << " KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileList,
    ::testing::Values(THostileList{"NulBytes", "", '\0', true, {}},
                      THostileList{"OneLetter", "", 'A', true, {}},
                      THostileList{"CarriageReturnsAlone", "", '\r', true, {}},
                      THostileList{"ANameThenNoLineEnd", "/frames/a.bmp\r\n", 'B', true, {}},
                      THostileList{
                          "CtrlZFirst", "/frames/a.bmp\r\n\x1A", 'C', false, {"/frames/a.bmp"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Millions of empty lines are read one at a time, never held together.
TEST_F(Hostile, MillionsOfLineFeedsAreReadInBoundedMemory) {
    const std::string path = dir.File("feeds.lst");
    constexpr size_t Feeds = size_t{16} << 20;
    {
        std::ofstream out(path, std::ios::binary);
        const std::string block(1 << 20, '\n');
        for (size_t i = 0; i < Feeds / block.size(); ++i) {
            out << block;
        }
        out << "/frames/last.bmp";
    }
    const TPeakGrowth peak;
    size_t lines = 0;
    std::string last;
    ForEachFileListLine(path, [&](std::string&& line) {
        ++lines;
        last = std::move(line);
    });
    EXPECT_EQ(lines, Feeds + 1);
    EXPECT_EQ(last, "/frames/last.bmp");
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "peak memory grew by " << peak.Kb() << " KiB";
}

// ---- names that are not UTF-8 ----

// Latin-1, a lone continuation byte, a cut sequence, an encoded surrogate and an overlong slash.
const std::vector<std::string> NonUtf8Names = {"caf\xE9.bmp", "\x80\xFF\xFE.bmp", "\xC3(.bmp",
                                               "\xED\xA0\x80.bmp", "\xC0\xAF.bmp"};

class OddNames : public Hostile {
protected:
    // A folder whose own name is not UTF-8 either.
    std::string Folder() {
        const std::string folder = dir.File("d\xE9j\xE0");
        fs::create_directory(folder);
        return folder;
    }
};

TEST_F(OddNames, ReachEveryReaderByteForByte) {
    const std::string folder = Folder();
    std::vector<TSample> samples;
    for (size_t i = 0; i < NonUtf8Names.size(); ++i) {
        TBmpShape shape;
        shape.seed = static_cast<uint8_t>(i + 1);
        const std::vector<uint8_t> bmp = MakeBmp(shape);
        const std::string path = folder + "/" + NonUtf8Names[i];
        WriteBytes(path, bmp);
        SCOPED_TRACE(path);

        EXPECT_TRUE(IsLoadableBitmap(path));
        TPreviewImage preview;
        LoadPreviewImage(path, preview);
        EXPECT_TRUE(preview.Held());
        EXPECT_EQ(preview.PreviewBitsSize, static_cast<int32_t>(PixelBlockOf(bmp).size()));
        TMessages messages;
        TDIB dib(messages);
        dib.LoadFromFile(path);
        EXPECT_EQ(dib.SourceFile, path);
        EXPECT_EQ(dib.ImageSize, static_cast<int32_t>(PixelBlockOf(bmp).size()));

        build.FileNames.push_back(path);
        samples.push_back({static_cast<int64_t>(i), PixelBlockOf(bmp), true});
    }
    EXPECT_TRUE(dialogs.shown.empty());
    build.OutputFile = folder + "/sortie \xE9\xFF.avi";
    build.BuildAVI();
    EXPECT_TRUE(build.messages.empty());
    ExpectAviHolds(build.OutputFile, samples, static_cast<int64_t>(samples.size()));
    const TPlayed played = Play(build.OutputFile);
    EXPECT_EQ(played.error, "");
    EXPECT_EQ(played.positions.size(), samples.size());
}

TEST_F(OddNames, AreQuotedExactlyWhenTheFileIsMissing) {
    const std::string folder = Folder();
    TBmpShape shape;
    const std::vector<uint8_t> bmp = MakeBmp(shape);
    WriteBytes(folder + "/first.bmp", bmp);
    for (const std::string& name : NonUtf8Names) {
        const std::string missing = folder + "/" + name;
        // Shown escaped; the file's own name is kept as its bytes.
        const std::string text = "Cannot open file " + ShownName(missing);
        SCOPED_TRACE(missing);
        TPreviewImage preview;
        TMessages messages;
        TDIB dib(messages);
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { IsLoadableBitmap(missing); }, [&] { LoadPreviewImage(missing, preview); },
                 [&] { dib.LoadFromFile(missing); }, [&] { TMovieFile movie(missing); }}) {
            try {
                read();
                ADD_FAILURE() << "a missing file was read";
            } catch (const EFOpenError& e) {
                EXPECT_EQ(e.Message(), text);
                EXPECT_EQ(e.FileName(), missing);
            }
        }

        TRecordingBuild b;
        b.FileNames = {folder + "/first.bmp", missing};
        b.OutputFile = folder + "/out.avi";
        try {
            b.BuildAVI();
            ADD_FAILURE() << "the build read a missing file";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), text);
        }
        ExpectAviHolds(b.OutputFile, {{0, PixelBlockOf(bmp), true}}, 1);
    }
}

TEST_F(OddNames, SurviveAFileListRoundTrip) {
    const std::string folder = Folder();
    std::vector<std::string> names;
    std::string expected;
    for (const std::string& name : NonUtf8Names) {
        names.push_back(folder + "/" + name);
        expected += names.back() + "\r\n";
    }
    const std::string list = folder + "/liste \xE9\xFF.lst";
    SaveFileList(list, names);
    const std::vector<uint8_t> saved = ReadBytes(list);
    EXPECT_EQ(std::string(saved.begin(), saved.end()), expected);
    EXPECT_EQ(ReadFileList(list), names);
}

// A NUL byte ends a name for the system, so a name holding one would reach the file named by
// its first part. It names no file for any reader.
TEST_F(OddNames, ANameWithANulByteNamesNoFile) {
    const std::string folder = Folder();
    TBmpShape shape;
    const std::vector<uint8_t> bmp = MakeBmp(shape);
    const std::string prefix = folder + "/a.bmp";
    WriteBytes(prefix, bmp);
    const std::string name = prefix + std::string(1, '\0') + "junk.bmp";
    TPreviewImage preview;
    TMessages messages;
    TDIB dib(messages);
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { IsLoadableBitmap(name); }, [&] { LoadPreviewImage(name, preview); },
             [&] { dib.LoadFromFile(name); }, [&] { ReadFileList(name); }}) {
        EXPECT_THROW(read(), EFOpenError);
    }
    EXPECT_FALSE(preview.Held());
    build.FileNames = {prefix, name};
    EXPECT_THROW(build.BuildAVI(), EFOpenError);
    ExpectAviHolds(build.OutputFile, {{0, PixelBlockOf(bmp), true}}, 1);
}

// ---- frame files that turn into a directory or a FIFO ----

// Breaks a hang on a FIFO: should a reader or writer block on it, this opens it from the other
// side after a while, and again and again until the test ends, so that the test fails instead
// of waiting forever.
class TFifoGuard {
public:
    explicit TFifoGuard(std::string path)
        : path_(std::move(path)), thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              auto wait = std::chrono::milliseconds(10000);
              while (!done_.wait_for(lock, wait, [this] { return finished_; })) {
                  hung_ = true;
                  const int r = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
                  const int w = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                  ::close(w);
                  ::close(r);
                  wait = std::chrono::milliseconds(100);
              }
          }) {}
    ~TFifoGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    bool Hung() {
        std::lock_guard<std::mutex> lock(mutex_);
        return hung_;
    }

private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool hung_ = false;
    std::thread thread_;
};

enum class TSwap { Directory, Fifo };

void SwapFor(const std::string& path, TSwap kind) {
    fs::remove(path);
    if (kind == TSwap::Directory) {
        fs::create_directory(path);
    } else {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
}

struct TSwapCase {
    const char* name;
    TSwap kind;
    bool duringTheBuild; // swapped while the frame before it is being written
};

void PrintTo(const TSwapCase& c, std::ostream* os) {
    *os << c.name;
}

class SwappedFrame : public Hostile, public ::testing::WithParamInterface<TSwapCase> {};

TEST_P(SwappedFrame, EndsTheBuildWithCannotOpenAndACompleteFile) {
    const TSwapCase& c = GetParam();
    std::vector<std::vector<uint8_t>> frames;
    for (uint8_t i = 0; i < 3; ++i) {
        TBmpShape shape;
        shape.seed = i;
        frames.push_back(MakeBmp(shape));
        build.FileNames.push_back(Write("f" + std::to_string(i) + ".bmp", frames.back()));
    }
    const std::string swapped = build.FileNames[1];
    ASSERT_TRUE(IsLoadableBitmap(swapped)); // it was listed as a bitmap
    TFifoGuard guard(swapped);
    if (c.duringTheBuild) {
        build.Jobs = 1; // read when the build comes to it, not ahead
        build.onProgress = [&](int frame) {
            if (frame == 0) {
                SwapFor(swapped, c.kind);
            }
        };
    } else {
        SwapFor(swapped, c.kind);
    }
    try {
        build.BuildAVI();
        ADD_FAILURE() << "the build read a " << c.name;
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + swapped);
    }
    EXPECT_TRUE(build.messages.empty());
    EXPECT_EQ(build.progress.size(), 1u);
    ExpectAviHolds(build.OutputFile, {{0, PixelBlockOf(frames[0]), true}}, 1);

    // Every other reader refuses it the same way.
    TPreviewImage preview;
    TMessages messages;
    TDIB dib(messages);
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { IsLoadableBitmap(swapped); }, [&] { LoadPreviewImage(swapped, preview); },
             [&] { dib.LoadFromFile(swapped); }, [&] { ReadFileList(swapped); },
             [&] { TMovieFile movie(swapped); }}) {
        try {
            read();
            ADD_FAILURE() << "a " << c.name << " was read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + swapped);
        }
    }
    EXPECT_FALSE(guard.Hung()) << "a reader blocked on the FIFO";
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SwappedFrame,
    ::testing::Values(TSwapCase{"DirectoryBeforeTheBuild", TSwap::Directory, false},
                      TSwapCase{"FifoBeforeTheBuild", TSwap::Fifo, false},
                      TSwapCase{"DirectoryDuringTheBuild", TSwap::Directory, true},
                      TSwapCase{"FifoDuringTheBuild", TSwap::Fifo, true}),
    [](const auto& info) { return std::string(info.param.name); });

class SwappedOutput : public Hostile, public ::testing::WithParamInterface<TSwap> {};

TEST_P(SwappedOutput, FailsEveryCallWithItsMessageAndIsLeftAsItIs) {
    TBmpShape shape;
    for (int i = 0; i < 2; ++i) {
        build.FileNames.push_back(Write("f" + std::to_string(i) + ".bmp", MakeBmp(shape)));
    }
    SwapFor(build.OutputFile, GetParam());
    TFifoGuard guard(build.OutputFile);
    build.BuildAVI();
    const std::vector<std::string> want = {"AVIFileCreateStream", "AVIFileSetFormat",
                                           "Error writing Image.", "Error writing Image."};
    EXPECT_EQ(build.Texts(), want);
    const fs::file_status status = fs::symlink_status(build.OutputFile);
    EXPECT_EQ(status.type(),
              GetParam() == TSwap::Directory ? fs::file_type::directory : fs::file_type::fifo);
    try {
        TMovieFile movie(build.OutputFile);
        ADD_FAILURE() << "the player opened it";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + build.OutputFile);
    }
    EXPECT_FALSE(guard.Hung()) << "the build blocked on the FIFO";
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedOutput, ::testing::Values(TSwap::Directory, TSwap::Fifo),
                         [](const auto& info) {
                             return info.param == TSwap::Directory ? "Directory" : "Fifo";
                         });

// ---- the longest list ----

TEST_F(Hostile, SixteenThousandThreeHundredSixtyEightFramesBuildAndPlayInBoundedMemory) {
    constexpr int Frames = 16368; // the list's capacity
    std::vector<std::vector<uint8_t>> kinds;
    std::vector<std::string> paths;
    for (uint8_t i = 0; i < 16; ++i) {
        TBmpShape shape;
        shape.width = 2;
        shape.height = 2;
        shape.seed = i;
        kinds.push_back(PixelBlockOf(MakeBmp(shape)));
        paths.push_back(Write("k" + std::to_string(i) + ".bmp", MakeBmp(shape)));
    }
    std::vector<TSample> samples;
    int64_t pos = 0;
    for (int i = 0; i < Frames; ++i) {
        build.FileNames.push_back(paths[static_cast<size_t>(i % 16)]);
        build.durations.push_back(i % 3 + 1);
        samples.push_back({pos, kinds[static_cast<size_t>(i % 16)], true});
        pos += i % 3 + 1;
    }
    {
        const TPeakGrowth peak;
        build.BuildAVI();
        EXPECT_LT(peak.Kb(), MaxGrowthKb) << "the build's peak grew by " << peak.Kb() << " KiB";
    }
    EXPECT_TRUE(build.messages.empty());
    ASSERT_EQ(build.progress.size(), static_cast<size_t>(Frames));
    EXPECT_EQ(build.progress.back(), "Working On 16368 of 16368");
    ExpectAviHolds(build.OutputFile, samples, pos); // the sum of the durations

    const TPeakGrowth peak;
    const TPlayed played = Play(build.OutputFile);
    EXPECT_LT(peak.Kb(), MaxGrowthKb) << "playing's peak grew by " << peak.Kb() << " KiB";
    EXPECT_EQ(played.error, "");
    ASSERT_EQ(played.positions.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        if (played.positions[i] != samples[i].pos) {
            ADD_FAILURE() << "frame " << i << " plays at " << played.positions[i];
            break;
        }
    }
}

} // namespace

// The frames' order on the batch builder's command line: --sort, folders (--recursive), the
// numbers a series lacks, --reverse and --bounce (in every kind, and kept in projects).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "framelist/PlayOrder.h"
#include "framelist/Project.h"
#include "support/AviCheck.h"
#include "support/Demux.h"
#include "support/Fixtures.h"
#include "support/Movie.h"
#include "support/RiffWalker.h"
#include "support/RunProgram.h"
#include "support/SoundFiles.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <webp/demux.h>

namespace {

namespace fs = std::filesystem;

class CliOrder : public ::testing::Test {
protected:
    // A bitmap of its own pixels at name (within the test's folder); its pixel block kept.
    void Frame(const std::string& name) {
        TBmpShape shape;
        shape.seed = static_cast<uint8_t>(++seed);
        const std::vector<uint8_t> bmp = MakeBmp(shape);
        WriteBytes(dir.File(name), bmp);
        blocks[name] = PixelBlockOf(bmp);
    }
    // One sample a period, the frames named in order.
    std::vector<TSample> Samples(const std::vector<std::string>& order) {
        std::vector<TSample> s;
        for (const std::string& name : order) {
            s.push_back({static_cast<int64_t>(s.size()), blocks.at(name), true});
        }
        return s;
    }
    TRun Run(const std::vector<std::string>& args) {
        TRunInput input;
        input.folder = dir.Path();
        return RunProgram(FW_CLI_BINARY, args, input);
    }
    // Standard error without the progress lines.
    static std::string Said(const std::string& err) {
        std::string said;
        for (size_t start = 0; start < err.size();) {
            const size_t end = std::min(err.find('\n', start), err.size() - 1);
            const std::string line = err.substr(start, end - start + 1);
            if (line.rfind("Working On ", 0) != 0) {
                said += line;
            }
            start = end + 1;
        }
        return said;
    }
    TTempDir dir;
    int seed = 0;
    std::map<std::string, std::vector<uint8_t>> blocks;
};

// ---- --sort and the numbers a series lacks ----

struct TSortCase {
    const char* name;
    std::vector<std::string> options;
    bool numeric; // built in numeric order, else in the shell's byte order
};

void PrintTo(const TSortCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSort : public CliOrder, public ::testing::WithParamInterface<TSortCase> {};

TEST_P(CliSort, ASeriesGivenInTheShellsOrder) {
    std::vector<std::string> numeric;
    for (int i = 1; i <= 200; ++i) {
        if (i != 42) {
            numeric.push_back("IMG_" + std::to_string(i) + ".bmp");
            Frame(numeric.back());
        }
    }
    std::vector<std::string> shell = numeric;
    std::sort(shell.begin(), shell.end()); // what IMG_*.bmp expands to: IMG_1, IMG_10, ...
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(), {"-o", "out.avi"});
    args.insert(args.end(), shell.begin(), shell.end());
    const TRun r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(dir.File("out.avi"), Samples(GetParam().numeric ? numeric : shell), 199);
    // Whatever the order, the series lacks 42.
    EXPECT_EQ(Said(r.err), "The frames are the numbered series IMG_1.bmp to IMG_200.bmp with 1 "
                           "number missing: 42.\n"
                           "Built out.avi: 199 frames, 199 periods at 8 frames per second.\n");
}

INSTANTIATE_TEST_SUITE_P(Orders, CliSort,
                         ::testing::Values(TSortCase{"Natural", {"--sort", "natural"}, true},
                                           TSortCase{"Name", {"--sort=name"}, false},
                                           TSortCase{"None", {"--sort", "none"}, false},
                                           TSortCase{"NoneByDefault", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliOrder, SortedFramesKeepTheirOwnDurationsAndDurationsCountTheSortedPositions) {
    for (const char* name : {"a2.bmp", "a10.bmp", "a1.bmp"}) {
        Frame(name);
    }
    TProject p;
    p.Frames = {{dir.File("a10.bmp"), 5}, {dir.File("a2.bmp"), 2}};
    SaveProject(dir.File("p.flickwright"), p);
    // The project's frames bring their durations along; a1.bmp takes --durations' first. (Names
    // are sorted as the list holds them: a project's are absolute, so this one is too.)
    const TRun r = Run({"-q", "--sort", "natural", "-o", "p.avi", "--durations", "3",
                        "p.flickwright", dir.File("a1.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(dir.File("p.avi"),
                   {{0, blocks["a1.bmp"]}, {3, blocks["a2.bmp"]}, {5, blocks["a10.bmp"]}}, 10);
}

TEST_F(CliOrder, AnUnknownOrderIsAUsageError) {
    Frame("a.bmp");
    const TRun r = Run({"--sort", "date", "a.bmp"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "flickwright-build: No such order: date (one of natural, name, none)\n"
                     "Try 'flickwright-build --help'.\n");
}

// ---- folders ----

class CliFolder : public CliOrder {
protected:
    CliFolder() {
        fs::create_directory(dir.File("shots"));
        for (int i = 20; i >= 1; --i) {
            Frame("shots/s" + std::to_string(i) + ".bmp");
        }
        for (const char* other : {"shots/notes.txt", "shots/list.lst", "shots/readme"}) {
            std::ofstream(dir.File(other)) << "not an image\n";
        }
        Frame("shots/.hidden.bmp");
        fs::create_directory(dir.File("shots/more"));
        Frame("shots/more/m1.bmp");
        Frame("shots/more/m2.bmp");
    }
    std::vector<std::string> Shots() const {
        std::vector<std::string> names;
        for (int i = 1; i <= 20; ++i) {
            names.push_back("shots/s" + std::to_string(i) + ".bmp");
        }
        return names;
    }
};

TEST_F(CliFolder, BringsItsImagesInNaturalOrderAndNamesTheOthers) {
    // Twice: the movie the first run left in the folder is not taken the second time.
    for (int run = 0; run < 2; ++run) {
        const TRun r = Run({"-o", "shots/out.avi", "shots"});
        ASSERT_EQ(r.status, 0) << r.err;
        ExpectAviHolds(dir.File("shots/out.avi"), Samples(Shots()), 20);
        EXPECT_EQ(Said(r.err),
                  "shots holds 3 files that are not images, left out: list.lst, notes.txt, "
                  "readme.\n"
                  "shots holds 1 sub-folder, not entered (--recursive takes the images of "
                  "sub-folders too).\n"
                  "Built shots/out.avi: 20 frames, 20 periods at 8 frames per second.\n");
    }
}

TEST_F(CliFolder, RecursiveTakesTheSubFoldersImagesInTheirPlace) {
    const TRun r = Run({"-q", "--recursive", "-o", "out.avi", "shots/", "shots/s3.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> order = {"shots/more/m1.bmp", "shots/more/m2.bmp"}; // "more" < "s1"
    for (const std::string& s : Shots()) {
        order.push_back(s);
    }
    order.push_back("shots/s3.bmp"); // the FILEs' own order stays: the folder, then the frame
    ExpectAviHolds(dir.File("out.avi"), Samples(order), 23);
}

TEST_F(CliFolder, AFolderPastTheListsRoomStopsTheRun) {
    // The list leaves room for 18 more frames; the folder brings 20.
    std::ofstream list(dir.File("many.lst"));
    for (int i = 0; i < 16368 - 18; ++i) {
        list << "shots/s1.bmp\n";
    }
    list.close();
    const TRun r = Run({"-o", "out.avi", "many.lst", "shots"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "flickwright-build: shots brings more than 16368 frames, the most a frame "
                     "list holds\n");
    EXPECT_FALSE(fs::exists(dir.File("out.avi")));
}

TEST_F(CliFolder, AProjectSavedFromAFolderKeepsItsFrames) {
    const TRun r = Run({"--save-project", "shots.flickwright", "shots"});
    ASSERT_EQ(r.status, 0) << r.err;
    const TProject p = ReadProject(dir.File("shots.flickwright"));
    ASSERT_EQ(p.Frames.size(), 20u);
    EXPECT_EQ(p.Frames.back().File, dir.File("shots/s20.bmp"));
    // The note is said on a save too.
    EXPECT_NE(r.err.find("shots holds 3 files that are not images"), std::string::npos) << r.err;
}

// A folder without images, once an unreadable frame, brings none and says so.
TEST_F(CliOrder, AnEmptyFolderAmongTheFramesBringsNoneAndSaysSo) {
    Frame("a.bmp");
    Frame("b.bmp");
    fs::create_directory(dir.File("none.bmp"));
    const TRun r = Run({"-o", "out.avi", "a.bmp", "none.bmp", "b.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Said(r.err), "none.bmp holds no images.\n"
                           "Built out.avi: 2 frames, 2 periods at 8 frames per second.\n");
    ExpectAviHolds(dir.File("out.avi"), Samples({"a.bmp", "b.bmp"}), 2);
}

// A folder is a folder whatever its name says.
class CliFolderNamed : public CliOrder, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliFolderNamed, LikeAListOrAProjectIsStillAFolder) {
    fs::create_directory(dir.File(GetParam()));
    Frame(std::string(GetParam()) + "/b.bmp");
    Frame(std::string(GetParam()) + "/a.bmp");
    const TRun r = Run({"-q", "-o", "out.avi", GetParam()});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(
        dir.File("out.avi"),
        Samples({std::string(GetParam()) + "/a.bmp", std::string(GetParam()) + "/b.bmp"}), 2);
}

INSTANTIATE_TEST_SUITE_P(Names, CliFolderNamed,
                         ::testing::Values("x.flickwright", "x.lst", "x.ffconcat"));

// ---- --reverse and --bounce ----

TEST_F(CliOrder, ReverseBuildsTheFramesBackwardsWithTheirHolds) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        Frame(name);
    }
    const TRun r =
        Run({"-q", "--reverse", "-o", "r.avi", "--durations", "1,3,2", "a.bmp", "b.bmp", "c.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(dir.File("r.avi"),
                   {{0, blocks["c.bmp"]}, {2, blocks["b.bmp"]}, {5, blocks["a.bmp"]}}, 6);
}

TEST_F(CliOrder, ABouncedProjectKeepsItsSwitchAndBuildsIt) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        Frame(name);
    }
    TRun r = Run({"--save-project", "p.flickwright", "--save-concat", "p.ffconcat", "--bounce",
                  "-o", "p.avi", "--durations", "1,3,2", "a.bmp", "b.bmp", "c.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Saved project p.flickwright: 3 frames.\n"
                     "Saved concat script p.ffconcat: 4 frames.\n");
    const TProject p = ReadProject(dir.File("p.flickwright"));
    EXPECT_EQ(p.Frames.size(), 3u); // the list as it is, the bounce a switch
    EXPECT_EQ(p.Options, (std::map<std::string, bool>{{BounceOption, true}}));
    const std::vector<TSample> bounced = {
        {0, blocks["a.bmp"]}, {1, blocks["b.bmp"]}, {4, blocks["c.bmp"]}, {6, blocks["b.bmp"]}};
    r = Run({"p.flickwright"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.err.find("Built " + dir.File("p.avi") + ": 4 frames, 9 periods at 8 frames per second."),
        std::string::npos)
        << r.err;
    ExpectAviHolds(dir.File("p.avi"), bounced, 9);
    // The script has no switch: it lists the frames as the movie plays them.
    r = Run({"-q", "-o", "s.avi", "p.ffconcat"});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectAviHolds(dir.File("s.avi"), bounced, 9);
}

TEST_F(CliOrder, BounceOfTwoFramesSaysItChangesNothing) {
    Frame("a.bmp");
    Frame("b.bmp");
    const TRun r = Run({"--bounce", "-o", "two.avi", "a.bmp", "b.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Said(r.err), "Bounce changes nothing for 2 frames: going back to the second frame "
                           "adds none.\n"
                           "Built two.avi: 2 frames, 2 periods at 8 frames per second.\n");
    ExpectAviHolds(dir.File("two.avi"), {{0, blocks["a.bmp"]}, {1, blocks["b.bmp"]}}, 2);
}

// What libavformat reads of a movie of any kind: each packet's start and the whole length in
// seconds, and which of the pictures each decoded frame is.
struct TPlayed {
    std::string error;
    std::vector<double> starts;
    double total = 0;
    std::vector<int> pictures;
};

// The picture of pictures that frame is nearest to (by PSNR).
int Nearest(const TPicture& frame, const std::vector<TPicture>& pictures) {
    int best = -1;
    double bestPsnr = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (const double psnr = Psnr(frame, pictures[i]); psnr > bestPsnr) {
            bestPsnr = psnr;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// libavformat 5.1 has no reader of animated WebP: libwebp's animation decoder reads it, each
// frame's timestamp the millisecond it ends at.
TPlayed ReadWebpPlayed(const std::string& path, const std::vector<TPicture>& pictures) {
    TPlayed p;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        p.error = "cannot decode";
        return p;
    }
    uint8_t* pixels = nullptr;
    int end = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        p.starts.push_back(end / 1000.0);
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &end)) {
            p.error = "a frame does not decode";
            break;
        }
        TPicture frame;
        frame.width = static_cast<int>(info.canvas_width);
        frame.height = static_cast<int>(info.canvas_height);
        for (int i = 0; i < frame.width * frame.height; ++i) {
            frame.bgr.insert(frame.bgr.end(), pixels + 4 * i, pixels + 4 * i + 3);
        }
        p.pictures.push_back(Nearest(frame, pictures));
    }
    p.total = end / 1000.0;
    WebPAnimDecoderDelete(decoder);
    return p;
}

TPlayed ReadPlayed(const std::string& path, const std::vector<TPicture>& pictures) {
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".webp") == 0) {
        return ReadWebpPlayed(path, pictures);
    }
    TPlayed p;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
        p.error = "cannot open";
        return p;
    }
    avformat_find_stream_info(fmt, nullptr);
    AVPacket* pkt = av_packet_alloc();
    const AVRational tb = fmt->streams[0]->time_base;
    double end = 0;
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->size > 0) {
            p.starts.push_back(pkt->pts * av_q2d(tb));
            end = std::max(end, (pkt->pts + pkt->duration) * av_q2d(tb));
        }
        av_packet_unref(pkt);
    }
    // In presentation order: with B-frames the packets come in decoding order.
    std::sort(p.starts.begin(), p.starts.end());
    p.total = fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : end;
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    const TDecodedMovie movie = DecodeMovie(path, nullptr);
    p.error = movie.error;
    for (const TDecodedFrame& f : movie.frames) {
        p.pictures.push_back(Nearest(f.picture, pictures));
    }
    return p;
}

class CliBounceKind : public CliOrder, public ::testing::WithParamInterface<const char*> {};

// Frames held 1, 3, 2 bounce as 1, 2, 3, 2 held 1, 3, 2, 3: 9 periods, 1.125 s at 8 fps.
TEST_P(CliBounceKind, HoldsEachFrameAndLastsTheWholeBounce) {
    av_log_set_level(AV_LOG_ERROR);
    std::vector<TPicture> pictures;
    std::vector<std::string> args = {"-o", std::string("b.") + GetParam(), "--bounce",
                                     "--durations", "1,3,2"};
    for (int i = 0; i < 3; ++i) {
        pictures.push_back(MakePicture(64, 48, 4 * i));
        WriteBytes(dir.File("f" + std::to_string(i) + ".bmp"), BmpOf(pictures.back()));
        args.push_back("f" + std::to_string(i) + ".bmp");
    }
    const TRun r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(": 4 frames, 9 periods at 8 frames per second"), std::string::npos)
        << r.err;
    const TPlayed p = ReadPlayed(dir.File(std::string("b.") + GetParam()), pictures);
    EXPECT_EQ(p.error, "");
    // GIF counts in hundredths of a second, WebP in milliseconds.
    const std::string kind = GetParam();
    const double tolerance = kind == "gif" ? 0.01 : kind == "webp" ? 0.001 : 1e-6;
    const std::vector<double> starts = {0, 0.125, 0.5, 0.75};
    ASSERT_EQ(p.starts.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(p.starts[i], starts[i], tolerance) << i;
    }
    EXPECT_NEAR(p.total, 1.125, tolerance);
    EXPECT_EQ(p.pictures, (std::vector<int>{0, 1, 2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliBounceKind,
                         ::testing::Values("avi", "mp4", "mov", "mkv", "webm", "gif", "apng",
                                           "webp"));

// What GStreamer's AVI reader and decoders make of a movie of pictures of that size: each
// frame's start and which of the pictures it is.
TPlayed GstreamerPlayed(const std::string& path, const std::string& folder,
                        const std::vector<TPicture>& pictures) {
    TPlayed p;
    fs::create_directories(folder);
    const TRun r =
        RunProgram("/usr/bin/gst-launch-1.0",
                   {"-v", "filesrc", "location=" + path, "!", "avidemux", "!", "decodebin", "!",
                    "videoconvert", "!", "video/x-raw,format=BGR", "!", "identity", "silent=false",
                    "!", "multifilesink", "location=" + folder + "/f%05d.bgr"});
    if (r.status != 0) {
        p.error = "gst-launch-1.0: " + r.err + r.out;
        return p;
    }
    for (size_t at = 0;
         (at = r.out.find("identity0: last-message = chain", at)) != std::string::npos; ++at) {
        const size_t pts = r.out.find("pts: ", at);
        int h = 0, m = 0;
        double sec = 0;
        if (pts != std::string::npos &&
            std::sscanf(r.out.c_str() + pts, "pts: %d:%d:%lf", &h, &m, &sec) == 3) {
            p.starts.push_back(h * 3600.0 + m * 60.0 + sec);
        }
    }
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%05d.bgr", i);
        if (!fs::exists(folder + name)) {
            break;
        }
        TPicture frame;
        frame.width = pictures.at(0).width;
        frame.height = pictures.at(0).height;
        frame.bgr = ReadBytes(folder + name);
        p.pictures.push_back(frame.bgr.size() == pictures[0].bgr.size() ? Nearest(frame, pictures)
                                                                        : -1);
    }
    return p;
}

struct TStoreCase {
    const char* compressor;          // empty: uncompressed
    bool once;                       // the way back refers to the pictures stored on the way there
    const char* keyFrames = nullptr; // --keyframes
};

void PrintTo(const TStoreCase& c, std::ostream* os) {
    *os << (*c.compressor ? c.compressor : "uncompressed")
        << (c.keyFrames ? std::string(", key frames every ") + c.keyFrames : "");
}

class CliBounceStore : public CliOrder, public ::testing::WithParamInterface<TStoreCase> {};

// Frames held 1, 3, 2 bounce into an AVI as 1, 2, 3, 2. Where every frame stands alone the
// way back lists the picture stored on the way there, so the file is smaller than one of the
// frames named in that order by the one picture repeated; a compressor whose frames depend on
// the ones before writes it again, as that list does. Either way the readers show the same.
TEST_P(CliBounceStore, TheWayBackShowsThePicturesStoredOnTheWayThere) {
    av_log_set_level(AV_LOG_ERROR);
    const TStoreCase c = GetParam();
    std::vector<TPicture> pictures;
    std::vector<std::string> frames;
    for (int i = 0; i < 3; ++i) {
        pictures.push_back(MakePicture(64, 48, 4 * i));
        frames.push_back("f" + std::to_string(i) + ".bmp");
        WriteBytes(dir.File(frames.back()), BmpOf(pictures.back()));
    }
    std::vector<std::string> bounce = {"-q", "-o", "b.avi", "--bounce", "--durations", "1,3,2"};
    std::vector<std::string> listed = {"-q", "-o", "l.avi", "--durations", "1,3,2,3"};
    if (*c.compressor) {
        for (auto* args : {&bounce, &listed}) {
            args->insert(args->end(), {"-c", c.compressor});
            if (c.keyFrames) {
                args->insert(args->end(), {"--keyframes", c.keyFrames});
            }
        }
    }
    bounce.insert(bounce.end(), frames.begin(), frames.end());
    listed.insert(listed.end(), {frames[0], frames[1], frames[2], frames[1]});
    TRun r = Run(bounce);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run(listed);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string b = dir.File("b.avi");
    const std::string l = dir.File("l.avi");

    const TRiffWalker wb(b);
    const TRiffWalker wl(l);
    ASSERT_TRUE(wb.Ok() && wl.Ok()) << wb.errors << wl.errors;
    const std::vector<TIndexEntry> eb = wb.StandardIndex(wb.SuperIndex().at(0).offset);
    const std::vector<TIndexEntry> el = wl.StandardIndex(wl.SuperIndex().at(0).offset);
    ASSERT_EQ(eb.size(), 9u);
    ASSERT_EQ(el.size(), 9u);
    if (c.once) {
        EXPECT_EQ(eb[6].chunk, eb[1].chunk);
        const uint64_t repeated = 8 + el[6].size + (el[6].size & 1);
        EXPECT_EQ(fs::file_size(l) - fs::file_size(b), repeated);
        EXPECT_EQ(wb.MoviChunkCount(), 8u);
        EXPECT_NE(wb.MainHeader().at(3) & 0x20, 0u) << "AVIF_MUSTUSEINDEX";
    } else {
        EXPECT_TRUE(ReadBytes(b) == ReadBytes(l)) << "the same bytes as the frames listed";
    }

    // libavformat, through either index: the packets of the frames listed, at their positions.
    for (bool odml : {true, false}) {
        SCOPED_TRACE(odml ? "OpenDML index" : "idx1");
        const TDemuxed db = Demux(b, odml);
        const TDemuxed dl = Demux(l, odml);
        EXPECT_EQ(db.error, "");
        ASSERT_EQ(db.packets.size(), 4u);
        ASSERT_EQ(dl.packets.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(db.packets[i].pts, dl.packets[i].pts) << i;
            EXPECT_TRUE(db.packets[i].data == dl.packets[i].data) << i;
            EXPECT_EQ(db.packets[i].key, dl.packets[i].key) << i;
        }
    }
    const std::vector<double> starts = {0, 0.125, 0.5, 0.75};
    const TPlayed lavf = ReadPlayed(b, pictures);
    EXPECT_EQ(lavf.error, "");
    EXPECT_EQ(lavf.starts, starts);
    EXPECT_EQ(lavf.pictures, (std::vector<int>{0, 1, 2, 1}));
    if (!fs::exists("/usr/bin/gst-launch-1.0")) {
        GTEST_SKIP() << "GStreamer is not installed";
    }
    const TPlayed gst = GstreamerPlayed(b, dir.File("gst"), pictures);
    EXPECT_EQ(gst.error, "");
    EXPECT_EQ(gst.starts, starts);
    EXPECT_EQ(gst.pictures, (std::vector<int>{0, 1, 2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Compressors, CliBounceStore,
                         ::testing::Values(TStoreCase{"", true}, TStoreCase{"MJPG", true},
                                           TStoreCase{"HFYU", true}, TStoreCase{"MPNG", true},
                                           TStoreCase{"MSVC", true, "1"}, // every frame a key
                                           TStoreCase{"MSVC", false}, TStoreCase{"cvid", false}));

// With a soundtrack the way back's entries lie among the sound's chunks: both streams read
// as those of the frames named in that order.
TEST_F(CliOrder, ABouncedAviKeepsItsSoundAsTheListedFramesDo) {
    av_log_set_level(AV_LOG_ERROR);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        Frame(name);
    }
    WriteWav(dir.File("clicks.wav"), ClickTrack(44100, 2, 2.0, {0.3, 0.9}));
    TRun r = Run({"-q", "--bounce", "-o", "b.avi", "--sound", "clicks.wav", "--durations", "1,3,2",
                  "a.bmp", "b.bmp", "c.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"-q", "-o", "l.avi", "--sound", "clicks.wav", "--durations", "1,3,2,3", "a.bmp",
             "b.bmp", "c.bmp", "b.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string b = dir.File("b.avi");
    const std::string l = dir.File("l.avi");
    EXPECT_EQ(fs::file_size(l) - fs::file_size(b), 8 + blocks["b.bmp"].size());
    const TDecodedSound sb = DecodeSound(b);
    const TDecodedSound sl = DecodeSound(l);
    EXPECT_EQ(sb.error, "");
    EXPECT_EQ(sb.start, sl.start);
    EXPECT_TRUE(sb.sound.samples == sl.sound.samples);
    EXPECT_EQ(ClickTimes(sb), ClickTimes(sl));
    const TDecodedMovie mb = DecodeMovie(b, nullptr);
    const TDecodedMovie ml = DecodeMovie(l, nullptr);
    EXPECT_EQ(mb.error, "");
    ASSERT_EQ(mb.frames.size(), 4u);
    ASSERT_EQ(ml.frames.size(), 4u);
    for (size_t i = 0; i < mb.frames.size(); ++i) {
        EXPECT_EQ(mb.frames[i].pts, ml.frames[i].pts) << i;
        EXPECT_TRUE(mb.frames[i].picture.bgr == ml.frames[i].picture.bgr) << i;
    }
}

// A bounce whose last frame holds no picture goes back to the one before it, which is then
// written again: readers take a second entry for the chunk listed last as the same sample.
TEST_F(CliOrder, ABounceBackToThePictureListedLastWritesItAgain) {
    for (const char* name : {"a.bmp", "b.bmp"}) {
        Frame(name);
    }
    WriteBytes(dir.File("c.bmp"), {'B', 'M', 0, 0}); // no frame: an empty sample
    const TRun r =
        Run({"-q", "--bounce", "-o", "e.avi", "--durations", "1,3,2", "a.bmp", "b.bmp", "c.bmp"});
    ASSERT_EQ(r.status, 1) << r.err; // the frame that holds none is reported
    ExpectAviHolds(dir.File("e.avi"),
                   {{0, blocks["a.bmp"]}, {1, blocks["b.bmp"]}, {4, {}}, {6, blocks["b.bmp"]}}, 9);
    const TRiffWalker w(dir.File("e.avi"));
    EXPECT_EQ(w.MainHeader().at(3) & 0x20, 0u) << "nothing refers to an earlier chunk";
}

} // namespace

// fw_fuzz_seeds <dir>: writes the seed files of the targets whose inputs the BMP corpus does
// not supply: property streams of integer lists, file lists, small movies, images of every
// kind the image reader knows, projects and concat scripts as the program saves them, and
// command lines of the batch builder, and short sounds.
//   <dir>/intlist/  <dir>/filelist/  <dir>/player/  <dir>/image/  <dir>/project/  <dir>/concat/
//   <dir>/cli/  <dir>/sound/
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SeedMovies.h"
#include "framelist/ConcatScript.h"
#include "framelist/Filer.h"
#include "framelist/IntList.h"
#include "framelist/Project.h"
#include "image/HeifFixtures.h"
#include "support/ImageFiles.h"
#include "support/SoundFiles.h"

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {

// A path that cannot be opened leaves the stream failed and the write then does nothing, so the
// one test at the end covers both steps. Binary mode keeps the "\r\n", lone "\r" and NUL bytes of
// the seeds exactly as given.
bool Save(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The bytes come from the program's own TWriter, so these seeds have the order and value forms it
// really stores. With min equal to max, as by default, the list has no range and takes any int; a
// caller that passes a range must keep its values inside it.
std::string Stream(const std::vector<int>& values, int min = 0, int max = 0) {
    TIntegerList list;
    list.Min = min;
    list.Max = max;
    for (const int v : values) {
        list.Add(v);
    }
    std::vector<std::uint8_t> bytes;
    TWriter writer(bytes);
    writer.WriteProperties(list);
    return std::string(bytes.begin(), bytes.end());
}

int WriteIntListSeeds(const fs::path& dir) {
    // The parentheses matter: they give MaxValues elements of 1, while braces would give a list of
    // just two numbers.
    std::vector<int> full(TIntegerList::MaxValues, 1);
    // The values of "all-forms" stand on both sides of the 8-bit and 16-bit limits (127 and 128,
    // -32768 and -32769) and at the ends of int, so a change in how wide a value is stored shows
    // up here.
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"empty", Stream({})},
        {"max-and-values", Stream({5, 1000000}, 0, 1000000)},
        {"all-forms",
         Stream({0, -128, 127, -129, 128, -32768, 32767, -32769, 32768, INT32_MIN, INT32_MAX})},
        {"range", Stream({1, 10, 5}, 1, 10)},
        {"full", Stream(full)},
        // Values first, then a range that they break: the stream order the writer never makes.
        {"values-then-range",
         std::string("\x08Integers\x01\x02\x05\x02\x07\x00\x03Min\x02\x01\x03Max\x02\x06\x00", 27)},
    };
    for (const auto& [name, bytes] : seeds) {
        Save(dir / name, bytes);
    }
    return static_cast<int>(seeds.size());
}

int WriteFileListSeeds(const fs::path& dir) {
    std::string lf, wide;
    // The lines add up to 7090 bytes: 10 of 16, 90 of 17 and 300 of 18. Byte 4096 falls inside a
    // name, after "/tmp/frame23" of frame233, so a reader that works in blocks has to join the two
    // halves.
    for (int i = 0; i < 400; ++i) {
        lf += "/tmp/frame" + std::to_string(i) + ".bmp\n"; // several 4096-byte blocks
    }
    // The second line is 4200 characters, longer than a 4096-byte block, so wherever it starts it
    // cannot lie within a single one.
    wide = std::string(300, 'x') + "\r\n" + std::string(4200, 'y') + "\n";
    // The literal of "ctrl-z" is split because "\x1a" would otherwise take the following "c" as
    // another hex digit. "nul" gives its length, 9, because a string made from the bare literal
    // would end at the NUL after "a".
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"crlf", "C:\\A.BMP\r\nC:\\B.BMP\r\n"},
        {"lf-no-last-end", "a.bmp\nb.bmp\nc.bmp"},
        {"cr-only", "a.bmp\rb.bmp\r\rc.bmp\r"},
        {"ctrl-z", std::string("a.bmp\r\nb.bmp\x1a"
                               "c.bmp\r\n")},
        {"blank-lines", "\r\n\n\r\na.bmp\r\n"},
        {"blocks", lf},
        {"long-lines", wide},
        {"nul", std::string("a\0b.bmp\r\n", 9)},
    };
    for (const auto& [name, bytes] : seeds) {
        Save(dir / name, bytes);
    }
    return static_cast<int>(seeds.size());
}

// HEIC and AVIF stills through libheif's encoders: lossy and lossless, with alpha, turned by
// their own rotation with an EXIF block beside it.
int WriteHeifSeeds(const fs::path& dir) {
    THeifOptions lossy;
    lossy.lossless = false;
    THeifOptions alpha;
    alpha.alpha = true;
    THeifOptions turned;
    turned.orientation = heif_orientation_rotate_90_cw;
    turned.exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12, 0,
                   3,   0,   0, 0,  1, 0, 6, 0, 0, 0, 0, 0,    0}; // Orientation 6
    const std::pair<const char*, THeifOptions> kinds[] = {
        {"lossy", lossy}, {"lossless", {}}, {"alpha", alpha}, {"turned", turned}};
    int written = 0;
    for (const auto& [format, suffix] :
         {std::pair{heif_compression_HEVC, ".heic"}, std::pair{heif_compression_AV1, ".avif"}}) {
        for (const auto& [name, options] : kinds) {
            THeifOptions o = options;
            o.format = format;
            const std::vector<std::uint8_t> bytes = EncodeHeif(MakeRgba(13, 7, 3, o.alpha), o);
            if (!bytes.empty() &&
                Save(dir / (std::string(name) + suffix), std::string(bytes.begin(), bytes.end()))) {
                ++written;
            }
        }
    }
    return written;
}

// Small pictures through libavcodec's image encoders, one per kind and layout.
int WriteImageSeeds(const fs::path& dir) {
    struct TKind {
        const char* name;
        const char* encoder;
        AVPixelFormat format;
        const char* muxer;
        std::vector<std::string> options;
        bool alpha;
        int colours;
    };
    const TKind kinds[] = {
        {"rgb.png", "png", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0},
        {"rgba.png", "png", AV_PIX_FMT_RGBA, "image2pipe", {}, true, 0},
        {"palette.png", "png", AV_PIX_FMT_PAL8, "image2pipe", {}, false, 16},
        {"grey16.png", "png", AV_PIX_FMT_GRAY16BE, "image2pipe", {}, false, 0},
        {"420.jpg", "mjpeg", AV_PIX_FMT_YUVJ420P, "image2pipe", {}, false, 0},
        {"444.jpg", "mjpeg", AV_PIX_FMT_YUVJ444P, "image2pipe", {}, false, 0},
        {"rgba.tif", "tiff", AV_PIX_FMT_RGBA, "image2pipe", {}, true, 0},
        {"palette.tif", "tiff", AV_PIX_FMT_PAL8, "image2pipe", {}, false, 16},
        {"lossless.webp", "libwebp", AV_PIX_FMT_BGRA, "image2pipe", {"lossless=1"}, true, 0},
        {"lossy.webp", "libwebp", AV_PIX_FMT_YUV420P, "image2pipe", {}, false, 0},
        {"still.gif", "gif", AV_PIX_FMT_PAL8, "gif", {}, false, 8},
        {"rgba.tga", "targa", AV_PIX_FMT_BGRA, "image2pipe", {}, true, 0},
        {"palette.tga", "targa", AV_PIX_FMT_PAL8, "image2pipe", {}, false, 8},
        {"rgb.ppm", "ppm", AV_PIX_FMT_RGB24, "image2pipe", {}, false, 0},
        {"grey.pgm", "pgm", AV_PIX_FMT_GRAY8, "image2pipe", {}, false, 0},
        {"rgba.qoi", "qoi", AV_PIX_FMT_RGBA, "image2pipe", {}, true, 0},
        {"argb.bmp", "bmp", AV_PIX_FMT_BGRA, "image2pipe", {}, true, 0},
    };
    int written = 0;
    for (const TKind& k : kinds) {
        const std::vector<std::uint8_t> bytes = EncodeImage(
            k.encoder, k.format, MakeRgba(13, 7, 3, k.alpha, k.colours), k.muxer, k.options);
        if (!bytes.empty() && Save(dir / k.name, std::string(bytes.begin(), bytes.end()))) {
            ++written;
        }
    }
    return written + WriteHeifSeeds(dir);
}

// Projects as the program saves them: empty, compressed, with options, frames below the
// project's folder and beside it.
int WriteProjectSeeds(const fs::path& dir) {
    // Nothing is written at this path. ProjectText gets it as the project's own place, against
    // which "/frames/a.bmp" lies below the folder and "/elsewhere/c.jpg" outside it; the seeds
    // themselves go to dir.
    const std::string file = "/frames/walk.flickwright";
    TProject plain;
    plain.Frames = {{"/frames/a.bmp", 1}, {"/frames/b.png", 3}, {"/elsewhere/c.jpg", 1000000}};
    TProject compressed = plain;
    // The rate 10000 and the 4194303 below are the highest values that CheckLimits in the project
    // fuzzer accepts.
    compressed.FrameRate = 10000;
    compressed.OutputFile = "/frames/out/walk.mp4";
    compressed.Compression = {"MJPG", 8000, 10, 4194303};
    compressed.Options = {{"AutoPlay AVI After Build", true}, {"Draw File Names", false}};
    TProject named = plain;
    // -1 is the lowest value CheckLimits accepts for each of the three numbers. This project is
    // copied from plain, so it has none of the options set in compressed.
    named.Compression = {"libx264", -1, -1, -1};
    // A space and letters outside ASCII, which the written project must bring back unchanged.
    named.Frames.push_back({"/frames/sub dir/\u00e9t\u00e9.bmp", 2});
    const std::vector<std::pair<const char*, TProject>> seeds = {
        {"empty.flickwright", TProject{}},
        {"plain.flickwright", plain},
        {"compressed.flickwright", compressed},
        {"named.flickwright", named},
    };
    for (const auto& [name, project] : seeds) {
        Save(dir / name, ProjectText(project, file));
    }
    return static_cast<int>(seeds.size());
}

// Concat scripts as the program exports them, and the forms ffmpeg's own scripts take.
int WriteConcatSeeds(const fs::path& dir) {
    const std::string file = "/frames/walk.ffconcat";
    // The name "it's.png" holds a single quote, the character ffconcat also uses to quote names,
    // so the script has to escape it.
    const std::vector<TProjectFrame> frames = {
        {"/frames/a.bmp", 1}, {"/frames/it's.png", 3}, {"/elsewhere/c.jpg", 1000000}};
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"at-8.ffconcat", ConcatScriptText(frames, 8, file)},
        {"at-10000.ffconcat", ConcatScriptText(frames, 10000, file)},
        {"at-1.ffconcat", ConcatScriptText({{"/frames/one.bmp", 7}}, 1, file)},
        {"forms.ffconcat", "# made by hand\r\nffconcat version 1.0\r\n\r\nfile a\\ b.bmp\n"
                           "duration 00:01:02.5\nfile 'c'\\''d.bmp'\nduration 40ms\n"
                           "file e.bmp\nduration 1500us\nfile e.bmp\n"},
    };
    for (const auto& [name, bytes] : seeds) {
        Save(dir / name, bytes);
    }
    return static_cast<int>(seeds.size());
}

// Command lines of the batch builder, as the cli target splits its input: arguments, "%%",
// standard input, "%%", then l.lst, p.flickwright and s.ffconcat.
int WriteCommandLineSeeds(const fs::path& dir) {
    TProject project;
    project.Frames = {{"f.bmp", 2}, {"g\xff.bmp", 3}};
    project.OutputFile = "walk.mp4";
    const std::string projectText = ProjectText(project, "p.flickwright");
    const std::string script = ConcatScriptText({{"f.bmp", 1}, {"h.png", 4}}, 8, "s.ffconcat");
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"frames", "-q\n-o\nout.avi\n--durations\n1,3,2\nf.bmp\nf.bmp\nf.bmp"},
        {"list", "-r\n12\n-d\n2\nl.lst\n%%\n\n%%\nf.bmp\r\n\r\nf.bmp\n"},
        {"stdin", "-o\nx.gif\n--loop\n3\n-\n%%\nf.bmp\nl.lst\nf.bmp\r"},
        {"project", "-c\nMJPG\n--quality\n8000\np.flickwright\n%%\n\n%%\n\n%%\n" + projectText},
        {"concat", "-f\nwebp\ns.ffconcat\nf.bmp\n%%\n\n%%\n\n%%\n\n%%\n" + script},
        {"save", "--save-project\nnew.flickwright\n--save-concat\nnew.ffconcat\n--build\n"
                 "-o\nl.lst\nl.lst\np.flickwright\n%%\n\n%%\nf.bmp\n%%\n" +
                     projectText},
        {"self", "-o\np.flickwright\np.flickwright\n%%\n\n%%\n\n%%\n" + projectText},
        {"help", "--help"},
        {"bad", "-j\n0\n--keyframes\n3\n-x\nf.bmp"},
    };
    for (const auto& [name, bytes] : seeds) {
        Save(dir / name, bytes);
    }
    return static_cast<int>(seeds.size());
}

// Short sounds as the tests make them: a click track in WAV, FLAC, Ogg (Opus and Vorbis), MP3
// and M4A where this FFmpeg encodes them, mono and stereo, a WAV of 8 channels, and a WAV, a FLAC
// and an MP3 that do not say their length.
int WriteSoundSeeds(const fs::path& dir) {
    const TSoundData mono = ClickTrack(8000, 1, 0.1, {0.02});
    const TSoundData stereo = ClickTrack(48000, 2, 0.05, {0.01});
    WriteWav((dir / "mono.wav").string(), mono);
    WriteWav((dir / "eight.wav").string(), ClickTrack(16000, 8, 0.02, {0.005}));
    int written = 2;
    struct TKind {
        const char* name;
        const char* container;
        const char* encoder;
        const TSoundData& sound;
    };
    const TKind kinds[] = {
        {"stereo.flac", "flac", "flac", stereo},     {"mono.flac", "flac", "flac", mono},
        {"stereo.opus", "ogg", "libopus", stereo},   {"stereo.ogg", "ogg", "libvorbis", stereo},
        {"stereo.mp3", "mp3", "libmp3lame", stereo}, {"mono.mp3", "mp3", "libmp3lame", mono},
        {"stereo.m4a", "ipod", "aac", stereo},       {"stereo.mka", "matroska", "libopus", stereo},
    };
    for (const TKind& k : kinds) {
        if (EncodeSound((dir / k.name).string(), k.container, k.encoder, k.sound)) {
            ++written;
        }
    }
    // Files that do not say how long they last, which the soundtrack reads through.
    for (const char* kind : {"wav", "flac", "mp3"}) {
        if (WriteUnstatedLength((dir / (std::string("unstated.") + kind)).string(), kind, mono)) {
            ++written;
        }
    }
    return written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed-dir>\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const fs::path root = argv[1];
    for (const char* target :
         {"intlist", "filelist", "player", "image", "project", "concat", "cli", "sound"}) {
        fs::create_directories(root / target);
    }
    const int lists = WriteIntListSeeds(root / "intlist");
    const int texts = WriteFileListSeeds(root / "filelist");
    const int movies = WriteSeedMovies(root / "player");
    int images = WriteImageSeeds(root / "image");
    // The program's own animations: the image reader takes their first frame.
    for (const char* animation : {"webp.webp", "gif.gif"}) {
        std::error_code failed;
        if (fs::copy_file(root / "player" / animation, root / "image" / animation,
                          fs::copy_options::overwrite_existing, failed)) {
            ++images;
        }
    }
    const int projects = WriteProjectSeeds(root / "project");
    const int scripts = WriteConcatSeeds(root / "concat");
    const int commandLines = WriteCommandLineSeeds(root / "cli");
    const int sounds = WriteSoundSeeds(root / "sound");
    std::printf("seeds: %d integer-list streams, %d file lists, %d movies, %d images, %d projects, "
                "%d concat scripts, %d command lines, %d sounds in %s\n",
                lists, texts, movies, images, projects, scripts, commandLines, sounds,
                root.c_str());
    return movies > 0 && images > 0 ? 0 : 1;
}

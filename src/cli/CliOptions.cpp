/*
 * Turns the program's argument bytes into checked options, and file lists into frame names.
 * ParseCommandLine declares the options to Qt's parser, then reads the values in a fixed order,
 * handing compression, size and order to helpers that write into the same result. The output and
 * format come first, because the movie's kind follows from them and decides which compressors fit.
 * The first complaint ends the parse with its text in result.Text; Action is set only where the
 * parse succeeds. ExpandFrames works apart from this, on the inputs collected, and bounds what it
 * takes in while it reads.
 */
#include "cli/CliOptions.h"

#include <QCommandLineParser>

#include <unistd.h>

#include "common/Exceptions.h"
#include "common/InputFile.h"
#include "common/ShownName.h"
#include "compress/CompressOptions.h"
#include "compress/Compressors.h"
#include "compress/MovieFormats.h"
#include "framelist/FileList.h"

#include "builder/OutputSize.h"

namespace {

// Put after the parser's own help text. The numbers have to stay in step with what RunBatchBuild
// returns.
const char* const ExitStatuses = "\nExit status:\n"
                                 "  0    built without a message\n"
                                 "  1    built with messages, or failed\n"
                                 "  2    a command line that cannot be used\n"
                                 "  130  interrupted; the file holds the frames written so far\n";

// The parser sees each argument as Latin-1, one character for each byte, so that every argument
// comes back as the bytes it was given whether or not they are UTF-8 (names are bytes; options
// and numbers are ASCII either way).
QString Text(const std::string& bytes) {
    // Byte 0xC3 becomes the character U+00C3, and Bytes turns that back into 0xC3. Decoding as
    // UTF-8 would replace bytes that are not valid UTF-8, and the file of that name could no
    // longer be found.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The way back from Text. It is lossless for characters up to U+00FF, which is what Text makes; a
// QString from elsewhere with characters beyond that would lose them here.
std::string Bytes(const QString& s) {
    return s.toLatin1().toStdString();
}

// An integer within min..max, or false.
bool ParseInt(const QString& text, int32_t min, int32_t max, int32_t& value) {
    bool ok = false;
    // Read as 64 bits and checked against the range before the cast, so 4294967297 is refused and
    // not wrapped to 1. value is written only on success: after a failure, or when an option is
    // absent, the field keeps its default.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < min || v > max) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Only s is lowered, so tail must be given in lower case: "LIST.TXT" ends with ".txt", but nothing
// would end with ".TXT".
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) {
        return false;
    }
    for (size_t i = 0; i < tail.size(); ++i) {
        const char c = s[s.size() - tail.size() + i];
        // The cast matters for names with bytes above 0x7F: where char is signed they would be
        // negative, which std::tolower does not accept.
        if (std::tolower(static_cast<unsigned char>(c)) != tail[i]) {
            return false;
        }
    }
    return true;
}

// The compression options into result.Options, or false with the complaint in result.Text.
bool ParseCompression(const QCommandLineParser& parser, const QCommandLineOption& compressor,
                      const QCommandLineOption& quality, const QCommandLineOption& keyFrames,
                      const QCommandLineOption& dataRate, TCliParse& result) {
    TCliOptions& o = result.Options;
    if (parser.isSet(compressor)) {
        const std::string code = Bytes(parser.value(compressor));
        const TCompressor* c = FindCompressor(code);
        if (c == nullptr) {
            result.Text = "No such compressor: " + code + " (see --list-compressors)";
            return false;
        }
        // Goes by o.Format and o.Output as the command line has them; a project's output is not
        // known yet at this point.
        const TMovieFormat& kind = CliMovieFormat(o);
        if (!MovieTakes(kind, *c)) {
            result.Text =
                c->Name + " cannot be stored in " + kind.Description + " (see --list-compressors)";
            return false;
        }
        // Keeps the code of the compressor found and not the text typed, which may have been its
        // name, so that later look-ups and comparisons deal with codes only.
        o.Compressor = c->Code();
    }
    // Each row ties an option to its upper bound, its complaint and, by reference, the field of o
    // it fills, so the loop below writes straight into the options. The lower bound is 0 for all
    // three, and the bounds quoted in the texts have to change along with max.
    struct TValue {
        const QCommandLineOption& option;
        int32_t max;
        int32_t& value;
        const char* what;
    } values[] = {
        {quality, 10000, o.Quality, "The quality must be a whole number from 0 to 10000: "},
        {keyFrames, 1000000, o.KeyFrameEvery,
         "The key-frame interval must be a whole number from 0 to 1000000: "},
        {dataRate, TCompressOptionsModel::MaxDataRate, o.DataRate,
         "The data rate must be a whole number of KB per second from 0 to 4194303: "}};
    for (TValue& v : values) {
        if (!parser.isSet(v.option)) {
            continue;
        }
        // Only -c counts here. A project's compressor is read after the parse, so --quality over
        // such a project needs -c as well.
        if (o.Compressor.empty()) {
            // Without a compressor they would change nothing; say so rather than ignore them.
            result.Text = "--" + Bytes(v.option.names().constLast()) + " needs a compressor (-c)";
            return false;
        }
        if (!ParseInt(parser.value(v.option), 0, v.max, v.value)) {
            result.Text = v.what + Bytes(parser.value(v.option));
            return false;
        }
    }
    return true;
}

// ---- the movie's size ----

struct TSizeOptions {
    QCommandLineOption size{"size", "Scale every frame to W x H (1920x1080, say).", "WxH"};
    QCommandLineOption width{
        "width", "Scale every frame to W pixels wide; the height follows the first frame's.", "W"};
    QCommandLineOption height{
        "height", "Scale every frame to H pixels high; the width follows the first frame's.", "H"};
    QCommandLineOption fit{"fit",
                           "How frames go into --size: contain (whole, on black; the default), "
                           "cover (filled, the centre kept) or stretch.",
                           "RULE"};
};

// Starts at 1 because 0 in a size stands for a side not given; a typed 0 would pass for a missing
// option.
bool ParseSide(const QString& text, int32_t& side) {
    return ParseInt(text, 1, MaxProjectSide, side);
}

// The size options into result.Options, or false with the complaint in result.Text.
bool ParseSize(const QCommandLineParser& parser, const TSizeOptions& s, TCliParse& result) {
    TProjectSize& size = result.Options.Size;
    const std::string sides = "a whole number from 1 to " + std::to_string(MaxProjectSide);
    if (parser.isSet(s.size)) {
        if (parser.isSet(s.width) || parser.isSet(s.height)) {
            result.Text = "--size gives both sides; it goes without --width and --height";
            return false;
        }
        // Lowered first, so that 1920X1080 works too. "1920x" splits into two parts with the
        // second empty, which ParseSide refuses, and "1x2x3" into three, which the count refuses.
        // The count is tested first, so both indexes exist when they are used.
        const QStringList parts = parser.value(s.size).toLower().split('x');
        if (parts.size() != 2 || !ParseSide(parts[0], size.Width) ||
            !ParseSide(parts[1], size.Height)) {
            result.Text =
                "The size must be WxH, each side " + sides + ": " + Bytes(parser.value(s.size));
            return false;
        }
    }
    if (parser.isSet(s.width) && !ParseSide(parser.value(s.width), size.Width)) {
        result.Text = "The width must be " + sides + ": " + Bytes(parser.value(s.width));
        return false;
    }
    if (parser.isSet(s.height) && !ParseSide(parser.value(s.height), size.Height)) {
        result.Text = "The height must be " + sides + ": " + Bytes(parser.value(s.height));
        return false;
    }
    // A product equal to the limit passes: 16384 x 8192 is exactly 1 << 27. With one side given
    // the other is 0 and so is the product; that case can only be judged once the first frame's
    // aspect is known, in ResolveOutputSize.
    if (static_cast<int64_t>(size.Width) * size.Height > MaxOutputPixels) {
        result.Text = "The size " + std::to_string(size.Width) + "x" + std::to_string(size.Height) +
                      " is more than the " + std::to_string(MaxOutputPixels) +
                      " pixels a frame may have";
        return false;
    }
    // Set from the sides alone, before the fit is looked at: --fit by itself asks for no size. It
    // has a flag of its own, which lets the plan note a fit that has no size to work on.
    result.Options.SizeGiven = size.Asked();
    if (parser.isSet(s.fit)) {
        const std::string fit = Bytes(parser.value(s.fit));
        // Filled by ParseFit but not used further: the call serves as the check, and the size
        // keeps the rule by its name.
        TFit known;
        if (!ParseFit(fit, known)) {
            result.Text = "The fit must be contain, cover or stretch: " + fit;
            return false;
        }
        size.Fit = fit;
        result.Options.FitGiven = true;
    }
    return true;
}

// The frames' order: --sort, --recursive, --reverse and --bounce.
struct TOrderOptions {
    QCommandLineOption sort{"sort",
                            "Order the frames: natural (numbers as numbers: IMG_9 before IMG_10), "
                            "name (as the window's Sort List) or none (as given; the default).",
                            "ORDER"};
    QCommandLineOption recursive{"recursive", "Take the images of a folder's sub-folders too."};
    QCommandLineOption reverse{"reverse", "Build the frames in reverse order."};
    QCommandLineOption bounce{
        "bounce", "Build the frames forwards and then back (1..n, then n-1..2), holds kept."};
    QCommandLineOption split{
        "split", "Make each picture of an animated GIF, APNG or WebP, or of a movie (MP4, MKV, "
                 "AVI, ...), a frame: written once as a PNG (NAME_0001.png, ...) into a folder "
                 "beside the output or the saved project (OUTPUT_frames), held for the whole "
                 "frame periods its delay makes at the frame rate."};
};

bool ParseOrder(const QCommandLineParser& parser, const TOrderOptions& order, TCliParse& result) {
    TCliOptions& o = result.Options;
    if (parser.isSet(order.sort)) {
        // "none" is accepted without setting anything, so Sort keeps its default; any name but
        // these three is refused.
        const std::string name = Bytes(parser.value(order.sort));
        if (name == "natural") {
            o.Sort = TCliOptions::SortNatural;
        } else if (name == "name") {
            o.Sort = TCliOptions::SortName;
        } else if (name != "none") {
            result.Text = "No such order: " + name + " (one of natural, name, none)";
            return false;
        }
    }
    o.Recursive = parser.isSet(order.recursive);
    o.Reverse = parser.isSet(order.reverse);
    o.Bounce = parser.isSet(order.bounce);
    o.Split = parser.isSet(order.split);
    return true;
}

} // namespace

// A format named with -f wins over the path's extension. An unknown name would fall back to the
// path without a word, which is why ParseCommandLine refuses one before the kind is first asked
// for. A caller whose output comes from a project passes a copy of the options with that path in
// Output.
const TMovieFormat& CliMovieFormat(const TCliOptions& options) {
    const TMovieFormat* named = options.Format.empty() ? nullptr : FindMovieFormat(options.Format);
    return named ? *named : MovieFormatForPath(options.Output);
}

// Built from the table of formats, so that the help of -f and the complaint about an unknown name
// list the same kinds as the look-up knows.
std::string MovieFormatNames() {
    std::string names;
    for (const TMovieFormat& f : MovieFormats()) {
        names += (names.empty() ? "" : ", ") + f.Name;
    }
    return names;
}

TCliParse ParseCommandLine(const std::vector<std::string>& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Builds a video (AVI, MP4, QuickTime, Matroska, WebM, GIF, animated PNG or WebP, by the "
        "output's extension or -f) from still images (BMP, PNG, JPEG, TIFF, WebP, HEIC, AVIF, GIF, "
        "TGA, "
        "PPM, ...), "
        "uncompressed or (with -c) through a compressor. Each FILE is an image or a "
        "file list (.lst, .txt) naming one image per line; every image is one frame, stored "
        "once, and its flip duration is the number of frame periods it stays on screen. A "
        "project (.flickwright) brings its frames, durations, frame rate, output, compressor and "
        "constant rate, and an ffmpeg concat script its frames and durations; options given "
        "here win.");
    // None of the options gives the parser a default value, so value() is empty for one that is
    // absent and each reading below stands behind isSet. The defaults named in the help texts are
    // therefore only words here and have to be changed together with the fields or code that
    // supply them.
    const QCommandLineOption output(
        {"o", "output"}, "Write the video to PATH (default " + Text(DefaultOutputFile()) + ").",
        "PATH");
    const QCommandLineOption fps({"r", "fps"}, "Frames per second, 1 to 10000 (default 8).", "N");
    const QCommandLineOption duration(
        {"d", "duration"}, "Flip duration of every frame, 1 to 1000000 (default 1).", "N");
    const QCommandLineOption durations(
        "durations", "Flip durations by position; positions without one take --duration.",
        "N,N,...");
    const QCommandLineOption compressor(
        {"c", "compressor"}, "Compress with CODE, a four-character code or a compressor's name.",
        "CODE");
    const QCommandLineOption quality("quality", "Compression quality, 0 to 10000 (default 6500).",
                                     "N");
    const QCommandLineOption keyFrames(
        "keyframes",
        "A key frame at least every N frames (default 7 in AVI; in the other kinds the "
        "compressor's own, 250 for H.264 and HEVC; 0: the compressor's own).",
        "N");
    const QCommandLineOption dataRate("data-rate", "Data rate in KB per second (default none).",
                                      "N");
    const QCommandLineOption saveProject(
        "save-project",
        "Write the project this command line describes to PATH instead of building.", "PATH");
    const QCommandLineOption saveConcat(
        "save-concat", "Write an ffmpeg concat script of the frames to PATH instead of building.",
        "PATH");
    const QCommandLineOption build("build", "With --save-project or --save-concat: build too.");
    const QCommandLineOption listCompressors(
        "list-compressors", "List the compressors the output's kind takes, and their codes.");
    const QCommandLineOption format({"f", "format"},
                                    "Write a movie of kind NAME whatever the output's extension: " +
                                        Text(MovieFormatNames()) + ".",
                                    "NAME");
    const QCommandLineOption loop("loop", "Play an animation N times (default 0: forever).", "N");
    const QCommandLineOption constantRate(
        "constant-rate",
        "Store every frame period, a frame held longer as copies of it (also when a project's "
        "Constant frame rate box is checked).");
    const QCommandLineOption jobs(
        {"j", "jobs"},
        "Read and encode on N threads, 1 to 1024 (default one per core, fewer for large frames; "
        "1: the frames one by one).",
        "N");
    const QCommandLineOption sound(
        "sound",
        "A soundtrack under the frames, from any sound or video file FFmpeg reads; kept in MP4, "
        "QuickTime, Matroska, WebM and AVI, cut where the frames end.",
        "FILE");
    const QCommandLineOption soundOffset(
        "sound-offset",
        "Start the sound under the frame period N (below 0: the movie starts N periods into the "
        "sound; default 0).",
        "N");
    const QCommandLineOption holdToSound("hold-to-sound",
                                         "Hold the last frame until the sound ends.");
    const QCommandLineOption quiet({"q", "quiet"}, "Show no progress.");
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version("version", "Show the version.");
    // An option has to be added before the parse, or its use counts as an unknown option. The help
    // lists them in the order they are added.
    parser.addOptions({output, format, fps, duration, durations, compressor, quality, keyFrames,
                       dataRate, loop, constantRate, saveProject, saveConcat, build, jobs,
                       listCompressors, quiet, help, version});
    const TSizeOptions sizeOptions;
    parser.addOptions({sizeOptions.size, sizeOptions.width, sizeOptions.height, sizeOptions.fit});
    const TOrderOptions order;
    parser.addOptions({order.sort, order.recursive, order.reverse, order.bounce, order.split});
    parser.addOptions({sound, soundOffset, holdToSound});
    parser.addPositionalArgument("FILE",
                                 "An image (.bmp, .png, .jpg, ...), a file list (.lst, .txt), a "
                                 "project (.flickwright), a concat script or a folder (its images "
                                 "in natural order); - reads a file list from standard input.",
                                 "FILE...");

    TCliParse result;
    QStringList texts;
    // The program's name goes in with the rest: the parser takes the first entry for it and skips
    // it.
    for (const std::string& a : arguments) {
        texts << Text(a);
    }
    // parse and not process, which would print errors and end the program itself. Here the
    // complaint goes back to the caller, who picks the stream and the exit status.
    if (!parser.parse(texts)) {
        result.Text = Bytes(parser.errorText());
        return result;
    }
    // Answered before any value is checked, so "--help --fps 0" shows the help. An unknown option
    // still comes first, as it fails the parse above.
    if (parser.isSet(help)) {
        result.Action = TCliParse::Help;
        result.Text = Bytes(parser.helpText()) + ExitStatuses;
        return result;
    }
    if (parser.isSet(version)) {
        result.Action = TCliParse::Version;
        return result;
    }
    TCliOptions& o = result.Options;
    // Settled before the compressor and --list-compressors are looked at, since without -f the
    // movie's kind comes from this path.
    o.Output = parser.isSet(output) ? Bytes(parser.value(output)) : DefaultOutputFile();
    if (parser.isSet(format)) {
        o.Format = Bytes(parser.value(format));
        if (FindMovieFormat(o.Format) == nullptr) {
            result.Text =
                "No such movie format: " + o.Format + " (one of " + MovieFormatNames() + ")";
            return result;
        }
    }
    // Placed after the output and the format, which choose the list, and before the checks that a
    // build needs: "-f gif --list-compressors" works without a FILE.
    if (parser.isSet(listCompressors)) {
        result.Action = TCliParse::ListCompressors;
        return result;
    }
    if (o.Output.empty()) {
        result.Text = "The output path is empty.";
        return result;
    }
    if (parser.isSet(loop) && !ParseInt(parser.value(loop), 0, 65535, o.Loop)) {
        result.Text =
            "The loop count must be a whole number from 0 to 65535: " + Bytes(parser.value(loop));
        return result;
    }
    // Kept beside the value because --loop 0 gives the default and could not be told from no
    // option at all. The plan uses it to note a loop count that the movie's kind does not use.
    o.LoopGiven = parser.isSet(loop);
    o.ConstantRate = parser.isSet(constantRate);
    if (parser.isSet(fps) && !ParseInt(parser.value(fps), 1, 10000, o.FPS)) {
        result.Text =
            "The frame rate must be a whole number from 1 to 10000: " + Bytes(parser.value(fps));
        return result;
    }
    if (parser.isSet(duration) && !ParseInt(parser.value(duration), 1, 1000000, o.Duration)) {
        result.Text = "A flip duration must be a whole number from 1 to 1000000: " +
                      Bytes(parser.value(duration));
        return result;
    }
    if (parser.isSet(durations)) {
        // The place in the list is the frame's position, so an item is never skipped: "2,,3" has
        // an empty second item, which ParseInt refuses, where dropping it would give the 3 to the
        // wrong frame.
        for (const QString& item : parser.value(durations).split(',')) {
            int32_t d = 0;
            if (!ParseInt(item, 1, 1000000, d)) {
                result.Text =
                    "A flip duration must be a whole number from 1 to 1000000: " + Bytes(item);
                return result;
            }
            o.Durations.push_back(d);
        }
    }
    // Needs o.Output and o.Format, both set by now, to tell whether the movie's kind takes the
    // compressor.
    if (!ParseCompression(parser, compressor, quality, keyFrames, dataRate, result)) {
        return result;
    }
    if (!ParseSize(parser, sizeOptions, result)) {
        return result;
    }
    if (parser.isSet(jobs) && !ParseInt(parser.value(jobs), 1, 1024, o.Jobs)) {
        result.Text = "The number of jobs must be a whole number from 1 to 1024: " +
                      Bytes(parser.value(jobs));
        return result;
    }
    if (parser.isSet(sound)) {
        o.Sound = Bytes(parser.value(sound));
        // No flag is set beside the name, so an empty one would pass for no --sound and the movie
        // would be built silent.
        if (o.Sound.empty()) {
            result.Text = "--sound needs a file";
            return result;
        }
    }
    if (parser.isSet(soundOffset)) {
        bool ok = false;
        // Not read through ParseInt, which gives an int32_t: the offset is kept as the wide number
        // it is read as. The range is the same on both sides of 0. At 8 frames per second, 8
        // starts the sound one second into the movie, and -12 starts the movie 1.5 seconds into
        // the sound.
        const qlonglong n = parser.value(soundOffset).toLongLong(&ok);
        if (!ok || n < -MaxProjectSoundOffset || n > MaxProjectSoundOffset) {
            result.Text = "--sound-offset takes a whole number of frame periods within " +
                          std::to_string(-MaxProjectSoundOffset) + ".." +
                          std::to_string(MaxProjectSoundOffset);
            return result;
        }
        o.SoundOffset = n;
        o.SoundOffsetGiven = true;
    }
    o.HoldToSound = parser.isSet(holdToSound);
    // Output, FPS and Duration hold a value whether or not the option was typed. These flags tell
    // the two apart, so that a project's own value can give way to a typed one but not to a
    // default.
    o.OutputGiven = parser.isSet(output);
    o.FPSGiven = parser.isSet(fps);
    o.DurationGiven = parser.isSet(duration);
    o.SaveProject = parser.isSet(saveProject) ? Bytes(parser.value(saveProject)) : std::string();
    o.SaveConcat = parser.isSet(saveConcat) ? Bytes(parser.value(saveConcat)) : std::string();
    // An empty path would pass for none given, and the run would build instead of saving.
    if ((parser.isSet(saveProject) && o.SaveProject.empty()) ||
        (parser.isSet(saveConcat) && o.SaveConcat.empty())) {
        result.Text = "The path to save to is empty.";
        return result;
    }
    // Without a save the run builds anyway, so --build would add nothing there and is refused.
    // With one, it makes PlanBatchBuild set Build where the save alone would leave it off.
    o.AlsoBuild = parser.isSet(build);
    if (o.AlsoBuild && o.SaveProject.empty() && o.SaveConcat.empty()) {
        result.Text = "--build goes with --save-project or --save-concat";
        return result;
    }
    if (!ParseOrder(parser, order, result)) {
        return result;
    }
    o.Quiet = parser.isSet(quiet);
    // The names keep the order they were typed in, which is the frames' order unless a sort is
    // asked for. A lone "-" arrives here too, as the parser takes it for a name and not for an
    // option.
    for (const QString& f : parser.positionalArguments()) {
        // An empty name names no file, and a project could not keep it.
        if (f.isEmpty()) {
            result.Text = "A FILE is empty: an empty name names no file.";
            return result;
        }
        o.Inputs.push_back(Bytes(f));
    }
    // Tested after the options, so that a mistake in one of them is named first. It holds for a
    // run that only saves as well.
    if (o.Inputs.empty()) {
        result.Text = "No bitmap files given.";
        return result;
    }
    // The only place that sets Build, reached once each check above has passed; the returns with a
    // complaint leave Action as it started.
    result.Action = TCliParse::Build;
    return result;
}

// The reader PlanBatchBuild uses by default; a caller can pass another one to feed a list from
// elsewhere.
size_t ReadStandardInput(char* into, size_t size) {
    return ReadDescriptor(STDIN_FILENO, into, size);
}

// Goes by the name alone, whatever the case of its letters; the file is not opened to find out.
bool IsFileListName(const std::string& name) {
    return EndsWithNoCase(name, ".lst") || EndsWithNoCase(name, ".txt");
}

// Carries the program's name itself, because CommandLineReport passes a plain Exception's message
// on without adding it.
std::string TooManyFrames(const std::string& input, size_t most) {
    return "flickwright-build: " +
           (input == "-" ? std::string("standard input") : ShownName(input)) +
           " brings more than " + std::to_string(most) + " frames, the most a frame list holds";
}

// Replaces each list by its lines, in place, and keeps repeated names: a.png, a list of b.png and
// c.png, and a.png again give a, b, c, a. The bound most is for all inputs together. With most at
// 5 and two lists of 3 names, the third name of the second list raises the Exception, which names
// that list as the one that went over.
std::vector<std::string> ExpandFrames(const std::vector<std::string>& inputs,
                                      const TTextReader& standardInput, size_t most) {
    std::vector<std::string> frames;
    for (const std::string& in : inputs) {
        // Raised from within the reading, so that nothing past the bound is read.
        const auto addFrame = [&](std::string&& line) {
            // Comes before the bound, so that empty lines after the last frame allowed do no harm.
            if (line.empty()) {
                return;
            }
            if (frames.size() >= most) {
                throw Exception(TooManyFrames(in));
            }
            frames.push_back(std::move(line));
        };
        if (in == "-") {
            // A stream of empty lines brings no frame: its bytes are bounded instead.
            size_t taken = 0;
            // Wraps the reader to count what passes through. The count is taken after a read, so
            // the bytes read can pass the bound by at most that one read before the Exception ends
            // it; a stream of exactly MaxListBytes is still taken.
            const TTextReader bounded = [&](char* into, size_t size) {
                const size_t n = standardInput(into, size);
                taken += n;
                if (taken > MaxListBytes) {
                    throw Exception("flickwright-build: standard input is longer than " +
                                    std::to_string(MaxListBytes / (1024 * 1024)) +
                                    " MiB, more than a list of " + std::to_string(most) +
                                    " frames needs");
                }
                return n;
            };
            ForEachFileListLineFrom(bounded, addFrame);
        } else if (IsFileListName(in)) {
            ForEachFileListLine(in, addFrame);
        } else {
            // The same bound as in addFrame, for a name given directly. It goes in as it stands,
            // and whether it can be read shows only when the frame is opened.
            if (frames.size() >= most) {
                throw Exception(TooManyFrames(in));
            }
            frames.push_back(in);
        }
    }
    return frames;
}

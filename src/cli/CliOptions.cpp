#include "cli/CliOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include "framelist/FileList.h"

namespace {

std::string Local(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

// An integer within min..max, or false.
bool ParseInt(const QString& text, int32_t min, int32_t max, int32_t& value) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < min || v > max) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) {
        return false;
    }
    for (size_t i = 0; i < tail.size(); ++i) {
        const char c = s[s.size() - tail.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != tail[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string DefaultOutputFile() {
#ifdef _WIN32
    return "C:\\Temp.AVI";
#else
    return Local(QDir(QDir::tempPath()).filePath(QStringLiteral("Temp.AVI")));
#endif
}

TCliParse ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Builds an uncompressed AVI video from Windows bitmap files. Each FILE is a bitmap or a "
        "file list (.lst, .txt) naming one bitmap per line; every bitmap is one frame, stored "
        "once, and its flip duration is the number of frame periods it stays on screen.");
    const QCommandLineOption output({"o", "output"},
                                    "Write the video to PATH (default " +
                                        QString::fromStdString(DefaultOutputFile()) + ").",
                                    "PATH");
    const QCommandLineOption fps({"r", "fps"}, "Frames per second, 1 to 10000 (default 8).", "N");
    const QCommandLineOption duration(
        {"d", "duration"}, "Flip duration of every frame, 1 to 1000000 (default 1).", "N");
    const QCommandLineOption durations(
        "durations", "Flip durations by position; positions without one take --duration.",
        "N,N,...");
    const QCommandLineOption quiet({"q", "quiet"}, "Show no progress.");
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version("version", "Show the version.");
    parser.addOptions({output, fps, duration, durations, quiet, help, version});
    parser.addPositionalArgument("FILE", "A bitmap (.bmp) or a file list (.lst, .txt).", "FILE...");

    TCliParse result;
    if (!parser.parse(arguments)) {
        result.Text = parser.errorText().toStdString();
        return result;
    }
    if (parser.isSet(help)) {
        result.Action = TCliParse::Help;
        result.Text = parser.helpText().toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.Action = TCliParse::Version;
        return result;
    }
    TCliOptions& o = result.Options;
    o.Output = parser.isSet(output) ? Local(parser.value(output)) : DefaultOutputFile();
    if (o.Output.empty()) {
        result.Text = "The output path is empty.";
        return result;
    }
    if (parser.isSet(fps) && !ParseInt(parser.value(fps), 1, 10000, o.FPS)) {
        result.Text = "The frame rate must be a whole number from 1 to 10000: " +
                      parser.value(fps).toStdString();
        return result;
    }
    if (parser.isSet(duration) && !ParseInt(parser.value(duration), 1, 1000000, o.Duration)) {
        result.Text = "A flip duration must be a whole number from 1 to 1000000: " +
                      parser.value(duration).toStdString();
        return result;
    }
    if (parser.isSet(durations)) {
        for (const QString& item : parser.value(durations).split(',')) {
            int32_t d = 0;
            if (!ParseInt(item, 1, 1000000, d)) {
                result.Text = "A flip duration must be a whole number from 1 to 1000000: " +
                              item.toStdString();
                return result;
            }
            o.Durations.push_back(d);
        }
    }
    o.Quiet = parser.isSet(quiet);
    for (const QString& f : parser.positionalArguments()) {
        o.Inputs.push_back(Local(f));
    }
    if (o.Inputs.empty()) {
        result.Text = "No bitmap files given.";
        return result;
    }
    result.Action = TCliParse::Build;
    return result;
}

std::vector<std::string> ExpandFrames(const std::vector<std::string>& inputs) {
    std::vector<std::string> frames;
    for (const std::string& in : inputs) {
        if (EndsWithNoCase(in, ".lst") || EndsWithNoCase(in, ".txt")) {
            for (std::string& line : ReadFileList(in)) {
                if (!line.empty()) {
                    frames.push_back(std::move(line));
                }
            }
        } else {
            frames.push_back(in);
        }
    }
    return frames;
}

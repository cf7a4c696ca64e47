/*
 * Turns a project into JSON text and back, checking everything on the way in. ReadProject loads
 * the file and hands its text to ParseProject, which tests depth, value count and repeated keys
 * before building the document, then checks the version and reads each section through TReading,
 * whose failures raise EProjectError with the file's name. SaveProject writes what ProjectText
 * makes. File names are stored relative to the project's folder where they lie below it, and bytes
 * that are not UTF-8 are escaped; StoredName and ResolvedName, and StoredBytes and TReading::Name,
 * are pairs that must change together.
 */
#include "framelist/Project.h"

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "common/InputFile.h"
#include "common/ShownName.h"
#include "framelist/FileListWriter.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Deeper than this is no project; refusing it before parsing keeps a hostile file of a million
// brackets from costing a value per bracket.
constexpr int MaxDepth = 8;

// Counts open brackets outside strings without checking that they pair up; a text with mismatched
// ones is left for the parser to refuse. The ninth level is the first one refused.
bool TooDeep(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // The character after a backslash is skipped, so an escaped quote does not end the
                // string and brackets after it are still taken as text.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxDepth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Gives 0 to 15, or -1 for any other character. Both cases are read, though StoredBytes writes
// capitals only.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The checks shared by the section readers. Each takes a description of the value for its message
// and either returns a valid result or throws through Fail, so callers need no error paths of
// their own.
class TReading {
public:
    explicit TReading(const std::string& file) : file_(file) {}

    [[noreturn]] void Fail(const std::string& what) const { throw EProjectError(file_, what); }

    // The result is narrowed to 32 bits, so min and max must lie within int32_t. A number written
    // with a fraction or exponent, even 5.0, is not a whole number here.
    int32_t Int(const json& v, const std::string& what, int64_t min, int64_t max) const {
        int64_t value = 0;
        if (v.is_number_unsigned()) {
            const uint64_t u = v.get<uint64_t>();
            // The library keeps non-negative integers as unsigned. One above max becomes max + 1
            // rather than being cast, which could turn it negative; it then fails the range check,
            // and the message still shows the number as written.
            value = u > static_cast<uint64_t>(max) ? max + 1 : static_cast<int64_t>(u);
        } else if (v.is_number_integer()) {
            value = v.get<int64_t>();
        } else {
            Fail(what + " must be a whole number, not " + Kind(v));
        }
        if (value < min || value > max) {
            Fail(what + " must be within " + std::to_string(min) + ".." + std::to_string(max) +
                 ", not " + v.dump());
        }
        return static_cast<int32_t>(value);
    }

    // For texts that are not file names: a NUL is refused here, whereas Name takes it as the start
    // of an escape.
    std::string Text(const json& v, const std::string& what) const {
        if (!v.is_string()) {
            Fail(what + " must be a text, not " + Kind(v));
        }
        std::string s = v.get<std::string>();
        if (s.find('\0') != std::string::npos) {
            Fail(what + " holds a NUL character");
        }
        return s;
    }

    // A name: a text whose bytes that are not UTF-8 are escaped (see Project.h).
    std::string Name(const json& v, const std::string& what) const {
        if (!v.is_string()) {
            Fail(what + " must be a text, not " + Kind(v));
        }
        const std::string& s = v.get_ref<const std::string&>();
        std::string name;
        name.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\0') {
                name += s[i];
                continue;
            }
            // A NUL opens an escape of three characters: NUL, 'E', '9' stands for the byte 0xE9.
            // The size test keeps both digits inside the text, and a digit that is missing or not
            // hex leaves low at -1.
            const int high = i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
            const int low = high >= 0 ? HexDigit(s[i + 2]) : -1;
            // The digits "00" are refused as well, since they would put a NUL into the name after
            // all.
            if (low < 0 || (high == 0 && low == 0)) {
                Fail(what + " holds a NUL character");
            }
            name += static_cast<char>(high << 4 | low);
            // Steps over the two digits; the loop's own increment steps over the NUL.
            i += 2;
        }
        return name;
    }

    // Refuses entries not in known, so a misspelt "duraton" is reported instead of leaving a
    // default in force unnoticed. Returns v itself, so a caller can check and bind in one step.
    const json& Object(const json& v, const std::string& what,
                       std::initializer_list<const char*> known) const {
        if (!v.is_object()) {
            Fail(what + " must be an object, not " + Kind(v));
        }
        for (const auto& [key, value] : v.items()) {
            bool isKnown = false;
            for (const char* k : known) {
                isKnown = isKnown || key == k;
            }
            if (!isKnown) {
                Fail(what + " has an unknown entry \"" + key + "\"");
            }
        }
        return v;
    }

    static std::string Kind(const json& v) {
        switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "true or false";
        case json::value_t::string:
            return "a text";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        case json::value_t::number_float:
            return "the number " + v.dump();
        // Whole numbers come here and are shown by their digits.
        default:
            return v.dump();
        }
    }

    // A reference, not a copy: the name passed in must outlive the reader, as ParseProject's
    // argument does.
    const std::string& file_;
};

// A null section gives the defaults; ProjectText writes null when no compressor is chosen. Numbers
// that are not named keep their defaults too.
TProjectCompression ReadCompression(const TReading& r, const json& v) {
    TProjectCompression c;
    if (v.is_null()) {
        return c;
    }
    r.Object(v, "\"compression\"", {"compressor", "quality", "keyFrameEvery", "dataRate"});
    if (!v.contains("compressor")) {
        r.Fail("\"compression\" names no compressor");
    }
    c.Compressor = r.Text(v["compressor"], "the compressor");
    if (c.Compressor.empty()) {
        r.Fail("the compressor's name is empty");
    }
    if (v.contains("quality")) {
        c.Quality = r.Int(v["quality"], "the quality", 0, 10000);
    }
    if (v.contains("keyFrameEvery")) {
        c.KeyFrameEvery = r.Int(v["keyFrameEvery"], "the key-frame interval", 0, 1000000);
    }
    if (v.contains("dataRate")) {
        c.DataRate = r.Int(v["dataRate"], "the data rate", 0, 4194303);
    }
    return c;
}

TProjectSize ReadSize(const TReading& r, const json& v) {
    r.Object(v, "\"size\"", {"width", "height", "fit"});
    TProjectSize size;
    if (v.contains("width")) {
        size.Width = r.Int(v["width"], "the width", 1, MaxProjectSide);
    }
    if (v.contains("height")) {
        size.Height = r.Int(v["height"], "the height", 1, MaxProjectSide);
    }
    // Asked before the fit is read, so a section with a fit but no side is refused. One side alone
    // is enough.
    if (!size.Asked()) {
        r.Fail("\"size\" names no width or height");
    }
    if (v.contains("fit")) {
        size.Fit = r.Text(v["fit"], "the fit");
        bool known = false;
        // The match is exact, so "Cover" with a capital is refused.
        for (const char* f : ProjectFits) {
            known = known || size.Fit == f;
        }
        if (!known) {
            r.Fail("the fit \"" + ShownName(size.Fit) + "\" is none of contain, cover, stretch");
        }
    }
    return size;
}

TProjectSound ReadSound(const TReading& r, const json& v, const std::string& projectFile) {
    r.Object(v, "\"sound\"", {"file", "offset", "gain", "on"});
    if (!v.contains("file")) {
        r.Fail("\"sound\" names no file");
    }
    TProjectSound sound;
    const std::string stored = r.Name(v["file"], "the sound's file");
    if (stored.empty()) {
        r.Fail("the sound's file is empty");
    }
    sound.File = ResolvedName(stored, projectFile);
    if (v.contains("offset")) {
        const json& offset = v["offset"];
        // The offset is kept in 64 bits, so Int, which narrows to 32, does not serve. An unsigned
        // value is compared as unsigned, because a very large one read as int64_t could come out
        // negative and miss the upper limit.
        if (!offset.is_number_integer() ||
            (offset.is_number_unsigned() && offset.get<uint64_t>() > MaxProjectSoundOffset) ||
            (!offset.is_number_unsigned() && offset.get<int64_t>() < -MaxProjectSoundOffset)) {
            r.Fail("the sound's offset must be a whole number within " +
                   std::to_string(-MaxProjectSoundOffset) + ".." +
                   std::to_string(MaxProjectSoundOffset) + ", not " + offset.dump());
        }
        sound.Offset = offset.get<int64_t>();
    }
    if (v.contains("gain")) {
        const json& gain = v["gain"];
        // Whole numbers are taken as well as fractions. The message spells out the upper limit, so
        // it has to change along with MaxProjectGain.
        if (!gain.is_number() ||
            !(gain.get<double>() >= 0 && gain.get<double>() <= MaxProjectGain)) {
            r.Fail("the sound's gain must be a number within 0..16, not " + gain.dump());
        }
        sound.Gain = gain.get<double>();
    }
    if (v.contains("on")) {
        if (!v["on"].is_boolean()) {
            r.Fail("the sound's \"on\" must be true or false, not " + TReading::Kind(v["on"]));
        }
        sound.On = v["on"].get<bool>();
    }
    return sound;
}

// Keeps the order of the list, which is the order the frames are played from. The files themselves
// are not looked for, so a project whose pictures are gone can still be read.
std::vector<TProjectFrame> ReadFrames(const TReading& r, const json& v,
                                      const std::string& projectFile) {
    if (!v.is_array()) {
        r.Fail("\"frames\" must be a list, not " + TReading::Kind(v));
    }
    // Tested before the reserve below, so the memory set aside is bounded by the list's limit.
    if (v.size() > static_cast<size_t>(MaxProjectFrames)) {
        r.Fail("it holds " + std::to_string(v.size()) + " frames, more than the list's " +
               std::to_string(MaxProjectFrames));
    }
    std::vector<TProjectFrame> frames;
    frames.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // Messages count frames from 1.
        const std::string what = "frame " + std::to_string(i + 1);
        const json& f = r.Object(v[i], what, {"file", "duration"});
        if (!f.contains("file")) {
            r.Fail(what + " names no file");
        }
        TProjectFrame frame;
        const std::string stored = r.Name(f["file"], "the file of " + what);
        if (stored.empty()) {
            r.Fail("the file of " + what + " is empty");
        }
        // Resolved at once, so the rest of the program need not know where the project lies.
        frame.File = ResolvedName(stored, projectFile);
        if (f.contains("duration")) {
            frame.Duration = r.Int(f["duration"], "the duration of " + what, 1, MaxProjectDuration);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// A name as the project's JSON keeps it (see Project.h): each byte that is not part of a UTF-8
// character becomes NUL and its two hex digits. A name holding NUL names no file (the system
// would see only its first part) and could not be read back: it raises Exception.
std::string StoredBytes(const std::string& name, const std::string& what, const std::string& file) {
    if (name.find('\0') != std::string::npos) {
        throw Exception("Cannot save project " + ShownName(file) + ": " + what +
                        " holds a NUL character");
    }
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        // A length of 0 marks a byte that starts no whole UTF-8 character. It alone is escaped,
        // and the scan resumes at the next byte.
        const size_t length = Utf8CharLength(name, i);
        if (length == 0) {
            // Unsigned, because a negative char would give a negative index into Hex. The byte
            // 0xE9 becomes NUL, 'E', '9'.
            const auto byte = static_cast<unsigned char>(name[i++]);
            out += '\0';
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        } else {
            out.append(name, i, length);
            i += length;
        }
    }
    return out;
}

// The folder is worked out from the text of the name: links are not followed and the file need not
// exist. "/a/b/../p" gives "/a".
fs::path AbsoluteFolderOf(const std::string& holder) {
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(holder), ec);
    // When no absolute path can be formed, the name is used as given and the folder may be
    // relative.
    if (ec) {
        path = fs::path(holder);
    }
    return path.lexically_normal().parent_path();
}

} // namespace

// For a holder "/work/p", "/work/img/1.png" is stored as "img/1.png" and "/other/1.png" stays
// absolute. Files below the folder are therefore still found when the folder moves as a whole.
std::string StoredName(const std::string& Name, const std::string& HolderFile) {
    std::error_code ec;
    // A relative Name is taken against the current directory, whereas ResolvedName takes one
    // against the holder's folder.
    fs::path absolute = fs::absolute(fs::path(Name), ec);
    if (ec) {
        return Name;
    }
    absolute = absolute.lexically_normal();
    const fs::path relative = absolute.lexically_relative(AbsoluteFolderOf(HolderFile));
    // Empty means no relative path exists, "." is the folder itself, and a leading ".." lies
    // outside it. The whole first part is compared, so a file called "..a" in the folder is still
    // stored as relative.
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        return absolute.string();
    }
    // Written with forward slashes on every platform.
    return relative.generic_string();
}

std::string ResolvedName(const std::string& Stored, const std::string& HolderFile) {
    const fs::path stored(Stored);
    // An absolute name comes back untouched, not even normalized.
    if (stored.is_absolute()) {
        return Stored;
    }
    return (AbsoluteFolderOf(HolderFile) / stored).lexically_normal().string();
}

namespace {

// Counts the values of a JSON text without keeping them, and stops once past most, or at a
// key that its object already has (the parser would keep one of the two values silently). A
// text that is not JSON stops the count too; the parse that follows says what is wrong with it.
class TValueCounter : public json::json_sax_t {
public:
    explicit TValueCounter(size_t most) : most_(most) {}
    bool TooMany() const { return values_ > most_; }
    // The first key found twice in one object, if any.
    const std::optional<std::string>& Repeated() const { return repeated_; }

    bool null() override { return Count(); }
    bool boolean(bool) override { return Count(); }
    bool number_integer(json::number_integer_t) override { return Count(); }
    bool number_unsigned(json::number_unsigned_t) override { return Count(); }
    bool number_float(json::number_float_t, const json::string_t&) override { return Count(); }
    bool string(json::string_t&) override { return Count(); }
    bool binary(json::binary_t&) override { return Count(); }
    bool start_object(std::size_t) override {
        // Objects nest, so each open one has its own set of keys; the same key in two different
        // frames is no repeat. Arrays have no keys and need no set.
        open_.emplace_back();
        return Count();
    }
    bool key(json::string_t& k) override {
        if (!open_.back().insert(k).second) {
            repeated_ = k;
            return false;
        }
        // Keys are counted like values: a frame with file and duration costs five, for the object,
        // two keys and two values, within the eight allowed for each.
        return Count();
    }
    bool end_object() override {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return Count(); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // False makes the parser stop, so the count ends at most_ + 1, which is what TooMany looks
    // for.
    bool Count() { return ++values_ <= most_; }
    const size_t most_;
    size_t values_ = 0;
    std::vector<std::set<std::string>> open_; // the keys of each object being read
    std::optional<std::string> repeated_;
};

} // namespace

// ProjectFile is not opened here; it names the project in messages and is the base for relative
// names. Apart from the version only "frames" is required, and sections left out keep the defaults
// of TProject.
TProject ParseProject(const std::string& Text, const std::string& ProjectFile) {
    const TReading r(ProjectFile);
    if (TooDeep(Text)) {
        r.Fail("it is nested deeper than any project");
    }
    // No project holds more than a few values for each frame; counting them as they are read
    // refuses a file of millions of numbers before it costs memory for each of them.
    constexpr size_t MaxValues = 8 * static_cast<size_t>(MaxProjectFrames) + 1000;
    // The count is a pass of its own: the parser's callback would cost a scan of each array
    // for every element closed in it.
    TValueCounter counter(MaxValues);
    // The result is not needed: a stop for too many values or a repeated key is asked for below,
    // and a syntax error comes up again in the full parse.
    json::sax_parse(Text, &counter);
    if (counter.TooMany()) {
        r.Fail("it holds more values than any project");
    }
    if (counter.Repeated()) {
        r.Fail("it names \"" + ShownName(*counter.Repeated()) + "\" twice in one object");
    }
    json doc;
    try {
        doc = json::parse(Text);
    } catch (const json::parse_error& e) {
        r.Fail("it is not complete, valid JSON (the error is at byte " + std::to_string(e.byte) +
               ")");
    } catch (const json::out_of_range&) {
        r.Fail("it holds a number too large to be read"); // such as 1e400
    }
    if (!doc.is_object()) {
        r.Fail("it is " + TReading::Kind(doc) + ", not a project");
    }
    // The version first: a newer program's project is refused as such, whatever else it holds.
    if (!doc.contains("version")) {
        r.Fail("it has no version number");
    }
    const json& version = doc["version"];
    if (!version.is_number_integer() || version.get<int64_t>() != ProjectVersion) {
        r.Fail("its version " + version.dump() + " is not one this program reads (" +
               std::to_string(ProjectVersion) + ")");
    }
    r.Object(
        doc, "the project",
        {"version", "frames", "frameRate", "output", "compression", "options", "size", "sound"});
    if (!doc.contains("frames")) {
        r.Fail("it has no \"frames\"");
    }
    TProject project;
    project.Frames = ReadFrames(r, doc["frames"], ProjectFile);
    if (doc.contains("frameRate")) {
        project.FrameRate = r.Int(doc["frameRate"], "the frame rate", 1, 10000);
    }
    if (doc.contains("output")) {
        const std::string output = r.Name(doc["output"], "the output file");
        // An empty output means none is set. Resolving it would yield the project's folder as the
        // output.
        project.OutputFile = output.empty() ? output : ResolvedName(output, ProjectFile);
    }
    if (doc.contains("compression")) {
        project.Compression = ReadCompression(r, doc["compression"]);
    }
    if (doc.contains("options")) {
        const json& options = doc["options"];
        if (!options.is_object()) {
            r.Fail("\"options\" must be an object, not " + TReading::Kind(options));
        }
        // Option names are not checked against a list, so a switch unknown here is kept and
        // written back by ProjectText.
        for (const auto& [name, value] : options.items()) {
            if (!value.is_boolean()) {
                r.Fail("the option \"" + name + "\" must be true or false, not " +
                       TReading::Kind(value));
            }
            project.Options[name] = value.get<bool>();
        }
    }
    if (doc.contains("size")) {
        project.Size = ReadSize(r, doc["size"]);
    }
    if (doc.contains("sound")) {
        project.Sound = ReadSound(r, doc["sound"], ProjectFile);
    }
    return project;
}

TProject ReadProject(const std::string& FileName) {
    TInputFile file(FileName);
    // Checked before the buffer is made, so the file's size cannot ask for more memory than the
    // limit.
    if (file.Size() > MaxProjectFileSize) {
        throw EProjectError(FileName, "at " + std::to_string(file.Size()) +
                                          " bytes it is larger than any project (at most " +
                                          std::to_string(MaxProjectFileSize) + ")");
    }
    std::string text(static_cast<size_t>(file.Size()), '\0');
    // Cut to the bytes really read; otherwise a short read would leave NULs at the end of the
    // text.
    text.resize(file.Read(text.data(), text.size()));
    // A file that grew after the open: what lies past the size seen there is not read, and the
    // text then ends early, which the parser refuses.
    return ParseProject(text, FileName);
}

// The ordered type keeps entries as they are added, so the version comes first and the frames
// last. ProjectFile decides how names are stored and need not exist yet.
std::string ProjectText(const TProject& Project, const std::string& ProjectFile) {
    nlohmann::ordered_json doc;
    doc["version"] = ProjectVersion;
    doc["frameRate"] = Project.FrameRate;
    doc["output"] = Project.OutputFile.empty()
                        ? std::string()
                        : StoredBytes(StoredName(Project.OutputFile, ProjectFile),
                                      "the output file's name", ProjectFile);
    const TProjectCompression& c = Project.Compression;
    if (c.Compressor.empty()) {
        // ReadCompression turns this null back into the defaults.
        doc["compression"] = nullptr;
    } else {
        nlohmann::ordered_json compression;
        compression["compressor"] = c.Compressor;
        // Below zero means not set and is left out; 0 is a setting and is written.
        if (c.Quality >= 0) {
            compression["quality"] = c.Quality;
        }
        if (c.KeyFrameEvery >= 0) {
            compression["keyFrameEvery"] = c.KeyFrameEvery;
        }
        if (c.DataRate >= 0) {
            compression["dataRate"] = c.DataRate;
        }
        doc["compression"] = compression;
    }
    doc["options"] = nlohmann::ordered_json::object();
    for (const auto& [name, value] : Project.Options) {
        doc["options"][name] = value;
    }
    if (Project.Size.Asked()) {
        nlohmann::ordered_json size;
        // A side of 0 was not asked for. It must be left out, since ReadSize takes nothing below
        // 1.
        if (Project.Size.Width > 0) {
            size["width"] = Project.Size.Width;
        }
        if (Project.Size.Height > 0) {
            size["height"] = Project.Size.Height;
        }
        size["fit"] = Project.Size.Fit;
        doc["size"] = size;
    }
    // A sound that is switched off is still written, with its file and settings, so it can be
    // switched on again later.
    if (Project.Sound.Asked()) {
        const TProjectSound& s = Project.Sound;
        nlohmann::ordered_json sound;
        sound["file"] =
            StoredBytes(StoredName(s.File, ProjectFile), "the sound's file name", ProjectFile);
        sound["offset"] = s.Offset;
        sound["gain"] = s.Gain;
        sound["on"] = s.On;
        doc["sound"] = sound;
    }
    doc["frames"] = nlohmann::ordered_json::array();
    for (const TProjectFrame& f : Project.Frames) {
        nlohmann::ordered_json frame;
        // The frame is not in the list yet, so size() + 1 is its own number counted from 1.
        frame["file"] = StoredBytes(StoredName(f.File, ProjectFile),
                                    "the name of frame " + std::to_string(doc["frames"].size() + 1),
                                    ProjectFile);
        frame["duration"] = f.Duration;
        doc["frames"].push_back(frame);
    }
    return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict) + "\n";
}

void SaveProject(const std::string& FileName, const TProject& Project) {
    // The whole text is made before SaveTextFile is called, so a name that cannot be stored raises
    // before any writing. Saving under another folder stores the names relative to that one.
    SaveTextFile(FileName, ProjectText(Project, FileName));
}

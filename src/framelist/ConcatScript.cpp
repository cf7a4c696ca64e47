/*
 * Writes a frame list as an ffconcat script and reads one back. Writing turns each frame's whole
 * number of periods into a duration in microseconds and repeats the last file at the end; reading
 * rounds durations back to periods and drops that repeat. Quoted and NextToken are counterparts,
 * as are StoredName and ResolvedName, so a change to one side needs the other. Parsing goes line
 * by line and stops at the first error with an EConcatError that gives the line number.
 */
#include "framelist/ConcatScript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/InputFile.h"
#include "framelist/FileListWriter.h"

namespace {

constexpr int64_t Micro = 1000000;

// The end of frame periods 0 .. periods, in microseconds, rounded.
int64_t EndMicros(int64_t periods, int32_t rate) {
    // Adding half the rate rounds to nearest; the rate must be at least 1. At 24 frames a second
    // the first ends are 41667, 83333 and 125000.
    return (periods * Micro + rate / 2) / rate;
}

// 'name', with each ' written as '\'' (ffmpeg's tokenizer takes quoted text literally and a
// backslash-escaped character as itself).
std::string Quoted(const std::string& name) {
    std::string q = "'";
    for (char c : name) {
        if (c == '\'') {
            // Closes the quote, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One token as ffmpeg's tokenizer reads it: quotes and backslashes as above, ended by a blank
// outside quotes. False for an unfinished quote.
bool NextToken(const std::string& line, size_t& at, std::string& token) {
    // Moves at past the token, so repeated calls walk along the line. At the end of the line the
    // token is empty and the result still true. Quoted parts join their neighbours: a' b'c is the
    // single token "a bc".
    token.clear();
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    while (at < line.size() && !IsBlank(line[at])) {
        const char c = line[at++];
        if (c == '\\') {
            // A backslash that ends the line has nothing to escape and is dropped.
            if (at < line.size()) {
                token += line[at++];
            }
        } else if (c == '\'') {
            const size_t end = line.find('\'', at);
            if (end == std::string::npos) {
                return false;
            }
            token.append(line, at, end - at);
            at = end + 1;
        } else {
            token += c;
        }
    }
    return true;
}

// A duration as ffmpeg takes one: [-][HH:]MM:SS[.frac] or S[.frac] with an optional unit s, ms
// or us. False when it is none, or negative.
bool ParseMicros(const std::string& text, int64_t& micros) {
    size_t at = 0;
    int64_t whole = 0;
    // Reads up to maxDigits digits and fails when there is none. The limit keeps value from
    // overflowing; digits beyond it stay unread and make the unit test below fail.
    const auto digits = [&](int64_t& value, int maxDigits) {
        const size_t start = at;
        value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
               static_cast<int>(at - start) < maxDigits) {
            value = value * 10 + (text[at++] - '0');
        }
        return at > start;
    };
    // A leading minus sign is not a digit, so negative durations are refused here.
    if (!digits(whole, 12)) {
        return false;
    }
    int64_t seconds = whole;
    for (int part = 0; part < 2 && at < text.size() && text[at] == ':'; ++part) {
        ++at;
        int64_t next = 0;
        if (!digits(next, 2) || next > 59) {
            return false;
        }
        // Each colon shifts what was read so far up by 60: 1:02:03 goes from 1 to 62 to 3723
        // seconds.
        seconds = seconds * 60 + next;
    }
    int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int64_t scale = Micro;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            // After six digits the scale is 0, so further ones are read but add nothing: .0416667
            // gives 41666 microseconds.
            scale /= 10;
            fraction += (text[at++] - '0') * scale;
        }
    }
    // Hours of twelve digits do not fit in microseconds; held there, such a duration is still
    // refused as longer than any hold.
    constexpr int64_t MaxSeconds = INT64_MAX / Micro - 1;
    micros = std::min(seconds, MaxSeconds) * Micro + fraction;
    const std::string unit = text.substr(at);
    if (unit == "ms") {
        // The number was taken as seconds, so a smaller unit divides it afterwards: 40ms is first
        // 40000000, then 40000 microseconds.
        micros /= 1000;
    } else if (unit == "us") {
        micros /= Micro;
    } else if (!unit.empty() && unit != "s") {
        // Also catches leftovers such as a third colon.
        return false;
    }
    return true;
}

} // namespace

std::string ConcatScriptText(const std::vector<TProjectFrame>& Frames, int32_t FrameRate,
                             const std::string& ScriptFile) {
    const int32_t rate = FrameRate < 1 ? 1 : FrameRate;
    std::string text = std::string(ConcatHeader) + "\n";
    int64_t periods = 0;
    std::string last;
    for (const TProjectFrame& f : Frames) {
        // The script is read by lines, so a line break in a name would cut its entry in two even
        // inside quotes.
        if (f.File.find_first_of("\r\n") != std::string::npos) {
            throw EFCreateError(ScriptFile);
        }
        const int64_t start = EndMicros(periods, rate);
        periods += f.Duration < 1 ? 1 : f.Duration;
        // The difference of two rounded ends, not a rounded length, so rounding errors do not add
        // up. Three single periods at 24 a second last 41667, 41666 and 41667, together exactly
        // 125000.
        const int64_t length = EndMicros(periods, rate) - start;
        last = "file " + Quoted(StoredName(f.File, ScriptFile)) + "\n";
        text += last;
        // The remainder is padded to six digits: 41667 microseconds must read 0.041667, not
        // 0.41667.
        text += "duration " + std::to_string(length / Micro) + "." +
                std::string(6 - std::to_string(length % Micro).size(), '0') +
                std::to_string(length % Micro) + "\n";
    }
    // With no frames, last is empty and the text is just the header.
    return text + last; // the last hold ends where the repeat starts
}

void SaveConcatScript(const std::string& FileName, const std::vector<TProjectFrame>& Frames,
                      int32_t FrameRate) {
    // The text is complete before saving starts, so a name that is refused leaves an existing
    // script untouched.
    SaveTextFile(FileName, ConcatScriptText(Frames, FrameRate, FileName));
}

bool IsConcatScript(const std::string& Text) {
    size_t at = 0;
    while (at < Text.size() && IsBlank(Text[at])) {
        ++at;
    }
    // The minus 1 leaves out the terminating NUL. An empty or blank text compares as different,
    // since at may equal the size.
    return Text.compare(at, sizeof ConcatHeader - 1, ConcatHeader) == 0;
}

std::vector<TProjectFrame> ParseConcatScript(const std::string& Text, const std::string& ScriptFile,
                                             int32_t FrameRate) {
    const int32_t rate = FrameRate < 1 ? 1 : FrameRate;
    std::vector<TProjectFrame> frames;
    std::vector<bool> timed; // whether each frame had its own duration
    size_t lineStart = 0;
    int lineNumber = 0;
    bool headerSeen = false;
    while (lineStart < Text.size()) {
        size_t lineEnd = Text.find('\n', lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = Text.size();
        }
        const std::string line = Text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;
        // Leaves the function by throwing, so the code after a failed check can rely on the
        // condition, such as frames.back() existing.
        const auto fail = [&](const std::string& what) {
            throw EConcatError(ScriptFile, "line " + std::to_string(lineNumber) + ": " + what);
        };
        if (line.find('\0') != std::string::npos) {
            fail("it holds a NUL character");
        }
        size_t at = 0;
        std::string directive;
        NextToken(line, at, directive);
        // Blank lines and comments are skipped but still counted, so error messages match the line
        // in an editor.
        if (directive.empty() || directive[0] == '#') {
            continue;
        }
        std::string argument;
        if (!NextToken(line, at, argument)) {
            fail("a quote is not closed");
        }
        std::string more;
        if (directive == "ffconcat") {
            NextToken(line, at, more);
            // The header may be absent, but it may not come twice or after a file.
            if (headerSeen || !frames.empty() || argument != "version" || more != "1.0") {
                fail("only \"ffconcat version 1.0\", first, is read");
            }
            headerSeen = true;
        } else if (directive == "file") {
            if (argument.empty()) {
                fail("\"file\" names no file");
            }
            if (frames.size() >= static_cast<size_t>(MaxProjectFrames)) {
                fail("more frames than the list's " + std::to_string(MaxProjectFrames));
            }
            // One period is the hold of a file that no duration line follows.
            frames.push_back({ResolvedName(argument, ScriptFile), 1});
            timed.push_back(false);
        } else if (directive == "duration") {
            int64_t micros = 0;
            if (frames.empty()) {
                fail("a duration before the first file");
            }
            if (!ParseMicros(argument, micros)) {
                fail("\"" + argument + "\" is not a duration");
            }
            // Rounding undoes the microsecond rounding of the writer: 0.083333 at 24 frames a
            // second is 1.999992 periods, so 2.
            const double periods = std::round(static_cast<double>(micros) * rate / Micro);
            // Tested while still a double, because converting a value that does not fit in int32_t
            // is undefined.
            if (periods > MaxProjectDuration) {
                fail("a duration of " + argument + " s is more than " +
                     std::to_string(MaxProjectDuration) + " frame periods");
            }
            // A hold that rounds to 0 becomes 1, and a second duration for the same file replaces
            // the first.
            frames.back().Duration = periods < 1 ? 1 : static_cast<int32_t>(periods);
            timed.back() = true;
        } else {
            fail("\"" + directive + "\" is not something a frame list holds");
        }
        // A directive takes a single argument, so a name with unquoted blanks is refused here
        // instead of being cut short.
        if (NextToken(line, at, more) && !more.empty() && directive != "ffconcat") {
            fail("\"" + more + "\" after the " + directive);
        }
    }
    // The closing repeat of the last frame only shows where the last hold ends.
    const size_t n = frames.size();
    // Frames A and B are written as A, B, B, the last without a duration, and come back as two. A
    // repeat with its own duration is a real frame and stays.
    if (n >= 2 && !timed[n - 1] && frames[n - 1].File == frames[n - 2].File) {
        frames.pop_back();
    }
    return frames;
}

std::vector<TProjectFrame> ReadConcatScript(const std::string& FileName, int32_t FrameRate) {
    TInputFile file(FileName);
    // Checked before the text is allocated, so a huge file costs no memory.
    if (file.Size() > MaxProjectFileSize) {
        throw EConcatError(FileName, "at " + std::to_string(file.Size()) +
                                         " bytes it is larger than any frame list");
    }
    std::string text(static_cast<size_t>(file.Size()), '\0');
    // Cuts off the NULs left when fewer bytes were read than the size promised; the parser would
    // refuse them.
    text.resize(file.Read(text.data(), text.size()));
    return ParseConcatScript(text, FileName, FrameRate);
}

std::string FileStart(const std::string& FileName, size_t Bytes) {
    try {
        TInputFile file(FileName);
        std::string text(Bytes, '\0');
        text.resize(file.Read(text.data(), text.size()));
        return text;
    } catch (const Exception&) {
        // A file that raises an Exception gives the same empty text as an empty file, so the
        // caller cannot tell them apart.
        return {};
    }
}

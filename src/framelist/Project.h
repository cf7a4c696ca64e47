// Projects: a file (.flickwright) that keeps the whole work, where a file list keeps names only:
// the frames in order with their durations, the frame rate, the output file, the compressor
// with its settings, the Options switches, the movie's size when one was asked and the
// soundtrack when there is one. UTF-8 JSON with
// a version number; an object that names a key twice is refused.
//
// Names are bytes, and JSON holds only UTF-8 text: a frame's file or the output file whose name
// is not UTF-8 is kept with each byte that is not part of a UTF-8 character written as NUL
// followed by that byte's two hex digits ("bad\u0000FF.bmp" in the file for the bytes
// "bad", FF, ".bmp"; digits in either case are read). No name holds NUL, so the escape cannot be
// taken for a name's own characters, and every UTF-8 name is kept exactly as before.
//
// A frame's file and the output file are stored relative to the project's folder when they lie
// below it, absolute otherwise, so a project moved together with its frames still opens whole.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/ShownName.h"

struct TProjectFrame {
    std::string File;     // as the list holds it: absolute once read from a project
    int32_t Duration = 1; // 1..MaxProjectDuration
    bool operator==(const TProjectFrame&) const = default;
};

// The compressor and its settings; an empty Compressor means uncompressed. -1: not given.
struct TProjectCompression {
    std::string Compressor;     // a four-character code or a compressor's name
    int32_t Quality = -1;       // 0..10000
    int32_t KeyFrameEvery = -1; // 0..1000000
    int32_t DataRate = -1;      // KB per second, 0..4194303
    bool operator==(const TProjectCompression&) const = default;
};

// The movie's size the user asked for (the builder's OutputSize.h). A size is not a switch, so
// it is a key of its own, "size", written only when asked: a project without it reads, and is
// written, exactly as before, and is built at its first frame's size.
struct TProjectSize {
    int32_t Width = 0; // both 0: none asked; one 0: from the first frame's aspect
    int32_t Height = 0;
    std::string Fit = "contain"; // one of ProjectFits
    bool Asked() const { return Width > 0 || Height > 0; }
    bool operator==(const TProjectSize&) const = default;
};

// The soundtrack under the frames, a key of its own, "sound", written only when there is one: a
// project without it reads, and is written, exactly as before. Its file is named as frames are.
struct TProjectSound {
    std::string File;   // empty: none; absolute once read from a project
    int64_t Offset = 0; // frame periods: the position the sound starts at; below 0 into it
    double Gain = 1;    // a factor on every sample, 0..MaxProjectGain
    bool On = true;     // off: kept, but left out of the movie
    bool Asked() const { return !File.empty(); }
    bool operator==(const TProjectSound&) const = default;
};

inline constexpr double MaxProjectGain = 16;
inline constexpr int64_t MaxProjectSoundOffset = 2147483647; // either way, in periods

inline constexpr const char* ProjectFits[] = {"contain", "cover", "stretch"};
inline constexpr int32_t MaxProjectSide = 32767;

struct TProject {
    std::vector<TProjectFrame> Frames;
    int32_t FrameRate = 8; // 1..10000
    std::string OutputFile;
    TProjectCompression Compression;
    // The window's switches (Options menu and page) by item name. Any name reads, so a switch
    // added later is one more name, not a new version.
    std::map<std::string, bool> Options;
    TProjectSize Size;
    TProjectSound Sound;
    bool operator==(const TProject&) const = default;
};

// The switch of the Options page's "Constant frame rate" box, which the batch builder reads and
// writes too. A project that does not name it was built without it.
inline constexpr char ConstantRateOption[] = "ConstantRateChk";
// The switch that holds the last frame until the sound ends (else the sound is cut where the
// frames end).
inline constexpr char HoldToSoundOption[] = "HoldToSoundChk";

inline constexpr int ProjectVersion = 1;
inline constexpr char ProjectExtension[] = ".flickwright";
inline constexpr int32_t MaxProjectDuration = 1000000;
inline constexpr int MaxProjectFrames = 16368; // what the frame list holds
// No project of the most frames with the longest names comes near this; a larger file is
// refused before it is read.
inline constexpr uint64_t MaxProjectFileSize = 16u * 1024 * 1024;

// A project that cannot be read: the message names the file and what is wrong with it.
class EProjectError : public Exception {
public:
    EProjectError(const std::string& FileName, const std::string& What)
        : Exception("Cannot open project " + ShownName(FileName) + ": " + What) {}
};

// Reads the project Text, as read from the file ProjectFile, whose folder relative names are
// taken against and which messages name. Strict: anything but a whole, valid project of a
// known version raises EProjectError and gives nothing.
TProject ParseProject(const std::string& Text, const std::string& ProjectFile);
// Opens FileName (through TInputFile, so only regular files are read; EFOpenError otherwise),
// refuses a file larger than MaxProjectFileSize, then ParseProject.
TProject ReadProject(const std::string& FileName);

// The text of Project as saved at ProjectFile, names escaped where they are not UTF-8. A name
// holding NUL raises Exception "Cannot save project ...": it names no file.
std::string ProjectText(const TProject& Project, const std::string& ProjectFile);
// Writes it through the file-list writer: all or nothing, with its messages.
void SaveProject(const std::string& FileName, const TProject& Project);

// Name as stored in a file kept at HolderFile: relative (with "/") when it lies below the
// holder's folder, else absolute. A relative Name is first taken against the current folder.
std::string StoredName(const std::string& Name, const std::string& HolderFile);
// The name a stored one stands for: absolute names stay, relative ones are taken against the
// holder's folder.
std::string ResolvedName(const std::string& Stored, const std::string& HolderFile);

// Converts the dialog filters of the program ("Desc|pattern|Desc|pattern", patterns separated by
// ";") into Qt's name filters ("Desc (pattern pattern)"). Each pattern is offered in both cases,
// since names are case-sensitive here, and "*.*" becomes "*", which on this system is what
// matches every file.
#pragma once

#include <QString>
#include <QStringList>

// What a dialog that opens frames offers: every kind of image the image reader takes, plain
// bitmaps, and everything (the reader goes by content, so a name proves nothing).
inline constexpr char ImageFilesFilter[] =
    "Images|*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.webp;*.gif;*.tga;*.ppm;*.pgm;*.pbm;*.pam;"
    "*.qoi;*.dib;*.heic;*.heif;*.avif|Bitmaps (*.bmp)|*.bmp|All files (*.*)|*.*";

// What the Add Sound dialog offers: the common sound files and everything (a video's sound is
// taken too).
inline constexpr char SoundFilesFilter[] =
    "Sounds|*.wav;*.flac;*.mp3;*.ogg;*.oga;*.opus;*.m4a;*.aac;*.aif;*.aiff|All files (*.*)|*.*";

// The patterns of one filter entry in Qt's form, e.g. "*.LST" -> {"*.LST", "*.lst"}.
QStringList QtPatterns(const QString& Pattern);

// The whole filter in Qt's form, one entry per description. An empty filter gives no entries;
// a description without a pattern is left out.
QStringList QtNameFilters(const QString& Filter);

// The index of the entry of Filters (Qt's form) that lists exactly Patterns ("*.AVI *.avi"), or -1.
qsizetype FilterOfPatterns(const QStringList& Filters, const QString& Patterns);

// Whether a file name holds wildcards, so that a dialog should list what it matches.
bool HasWildcards(const QString& FileName);

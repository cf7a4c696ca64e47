// Names are bytes: a file's name reaches the file system as the bytes it was given, whether or
// not they are UTF-8. Messages show a name so that every byte of it can be seen and none of them
// acts on the terminal or breaks the text: each byte that is not part of a UTF-8 character, and
// each control character, is written as \xHH (two upper-case hex digits), so "bad\xFF.bmp".
// Valid UTF-8 names without control characters show as they are.
#pragma once

#include <string>

// Name as a message shows it.
std::string ShownName(const std::string& Name);

// A whole message as it is shown: the same escapes, but line feeds and tabs stay, so a text of
// several lines keeps its lines. Applied to a text whose names went through ShownName, it
// changes nothing.
std::string ShownText(const std::string& Text);

// The length of the well-formed UTF-8 character at Text[At] (no overlong forms, no surrogates,
// nothing past U+10FFFF), or 0 when the byte there starts none.
size_t Utf8CharLength(const std::string& Text, size_t At);

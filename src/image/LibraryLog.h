// FFmpeg's own log. Its lines ("[bmp @ 0x...] Skip beyond picture bounds") speak of the
// library's internals and would reach the terminal raw, beside the program's own messages that
// already say what failed. Both programs route the log at their start.
#pragma once

// Installs the program's log callback once, for the whole process (later calls do nothing):
// every line is dropped, but for the library's assertions (its panic level, said just before
// it ends the process), which go to standard error as "FFmpeg: ...", escaped as messages are.
void RouteLibraryLog();

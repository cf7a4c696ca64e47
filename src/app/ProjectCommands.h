// The File menu's project commands, the main window's own (Fu1Project.cpp): a project keeps the
// whole work of the window (frames with their durations, frame rate, output file, compressor,
// Options switches), where a file list keeps names only.
//
// Open Project asks about unsaved changes, shows the dialog, reads the project whole (one that
// cannot be read changes nothing), and puts it in place with an empty history; the frames
// whose files are missing are named in one message and their entries stay, marked. Save
// Project writes into the project's file, or does Save Project As when there is none; a file
// that is one of the frames is refused before it is touched (RefuseSavingOverFrames). Import
// Concat Script appends the script's frames with their durations (seconds counted at the frame
// rate), each at its new position; Export Concat Script writes the frames with their
// durations, the last file repeated. The title is "<name>* - Flickwright" for a project with
// unsaved changes, "Flickwright" for untitled work without any.
#pragma once

// The dialogs offer these, the first chosen.
inline constexpr char ProjectFilter[] =
    "Flickwright Project (*.flickwright)|*.flickwright|All Files (*.*)|*.*";
inline constexpr char ConcatFilter[] =
    "Concat Script (*.ffconcat *.txt)|*.ffconcat;*.txt|All Files (*.*)|*.*";

// The File menu's project commands: a project keeps the whole work of the window (frames with
// their durations, frame rate, output file, compressor, Options switches), where a file list
// keeps names only.
#pragma once

#include <string>

#include "framelist/Project.h"

class TAVIListWnd;

// The dialogs offer these, the first chosen.
inline constexpr char ProjectFilter[] =
    "Flickwright Project (*.flickwright)|*.flickwright|All Files (*.*)|*.*";
inline constexpr char ConcatFilter[] =
    "Concat Script (*.ffconcat *.txt)|*.ffconcat;*.txt|All Files (*.*)|*.*";

// The window's work as a project, and the other way round. Durations are those at the names'
// positions, brought into 1..1000000 as the duration box offers them.
TProject CurrentProject(const TAVIListWnd& Wnd);
// Puts Project into the window and lists, in one message, the frames whose files are missing;
// their entries stay, marked.
void PutProject(TAVIListWnd& Wnd, const TProject& Project, const std::string& ProjectFile);

// Open Project: asks about unsaved changes, shows the dialog, reads the project (a project that
// cannot be read changes nothing), and puts it in place with an empty history.
void OpenProjectCommand(TAVIListWnd& Wnd);
// Opens FileName as Open Project does after its dialog (Recent Projects, the command line).
// False when it could not be read; the failure has been raised by then.
void OpenProjectFile(TAVIListWnd& Wnd, const std::string& FileName);
// Save Project: into the project's file, or as Save Project As when it has none. False when
// nothing was saved (the dialog was cancelled). A file that is one of the frames is refused
// before it is touched, as Export Concat Script refuses one (RefuseSavingOverFrames).
bool SaveProjectCommand(TAVIListWnd& Wnd);
bool SaveProjectAsCommand(TAVIListWnd& Wnd);

// Import Concat Script: appends the script's frames with their durations (seconds counted at
// the frame rate), each at its new position; missing files are kept and marked as a project's.
void ImportConcatCommand(TAVIListWnd& Wnd);
// Export Concat Script: writes the frames with their durations, the last file repeated.
void ExportConcatCommand(TAVIListWnd& Wnd);

// Whether the work has changes that are not saved: to the list since the project was opened
// or saved, and to its other settings when it has a file.
bool HasUnsavedChanges(const TAVIListWnd& Wnd);
// With unsaved changes, asks Save / Discard / Cancel: true when the caller may go on (saved
// or discarded), false on Cancel or when the save did not happen. True without a question when
// nothing is unsaved.
bool MayDiscardChanges(TAVIListWnd& Wnd);

// "<name>* - Flickwright" for a project with unsaved changes, "Flickwright" for untitled work
// without any.
void UpdateWindowTitle(TAVIListWnd& Wnd);
// Fills the Recent Projects menu from the remembered list.
void FillRecentProjects(TAVIListWnd& Wnd);

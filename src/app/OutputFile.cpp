#include "app/OutputFile.h"

#include <QFile>
#include <QLineEdit>
#include <QVariant>
#include <algorithm>
#include <cctype>

#include "app/Settings.h"
#include "common/Dialogs.h"
#include "compress/MovieFormats.h"

std::string MovieFilesFilter() {
    std::string filter;
    for (const TMovieFormat& format : MovieFormats()) {
        std::string patterns;
        for (std::string extension : format.Extensions) {
            // Upper case, as "*.AVI" always was; the dialog matches both cases.
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            patterns += (patterns.empty() ? "*." : ";*.") + extension;
        }
        // Each entry is label, bar, patterns, bar. A format described as "Movie" with the
        // extensions avi and mov gives "Movie (*.AVI;*.MOV)|*.AVI;*.MOV|", and the closing bar
        // lets the next entry follow directly.
        filter += format.Description + " (" + patterns + ")|" + patterns + "|";
    }
    // The extension picks the kind, and any other name is an AVI.
    return filter + "All Files (*.*)|*.*";
}

bool ChooseOutputFile(std::string& FileName) {
    TFileDialogOptions options;
    options.Title = "Choosing a File Name";
    options.OverwritePrompt = true;
    options.Filter = MovieFilesFilter();
    std::string chosen = "*.AVI";
    // Keeps a reference to chosen, so chosen must be declared first and outlive it.
    const TRememberedFolder folder("SaveDialog", options, chosen);
    if (!Dialogs().SaveFile(options, chosen)) {
        return false;
    }
    FileName = chosen;
    return true;
}

namespace {

// The box's name as given, beside the text it was shown as.
constexpr const char* NameProperty = "fileNameBytes";

} // namespace

void SetOutputText(QLineEdit& Box, const std::string& FileName) {
    const QByteArray bytes = QByteArray::fromStdString(FileName);
    // Set first: the box's edit signal reads the name back.
    Box.setProperty(NameProperty, bytes);
    Box.setText(QFile::decodeName(bytes));
}

std::string OutputText(const QLineEdit& Box) {
    const QByteArray bytes = Box.property(NameProperty).toByteArray();
    // A name the system's encoding cannot show kept while its text stands as it was shown.
    return !bytes.isEmpty() && Box.text() == QFile::decodeName(bytes)
               ? bytes.toStdString()
               : QFile::encodeName(Box.text()).toStdString();
}

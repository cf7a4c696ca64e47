/*
 * Puts the program's message and file dialogs on screen with Qt, turning option records, button
 * flags and byte file names into Qt's forms and the answers back. OpenFile and SaveFile share
 * RunFileDialog, while OpenFiles has a dialog class of its own because it may also return a
 * folder. A cancelled file dialog returns false and leaves the caller's names unchanged.
 */
#include "app/QtDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "app/Application.h"
#include "app/FileFilter.h"

namespace {

QString ProgramTitle() {
    if (const TApplication* app = Application()) {
        return QString::fromStdString(app->Title());
    }
    return QCoreApplication::applicationName();
}

// FileName is both the starting name, or a wildcard pattern to list by, and the result, which is
// written only on acceptance.
bool RunFileDialog(QFileDialog::AcceptMode Mode, const TFileDialogOptions& Options,
                   std::string& FileName) {
    QFileDialog dialog(QApplication::activeWindow());
    if (!Options.Title.empty()) {
        dialog.setWindowTitle(QString::fromStdString(Options.Title));
    }
    dialog.setAcceptMode(Mode);
    // Any name is accepted, even when opening, so a caller must expect a file that does not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!Options.InitialDir.empty()) {
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(Options.InitialDir)));
    }
    // Qt asks before overwriting unless told not to, so the option is needed only when the caller
    // wants no question.
    if (Mode == QFileDialog::AcceptSave && !Options.OverwritePrompt) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    QStringList filters = QtNameFilters(QString::fromStdString(Options.Filter));
    // FilterIndex counts from 1 and Qt's list from 0. An index of 0 becomes -1, which the range
    // check below passes over, leaving the dialog's own choice.
    int selected = Options.FilterIndex - 1;
    const QString name = QFile::decodeName(QByteArray::fromStdString(FileName));
    // A name with wildcards lists the files it matches, as the name box of the dialog would:
    // through the filter entry of just those patterns where there is one, else an entry of its own.
    if (HasWildcards(name)) {
        // For "*.AVI" the entry with exactly that pattern is selected, overriding FilterIndex. A
        // pattern without an entry is put in front, hence selected = 0. The pattern itself is not
        // placed in the name box.
        const QString patterns = QtPatterns(name).join(u' ');
        selected = static_cast<int>(FilterOfPatterns(filters, patterns));
        if (selected < 0) {
            filters.prepend(patterns);
            selected = 0;
        }
    } else if (!name.isEmpty()) {
        dialog.selectFile(name);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (selected >= 0 && selected < filters.size()) {
            dialog.selectNameFilter(filters[selected]);
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    FileName = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
}

// Several files, or the one folder selected when Open is pressed (a double click still enters
// it, as everywhere).
class TFilesOrFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Stays empty unless a folder was accepted; OpenFiles then takes selectedFiles() instead.
    QStringList Chosen;

    // The base class would enter a selected folder and keep the dialog open, so done() ends it
    // directly. Several selected items, or a single file, take the usual path with its checks.
    void accept() override {
        const QStringList selected = selectedFiles();
        if (selected.size() == 1 && QFileInfo(selected.first()).isDir()) {
            Chosen = selected;
            done(QDialog::Accepted);
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

void TQtDialogs::ShowMessage(const std::string& Text, const std::string& Caption) {
    TScreenCentredBox box(QMessageBox::NoIcon,
                          Caption.empty() ? ProgramTitle() : QString::fromStdString(Caption),
                          QString::fromStdString(Text), QMessageBox::Ok);
    // Texts may hold file names; as plain text, one with "<b>" in it is shown literally and not
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TScreenCentredBox::showEvent(QShowEvent* Event) {
    QMessageBox::showEvent(Event); // the box takes its final size here
    Centre();
    // The frame's size is known once the window system has put the box up.
    QTimer::singleShot(0, this, &TScreenCentredBox::Centre);
}

void TScreenCentredBox::Centre() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The whole primary screen counts, panels included, and not the active window's place. On a
    // 1920 by 1080 screen at 0,0 a box of 400 by 200 goes to 760,440.
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

TModalResult TQtDialogs::MessageDlg(const std::string& Text, TMsgDlgType Type, unsigned Buttons) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption = ProgramTitle();
    switch (Type) {
    case TMsgDlgType::mtWarning:
        icon = QMessageBox::Warning;
        caption = QStringLiteral("Warning");
        break;
    case TMsgDlgType::mtError:
        icon = QMessageBox::Critical;
        caption = QStringLiteral("Error");
        break;
    case TMsgDlgType::mtInformation:
        icon = QMessageBox::Information;
        caption = QStringLiteral("Information");
        break;
    case TMsgDlgType::mtConfirmation:
        icon = QMessageBox::Question;
        caption = QStringLiteral("Confirm");
        break;
    // Keeps the program's title and no icon, as set before the switch.
    case TMsgDlgType::mtCustom:
        break;
    }
    QMessageBox::StandardButtons buttons;
    if (Buttons & mbYes) {
        buttons |= QMessageBox::Yes;
    }
    if (Buttons & mbNo) {
        buttons |= QMessageBox::No;
    }
    if (Buttons & mbOK) {
        buttons |= QMessageBox::Ok;
    }
    if (Buttons & mbSave) {
        buttons |= QMessageBox::Save;
    }
    if (Buttons & mbDiscard) {
        buttons |= QMessageBox::Discard;
    }
    if (Buttons & mbCancel) {
        buttons |= QMessageBox::Cancel;
    }
    // With none of the known flags set the box still gets an OK button, and the answer is then
    // mrOk.
    if (buttons == QMessageBox::NoButton) {
        buttons = QMessageBox::Ok;
    }
    QMessageBox box(icon, caption, QString::fromStdString(Text), buttons);
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Save:
        return mrSave;
    case QMessageBox::Discard:
        return mrDiscard;
    // Takes in Cancel and any result without a case above, so callers can treat whatever they do
    // not recognise as a refusal.
    default:
        return mrCancel;
    }
}

bool TQtDialogs::OpenFile(const TFileDialogOptions& Options, std::string& FileName) {
    return RunFileDialog(QFileDialog::AcceptOpen, Options, FileName);
}

bool TQtDialogs::OpenFiles(const TFileDialogOptions& Options, std::vector<std::string>& FileNames) {
    TFilesOrFolderDialog dialog(QApplication::activeWindow());
    // Qt's own dialog is required, because choosing a folder depends on the accept() override
    // above.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!Options.Title.empty()) {
        dialog.setWindowTitle(QString::fromStdString(Options.Title));
    }
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!Options.InitialDir.empty()) {
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(Options.InitialDir)));
    }
    const QStringList filters = QtNameFilters(QString::fromStdString(Options.Filter));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int selected = Options.FilterIndex - 1;
        if (selected >= 0 && selected < filters.size()) {
            dialog.selectNameFilter(filters[selected]);
        }
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // A folder accepted by the override comes first; otherwise the files are those the dialog
    // reports.
    const QStringList chosen = dialog.Chosen.isEmpty() ? dialog.selectedFiles() : dialog.Chosen;
    if (chosen.isEmpty()) {
        return false;
    }
    // Cleared only now, past both early returns, so the names replace the caller's list and are
    // not added to it.
    FileNames.clear();
    for (const QString& name : chosen) {
        FileNames.push_back(QFile::encodeName(name).toStdString());
    }
    return true;
}

bool TQtDialogs::SaveFile(const TFileDialogOptions& Options, std::string& FileName) {
    return RunFileDialog(QFileDialog::AcceptSave, Options, FileName);
}

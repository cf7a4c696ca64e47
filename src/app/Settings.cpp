#include "app/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QVariant>

#include "app/Fu1.h"
#include "app/Options.h"
#include "app/OutputFile.h"
#include "common/Dialogs.h"
#include "controls/Aspedit.h"
#include "controls/Mrpanel.h"

namespace {

// An INI file everywhere, so that a test folder set with UseFolder holds everything.
QSettings Store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Flickwright"),
                     QStringLiteral("Flickwright"));
}

const QString OptionsGroup = QStringLiteral("Options/");
const QString OutputKey = QStringLiteral("Output/File");
const QString RateKey = QStringLiteral("Output/FrameRate");
const QString FoldersGroup = QStringLiteral("Folders/");
const QString GeometryKey = QStringLiteral("Window/Geometry");
const QString ListWidthKey = QStringLiteral("Window/ListWidth");
const QString RecentKey = QStringLiteral("RecentProjects");

QString Local(const std::string& s) {
    return QFile::decodeName(QByteArray::fromStdString(s));
}

// A file name as stored: text where the system's encoding gives its bytes back (every name
// that is UTF-8 on Linux, stored as it always was), else the bytes themselves, which the INI
// file keeps as @ByteArray(...).
QVariant NameValue(const std::string& name) {
    const QByteArray bytes = QByteArray::fromStdString(name);
    const QString text = QFile::decodeName(bytes);
    return QFile::encodeName(text) == bytes ? QVariant(text) : QVariant(bytes);
}

std::string NameOf(const QVariant& value) {
    return value.typeId() == QMetaType::QByteArray
               ? value.toByteArray().toStdString()
               : QFile::encodeName(value.toString()).toStdString();
}

} // namespace

void TSettings::UseFolder(const QString& Folder) {
    // QSettings objects that already exist are not affected by a new path, which is why this has
    // to come before the first access.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Folder);
    // Qt's own dialogs remember their state in the native format: kept there too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Folder);
}

void TSettings::Clear() {
    QSettings s = Store();
    s.clear();
    s.sync();
}

bool TSettings::Toggle(const QString& Item, bool Default) {
    return Store().value(OptionsGroup + Item, Default).toBool();
}

void TSettings::SetToggle(const QString& Item, bool Value) {
    Store().setValue(OptionsGroup + Item, Value);
}

std::string TSettings::OutputFile(const std::string& Default) {
    const QVariant value = Store().value(OutputKey);
    const std::string path = value.isValid() ? NameOf(value) : std::string();
    return path.empty() ? Default : path;
}

void TSettings::SetOutputFile(const std::string& Path) {
    Store().setValue(OutputKey, NameValue(Path));
}

int TSettings::FrameRate(int Default) {
    bool ok = false;
    const int rate = Store().value(RateKey, Default).toInt(&ok);
    // A hand-edited file may hold anything; the box takes 1..10000.
    return ok && rate >= 1 && rate <= 10000 ? rate : Default;
}

void TSettings::SetFrameRate(int Rate) {
    Store().setValue(RateKey, Rate);
}

QString TSettings::LastFolder(const QString& Dialog) {
    return Store().value(FoldersGroup + Dialog).toString();
}

void TSettings::SetLastFolder(const QString& Dialog, const QString& Folder) {
    Store().setValue(FoldersGroup + Dialog, Folder);
}

QByteArray TSettings::WindowGeometry() {
    return Store().value(GeometryKey).toByteArray();
}

void TSettings::SetWindowGeometry(const QByteArray& Geometry) {
    Store().setValue(GeometryKey, Geometry);
}

int TSettings::ListWidth(int Default) {
    bool ok = false;
    const int width = Store().value(ListWidthKey, Default).toInt(&ok);
    // A hand-edited file may hold anything: a width no screen has is not taken.
    return ok && width > 0 && width <= 32767 ? width : Default;
}

void TSettings::SetListWidth(int Width) {
    Store().setValue(ListWidthKey, Width);
}

namespace {

// One name is a string to QSettings, not a list.
void StoreRecent(const std::vector<std::string>& list) {
    QVariantList values;
    for (const std::string& path : list) {
        values.append(NameValue(path));
    }
    Store().setValue(RecentKey, values);
}

} // namespace

std::vector<std::string> TSettings::RecentProjects() {
    const QVariant stored = Store().value(RecentKey);
    std::vector<std::string> list;
    // A list as written, or as earlier settings wrote it (text); one name reads as a string.
    const bool many =
        stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList;
    for (const QVariant& value : many ? stored.toList() : QVariantList{stored}) {
        std::string path = value.isValid() ? NameOf(value) : std::string();
        if (!path.empty() && static_cast<int>(list.size()) < MaxRecentProjects) {
            list.push_back(std::move(path));
        }
    }
    return list;
}

void TSettings::AddRecentProject(const std::string& Path) {
    std::vector<std::string> list = RecentProjects();
    std::erase(list, Path);
    list.insert(list.begin(), Path);
    if (static_cast<int>(list.size()) > MaxRecentProjects) {
        list.resize(MaxRecentProjects);
    }
    StoreRecent(list);
}

void TSettings::RemoveRecentProject(const std::string& Path) {
    std::vector<std::string> list = RecentProjects();
    std::erase(list, Path);
    StoreRecent(list);
}

void TAVIListWnd::RestoreSettings() {
    for (const TOptionSwitch& option : OptionSwitches()) {
        option.Set(*this, TSettings::Toggle(option.Name, option.Get(*this)));
    }
    SetOutputText(*FileEdit, TSettings::OutputFile(OutputText(*FileEdit)));
    FPSSpin->SetValue(TSettings::FrameRate(FPSSpin->Value()));
    // Kept within the page's bounds once the page has its size.
    ListPanel->resize(TSettings::ListWidth(ListPanel->width()), ListPanel->height());
}

void TAVIListWnd::RememberSettings() const {
    for (const TOptionSwitch& option : OptionSwitches()) {
        TSettings::SetToggle(option.Name, option.Get(*this));
    }
    TSettings::SetOutputFile(OutputText(*FileEdit));
    // A rate typed but not yet brought into range is remembered as the build would take it.
    TSettings::SetFrameRate(FPSSpin->CheckValue(FPSSpin->Value()));
    TSettings::SetWindowGeometry(saveGeometry());
    TSettings::SetListWidth(ListPanel->width());
}

// The name is held twice: by reference, to see what the dialog writes later, and as a copy, to
// tell whether it changed. Create this before the dialog is shown, since it fills in InitialDir,
// and keep the caller's string alive until it is gone.
TRememberedFolder::TRememberedFolder(const char* Dialog, TFileDialogOptions& Options,
                                     const std::string& FileName)
    : dialog_(QString::fromLatin1(Dialog)), fileName_(FileName), before_(FileName) {
    Options.InitialDir = QFile::encodeName(TSettings::LastFolder(dialog_)).toStdString();
}

TRememberedFolder::~TRememberedFolder() {
    // After a cancel the name is still the one it started with, so the remembered folder stays.
    // Choosing the same file again stores nothing either.
    if (fileName_.empty() || fileName_ == before_) {
        return;
    }
    const QFileInfo chosen(Local(fileName_));
    // A relative choice is made absolute, so the stored folder does not depend on the working
    // directory of a later run.
    TSettings::SetLastFolder(dialog_, chosen.absolutePath());
}

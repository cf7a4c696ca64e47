#include "app/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>

#include "app/Fu1.h"
#include "app/Options.h"
#include "common/Dialogs.h"
#include "controls/Aspedit.h"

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
const QString RecentKey = QStringLiteral("RecentProjects");

QString Local(const std::string& s) {
    return QFile::decodeName(QByteArray::fromStdString(s));
}

} // namespace

void TSettings::UseFolder(const QString& Folder) {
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

QString TSettings::OutputFile(const QString& Default) {
    const QString path = Store().value(OutputKey, Default).toString();
    return path.isEmpty() ? Default : path;
}

void TSettings::SetOutputFile(const QString& Path) {
    Store().setValue(OutputKey, Path);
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

QStringList TSettings::RecentProjects() {
    QStringList list = Store().value(RecentKey).toStringList();
    list.removeAll(QString());
    while (list.size() > MaxRecentProjects) {
        list.removeLast();
    }
    return list;
}

void TSettings::AddRecentProject(const QString& Path) {
    QStringList list = RecentProjects();
    list.removeAll(Path);
    list.prepend(Path);
    while (list.size() > MaxRecentProjects) {
        list.removeLast();
    }
    Store().setValue(RecentKey, list);
}

void TSettings::RemoveRecentProject(const QString& Path) {
    QStringList list = RecentProjects();
    list.removeAll(Path);
    Store().setValue(RecentKey, list);
}

void TAVIListWnd::RestoreSettings() {
    for (const TOptionSwitch& option : OptionSwitches()) {
        option.Set(*this, TSettings::Toggle(option.Name, option.Get(*this)));
    }
    FileEdit->setText(TSettings::OutputFile(FileEdit->text()));
    FPSSpin->SetValue(TSettings::FrameRate(FPSSpin->Value()));
}

void TAVIListWnd::RememberSettings() const {
    for (const TOptionSwitch& option : OptionSwitches()) {
        TSettings::SetToggle(option.Name, option.Get(*this));
    }
    TSettings::SetOutputFile(FileEdit->text());
    // A rate typed but not yet brought into range is remembered as the build would take it.
    TSettings::SetFrameRate(FPSSpin->CheckValue(FPSSpin->Value()));
    TSettings::SetWindowGeometry(saveGeometry());
}

TRememberedFolder::TRememberedFolder(const char* Dialog, TFileDialogOptions& Options,
                                     const std::string& FileName)
    : dialog_(QString::fromLatin1(Dialog)), fileName_(FileName), before_(FileName) {
    Options.InitialDir = QFile::encodeName(TSettings::LastFolder(dialog_)).toStdString();
}

TRememberedFolder::~TRememberedFolder() {
    if (fileName_.empty() || fileName_ == before_) {
        return;
    }
    const QFileInfo chosen(Local(fileName_));
    TSettings::SetLastFolder(dialog_, chosen.absolutePath());
}

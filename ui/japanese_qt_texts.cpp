#include "ui/japanese_qt_texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

const char* const kFolderKind = "ファイル フォルダー";

// Behind Qt's catalogue: asked only for what it does not translate.
class TMissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QtTextMissingInJapanese(context, source);
    }
};

QLocale Japanese() { return QLocale(QLocale::Japanese, QLocale::Japan); }

}  // namespace

QString QtTextMissingInJapanese(const char* context, const char* source)
{
    if (!context || !source) return {};
    // The kind of a folder in the file dialogs (Qt's GUI module).
    if (std::strcmp(context, "QAbstractFileIconProvider") == 0 && std::strcmp(source, "Folder") == 0)
        return QString::fromUtf8(kFolderKind);
    return {};
}

void InstallMissingQtJapaneseTexts()
{
    static QTranslator* installed = nullptr;
    if (installed || !QCoreApplication::instance()) return;
    // It answers only what Qt's catalogue lacks, so the order of the two does not matter.
    installed = new TMissingQtTexts(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

void UseJapaneseLocale() { QLocale::setDefault(Japanese()); }

QString JapaneseFileSize(qint64 bytes)
{
    const qint64 kb = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    return Japanese().toString(kb) + QStringLiteral(" KB");
}

QString JapaneseFileDate(const QDateTime& time)
{
    return time.isValid() ? Japanese().toString(time, QStringLiteral("yyyy/MM/dd HH:mm")) : QString();
}

QVariant TJapaneseFileColumns::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid() || index.column() == 0)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const bool folder = files->isDir(source);
    switch (index.column()) {
    case 1: return folder ? QString() : JapaneseFileSize(files->size(source));
    case 2: return folder ? QString::fromUtf8(kFolderKind) : QIdentityProxyModel::data(index, role);
    case 3: return JapaneseFileDate(files->lastModified(source));
    default: return QIdentityProxyModel::data(index, role);
    }
}

void ShowJapaneseFileColumns(QFileDialog& dialog) { dialog.setProxyModel(new TJapaneseFileColumns(&dialog)); }

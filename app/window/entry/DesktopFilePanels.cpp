#include "app/window/entry/DesktopFilePanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QPromise>
#include <QStringList>
#include <QTreeView>
#include <QWindow>

#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/HomeLayout.h"
#include "platform/Paths.h"

namespace sorvi::window {

namespace {

// The content types features name, and their MIME counterparts here.
const std::map<std::string_view, const char*>& panelMimeTypes() {
    static const std::map<std::string_view, const char*> table{
        {"public.json", "application/json"},
        {"public.plain-text", "text/plain"},
        {"public.text", "text/plain"},
        {"public.comma-separated-values-text", "text/csv"},
        {"public.png", "image/png"},
        {"public.jpeg", "image/jpeg"},
        {"public.heic", "image/heic"},
        {"public.zip-archive", "application/zip"},
        {"com.adobe.pdf", "application/pdf"},
    };
    return table;
}

// The column of Qt's file model that holds the modification date.
constexpr int kDateColumn = 3;

// The dates of a panel's list as the interface language writes them (the default locale): Qt's
// file model writes them in the system's language, which mixes languages in a panel whose other
// texts follow the interface.
class PanelDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kDateColumn) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// A new panel. One drawn by Qt itself (no desktop portal or native dialog) shows its list's
// dates in the interface language, and its size, kind and date columns as wide as what a folder
// shows in them once it is read (their default widths cut a date in two).
QFileDialog* newPanel() {
    auto* dialog = new QFileDialog();
    dialog->setProxyModel(new PanelDates(dialog));
    if (auto* files = dialog->findChild<QFileSystemModel*>()) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog, [dialog] {
            for (auto* list : dialog->findChildren<QTreeView*>()) {
                for (int column = 1; column <= kDateColumn; ++column) list->resizeColumnToContents(column);
            }
        });
    }
    return dialog;
}

// Opens `dialog` application-modal and calls `answer` with it once when it closes; the dialog
// is deleted afterwards. The window that had the keyboard gets it back (no window manager
// does that on a bare X server), so its control shows the ring it showed.
template <typename Answer>
void openPanel(QFileDialog* dialog, Answer answer) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    const QPointer<QWindow> opener = QGuiApplication::focusWindow();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, opener, answer = std::move(answer)](int result) mutable {
        if (opener != nullptr && opener->isVisible()) opener->requestActivate();
        answer(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
}

// Where a panel opens when the feature names no folder: the user's folder of `kind` in `layout`
// (none: the home folder), else the home folder, never the process's working folder.
QString startingFolder(const platform::HomeLayout& layout, std::optional<platform::UserFolder> kind) {
    const QString home = QString::fromStdString(layout.home());
    const std::optional<std::string> folder = kind ? layout.userFolder(*kind) : std::nullopt;
    if (folder && QDir(QString::fromStdString(*folder)).exists()) return QString::fromStdString(*folder);
    return !home.isEmpty() ? home : QDir::homePath();
}

// The run's layout, or this process's when the panels were given none. The user-dirs file is
// read by the platform's bounded reader either way.
platform::HomeLayout layoutOrProcess(const std::shared_ptr<const platform::HomeLayout>& layout) {
    if (layout) return *layout;
    auto process = platform::HomeLayout::forThisMachine(platform::processEnvironment());
    return process ? std::move(process).value() : platform::HomeLayout::forHome(QDir::homePath().toStdString());
}

}  // namespace

DesktopFilePanels::DesktopFilePanels(std::shared_ptr<const platform::HomeLayout> layout)
    : m_layout(std::move(layout)) {}

DesktopFilePanels::~DesktopFilePanels() = default;

QStringList DesktopFilePanels::mimeFilters(const std::vector<std::string>& types) {
    QStringList filters;
    for (const std::string& type : types) {
        const auto found = panelMimeTypes().find(type);
        if (found == panelMimeTypes().end()) return {};
        if (!filters.contains(QLatin1String(found->second))) filters << QLatin1String(found->second);
    }
    return filters;
}

QFuture<std::vector<std::string>> DesktopFilePanels::chooseFiles(OpenFiles request) {
    auto promise = std::make_shared<QPromise<std::vector<std::string>>>();
    promise->start();
    QFuture<std::vector<std::string>> future = promise->future();
    auto* dialog = newPanel();
    dialog->setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setDirectory(startingFolder(layoutOrProcess(m_layout), std::nullopt));
    if (const QStringList filters = mimeFilters(request.types); !filters.isEmpty()) dialog->setMimeTypeFilters(filters);
    openPanel(dialog, [promise](const QStringList& chosen) {
        std::vector<std::string> paths;
        for (const QString& path : chosen) paths.push_back(path.toStdString());
        promise->addResult(std::move(paths));
        promise->finish();
    });
    return future;
}

QFuture<std::optional<std::string>> DesktopFilePanels::chooseFolder(OpenFolder request) {
    auto promise = std::make_shared<QPromise<std::optional<std::string>>>();
    promise->start();
    QFuture<std::optional<std::string>> future = promise->future();
    auto* dialog = newPanel();
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.buttonTitle));
    if (!request.message.empty()) dialog->setWindowTitle(QString::fromStdString(request.message));
    dialog->setDirectory(request.startingAt ? QString::fromStdString(*request.startingAt)
                                            : startingFolder(layoutOrProcess(m_layout), std::nullopt));
    openPanel(dialog, [promise](const QStringList& chosen) {
        promise->addResult(chosen.isEmpty() ? std::nullopt : std::optional<std::string>(chosen.first().toStdString()));
        promise->finish();
    });
    return future;
}

QFuture<std::optional<std::string>> DesktopFilePanels::chooseSaveLocation(Save request) {
    auto promise = std::make_shared<QPromise<std::optional<std::string>>>();
    promise->start();
    QFuture<std::optional<std::string>> future = promise->future();
    auto* dialog = newPanel();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(startingFolder(layoutOrProcess(m_layout), platform::UserFolder::Documents));
    if (const QStringList filters = mimeFilters(request.types); !filters.isEmpty()) {
        dialog->setMimeTypeFilters(filters);
        // A name typed without an extension gets the type's own (".json" for JSON).
        dialog->setDefaultSuffix(QMimeDatabase().mimeTypeForName(filters.first()).preferredSuffix());
    }
    dialog->selectFile(QString::fromStdString(request.suggestedName));
    openPanel(dialog, [promise](const QStringList& chosen) {
        promise->addResult(chosen.isEmpty() ? std::nullopt : std::optional<std::string>(chosen.first().toStdString()));
        promise->finish();
    });
    return future;
}

}  // namespace sorvi::window

#include "app/window/entry/DesktopFilePanels.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QFileSystemModel>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPointer>
#include <QPromise>
#include <QElapsedTimer>
#include <QSettings>
#include <QUrl>
#include <QStringList>
#include <QCompleter>
#include <QAbstractItemView>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <map>
#include <set>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/scan-model/ListSeparator.h"
#include "platform/FolderProbe.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "plugin-kit/Background.h"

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
        {"org.webmproject.webp", "image/webp"},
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

// Icons and kinds of a panel's list from each name alone. Qt's own provider types a file by
// reading it under its type database's one lock for the whole process: a file on a share that
// stops answering then holds that lock, and every later look-up of a type (the next panel's
// filters among them) waits on it. Called on the panel's listing thread, so it must be
// thread-safe; it keeps no state.
class NameOnlyIcons final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        if (info.isDir()) return QFileIconProvider::icon(QAbstractFileIconProvider::Folder);
        if (info.isFile()) {
            const QIcon themed = QIcon::fromTheme(byName(info).iconName());
            if (!themed.isNull()) return themed;
        }
        return QFileIconProvider::icon(QAbstractFileIconProvider::File);
    }

    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType kind = byName(info);
        return kind.comment().isEmpty() ? kind.name() : kind.comment();
    }

private:
    static QMimeType byName(const QFileInfo& info) {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

// This process's threads now, by their kernel ids. Read from procfs, which is never a share.
std::set<pid_t> threadsNow() {
    std::set<pid_t> ids;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return ids;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0') ids.insert(static_cast<pid_t>(id));
    }
    ::closedir(tasks);
    return ids;
}

// The first line of this process's procfs file `name` of thread `id`; "" when the thread is gone.
std::string threadFile(pid_t id, const char* name) {
    const std::string path = "/proc/self/task/" + std::to_string(id) + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char text[256];
    const ssize_t read = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (read <= 0) return {};
    std::string line(text, static_cast<std::size_t>(read));
    return line.substr(0, line.find('\n'));
}

// Whether thread `id` is gone or waits for work: blocked on a lock or a condition (futex), as
// an idle listing thread is. A thread that runs, or waits in any other call (a look at a file
// on a share that stopped answering), is busy.
bool threadIdle(pid_t id) {
    const std::string call = threadFile(id, "syscall");
    // Unreadable while the thread is there: counted busy, so the panel is kept rather than waited on.
    if (call.empty()) return threadFile(id, "comm").empty();
    return call.substr(0, call.find(' ')) == std::to_string(SYS_futex);
}

// The name Qt gives the thread a panel's list reads its folders on (its class name, as the
// kernel keeps it: fifteen characters).
constexpr std::string_view kListingThreadName = "QFileInfoGather";
constexpr const char* kListingProperty = "sorviListingThreads";

// A new panel. One drawn by Qt itself (no desktop portal or native dialog) shows its list's
// dates in the interface language, and its size, kind and date columns as wide as what a folder
// shows in them once it is read (their default widths cut a date in two). The threads it starts
// (the one that lists its folders) are noted on it, so that a closed panel is let go only once
// that thread waits for work (see ClosedPanels).
QFileDialog* newPanel() {
    // Shared by every panel; it keeps no state.
    static auto* const icons = new NameOnlyIcons();
    const std::set<pid_t> before = threadsNow();
    auto* dialog = new QFileDialog();
    QList<qint64> started;
    for (const pid_t id : threadsNow()) {
        if (!before.contains(id)) started << id;
    }
    dialog->setProperty(kListingProperty, QVariant::fromValue(started));
    dialog->setIconProvider(icons);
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

// Whether the threads `panel` started (its listing thread) wait for work or are gone: deleting
// the panel then does not wait. Qt's listing thread is the one among them that bears its name;
// where none does, every thread started with the panel counts.
bool listingDone(const QFileDialog* panel) {
    const QList<qint64> started = panel->property(kListingProperty).value<QList<qint64>>();
    std::vector<pid_t> listing;
    for (const qint64 id : started) {
        if (threadFile(static_cast<pid_t>(id), "comm") == kListingThreadName) listing.push_back(static_cast<pid_t>(id));
    }
    if (listing.empty()) {
        for (const qint64 id : started) listing.push_back(static_cast<pid_t>(id));
    }
    return std::ranges::all_of(listing, threadIdle);
}

// How long a place may take to answer before a panel passes it over: a folder on a share that
// stopped answering is then neither the panel's start nor among the places it offers, so the
// window never waits on it (Qt's panel reads them on the window's thread).
constexpr auto kPlaceBound = std::chrono::milliseconds(1500);

// How often kept panels are asked whether their listing is done.
constexpr auto kSweepEvery = std::chrono::milliseconds(250);

// The closed panels of the application. A closed panel is deleted once its listing thread waits
// for work, which at once lets go of that thread, its file watcher (an inotify instance, of
// which a user has 128 for every program) and its widgets. Deleting one whose listing still
// reads a folder would make the window wait until that read ends, which is never on a share that
// stopped answering: such a panel is kept, hidden, and let go once the read ends. One kept
// longer than a place may take to answer names its folder as a place that does not answer, so
// no later panel starts there (and waits beside it): at most one waits per place. Kept panels are never
// deleted at the end, so the application quits at once with them. Main thread only.
class ClosedPanels final : public QObject {
public:
    // The application's, made with it and gone with it.
    static ClosedPanels& instance() {
        static QPointer<ClosedPanels> current;
        if (current == nullptr) current = new ClosedPanels(QCoreApplication::instance());
        return *current;
    }

    // Lets `panel` go once its listing is done; nothing of it stays on screen meanwhile (its
    // name field's completion list is a window of its own, left shown when a panel closes on
    // Return). `place`: the folder it showed.
    void take(QFileDialog* panel, std::string place) {
        for (auto* completer : panel->findChildren<QCompleter*>()) {
            if (completer->popup() != nullptr) completer->popup()->hide();
        }
        QElapsedTimer since;
        since.start();
        m_kept.push_back({panel, std::move(place), since});
        // Not now: `panel` is still sending the signal that closed it.
        if (!m_sweep.isActive()) m_sweep.start(0);
    }

    // The folders kept panels showed whose listing has been reading them for longer than a
    // place may take to answer.
    [[nodiscard]] std::set<std::string> waitingPlaces() const {
        std::set<std::string> places;
        for (const Kept& kept : m_kept) {
            if (kept.panel != nullptr && kept.since.elapsed() > kPlaceBound.count()) places.insert(kept.place);
        }
        return places;
    }

private:
    struct Kept {
        QPointer<QFileDialog> panel;
        std::string place;
        QElapsedTimer since;
    };

    explicit ClosedPanels(QObject* application) : QObject(application) {
        connect(&m_sweep, &QTimer::timeout, this, &ClosedPanels::sweep);
    }

    // Deletes every kept panel whose listing is done; asked again a moment later while any stays.
    void sweep() {
        std::erase_if(m_kept, [](Kept& kept) {
            if (kept.panel == nullptr) return true;
            if (kept.panel->isVisible() || !listingDone(kept.panel)) return false;
            delete kept.panel.data();
            return true;
        });
        if (m_kept.empty()) {
            m_sweep.stop();
        } else {
            m_sweep.start(kSweepEvery);
        }
    }

    std::vector<Kept> m_kept;
    QTimer m_sweep;
};

// A window manager's request to close a window that an open panel blocks (its title bar's close
// button, Alt+F4): Qt drops it for any window a modal window blocks, so the main window and its
// panel stayed on screen until the panel was dismissed. On X11 (where the request is a
// WM_DELETE_WINDOW client message) the open panels are dismissed first, as their Cancel does,
// and the request then reaches the window as it does with no panel open: closing the main window
// ends the application with its panels, as the application's Quit does. A request to close a
// panel itself is left to Qt (it dismisses that panel). Elsewhere (no X11 connection) nothing is
// caught. Main thread only.
class CloseRequests final : public QObject, public QAbstractNativeEventFilter {
public:
    // Caught from the first panel on, for the rest of the application's life.
    static void follow() {
        static QPointer<CloseRequests> current;
        if (current != nullptr) return;
        auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        if (connection == nullptr) return;
        current = new CloseRequests(connection);
        QCoreApplication::instance()->installNativeEventFilter(current);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event another client sent, as a window manager sends this one.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* request = static_cast<const xcb_client_message_event_t*>(message);
        if (m_protocols == XCB_ATOM_NONE || request->format != 32 || request->type != m_protocols || request->data.data32[0] != m_deleteWindow) return false;
        const std::vector<QFileDialog*> open = openPanels();
        if (open.empty()) return false;
        QWindow* target = nullptr;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->handle() != nullptr && window->winId() == request->window) target = window;
        }
        if (target == nullptr) return false;
        for (QFileDialog* panel : open) {
            if (panel->windowHandle() == target) return false;
        }
        for (QFileDialog* panel : open) panel->reject();
        // Not consumed: Qt now hands the request to the window, which no panel blocks any more.
        return false;
    }

private:
    explicit CloseRequests(xcb_connection_t* connection) : QObject(QCoreApplication::instance()) {
        m_protocols = atom(connection, "WM_PROTOCOLS");
        m_deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    }

    static xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (reply == nullptr) return XCB_ATOM_NONE;
        const xcb_atom_t found = reply->atom;
        std::free(reply);
        return found;
    }

    // The panels open now (shown and modal).
    static std::vector<QFileDialog*> openPanels() {
        std::vector<QFileDialog*> open;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* panel = qobject_cast<QFileDialog*>(widget);
            if (panel != nullptr && panel->isVisible() && panel->isModal()) open.push_back(panel);
        }
        return open;
    }

    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
};

// Opens `dialog` application-modal and calls `answer` with it once when it closes: while it is
// open no other window of the application takes a click or a key, and a request to close one of
// them dismisses it first (CloseRequests). The window that had the keyboard gets it back (no
// window manager does that on a bare X server), so its control shows the ring it showed. The
// closed panel goes to ClosedPanels, which lets it go.
template <typename Answer>
void openPanel(QFileDialog* dialog, Answer answer) {
    dialog->setWindowModality(Qt::ApplicationModal);
    CloseRequests::follow();
    const QPointer<QWindow> opener = QGuiApplication::focusWindow();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, opener, answer = std::move(answer)](int result) mutable {
        if (opener != nullptr && opener->isVisible()) opener->requestActivate();
        answer(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        std::string place = dialog->directory().absolutePath().toStdString();
        // Qt keeps the last folder a panel showed for the next one, which reads it on the
        // window's thread before it can be told where to start; that folder may be on a share
        // that stops answering by then. The next panel starts where it is told instead.
        dialog->setDirectory(QString());
        ClosedPanels::instance().take(dialog, std::move(place));
    });
    // Shown, not open()ed: open() makes a dialog window-modal, which for a panel without a parent
    // widget blocks no window, so the window behind it took clicks and closed alone.
    dialog->show();
}

// Lets `dialog` list only files of the MIME `types`. Several types get a first filter that
// shows them all (named by their descriptions in the interface language), so a panel for
// pictures starts listing every picture, not only the first type's; each type follows alone.
void showOnly(QFileDialog* dialog, const QStringList& types) {
    if (types.size() < 2) {
        dialog->setMimeTypeFilters(types);
        return;
    }
    const QMimeDatabase database;
    std::vector<std::string> names;
    QStringList patterns;
    QStringList filters;
    for (const QString& name : types) {
        const QMimeType type = database.mimeTypeForName(name);
        if (!type.isValid()) continue;
        names.push_back((type.comment().isEmpty() ? type.name() : type.comment()).toStdString());
        patterns << type.globPatterns();
        filters << type.filterString();
    }
    patterns.removeDuplicates();
    if (patterns.isEmpty()) return;
    // The descriptions come in the interface language (the default locale's).
    const auto language = QLocale().language() == QLocale::Chinese ? scan::AppResolvedLanguage::Chinese
                                                                   : scan::AppResolvedLanguage::English;
    filters.prepend(QString::fromStdString(scan::joinedList(names, language)) + QStringLiteral(" (") +
                    patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    // The descriptions alone: the patterns of several types do not fit the panel's type box.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
}

// The places Qt's panels keep across runs (its QtProject settings, group FileDialog) and read
// on the window's thread when the next one opens: the last folder shown, the "Look in" history
// and the sidebar's places, each as a URL.
constexpr const char* kRememberedGroup = "FileDialog";
constexpr const char* kLastVisited = "lastVisited";
constexpr const char* kHistory = "history";
constexpr const char* kShortcuts = "shortcuts";

struct RememberedPlaces {
    bool present = false;
    QStringList history;
    QStringList shortcuts;
};

RememberedPlaces readRememberedPlaces() {
    const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    RememberedPlaces places;
    places.present = settings.childGroups().contains(QLatin1String(kRememberedGroup));
    if (!places.present) return places;
    const QString group = QLatin1String(kRememberedGroup) + QLatin1Char('/');
    places.history = settings.value(group + QLatin1String(kHistory)).toStringList();
    places.shortcuts = settings.value(group + QLatin1String(kShortcuts)).toStringList();
    return places;
}

// The folder a remembered URL names; "" for one that names no local folder (the sidebar's
// "Computer" entry, another scheme), which is kept as it is.
std::string rememberedFolder(const QString& url) {
    const QUrl parsed(url);
    return parsed.isLocalFile() ? parsed.toLocalFile().toStdString() : std::string();
}

// Where a panel opens and which remembered places it may show, decided off the window's thread.
struct PanelPlaces {
    QString start;  // "": none answered; the panel then shows the computer's top
    std::set<std::string> silent;  // remembered folders that did not answer in time
};

// The first of `starts` that is a folder answering in time, passing over the folders a closed
// panel's listing still waits in (`waiting`); the remembered folders that do not answer.
PanelPlaces decidePlaces(std::vector<std::string> starts, const RememberedPlaces& remembered,
                         const std::set<std::string>& waiting) {
    std::erase_if(starts, [&](const std::string& start) { return waiting.contains(start); });
    std::vector<std::string> asked = starts;
    for (const QStringList* list : {&remembered.history, &remembered.shortcuts}) {
        for (const QString& url : *list) {
            if (std::string folder = rememberedFolder(url); !folder.empty()) asked.push_back(std::move(folder));
        }
    }
    const std::vector<bool> answering = platform::foldersAnsweringWithin(asked, kPlaceBound);
    PanelPlaces places;
    for (std::size_t index = 0; index < starts.size(); ++index) {
        if (answering[index]) {
            places.start = QString::fromStdString(starts[index]);
            break;
        }
    }
    for (std::size_t index = starts.size(); index < asked.size(); ++index) {
        if (!answering[index]) places.silent.insert(asked[index]);
    }
    return places;
}

// Leaves out of Qt's remembered places those that did not answer, and makes the last folder the
// panel's start, before a panel reads them. Untouched when nothing is left out.
void forgetSilentPlaces(const RememberedPlaces& remembered, const PanelPlaces& places) {
    if (!remembered.present) return;
    const auto answering = [&](const QStringList& urls) {
        QStringList kept;
        for (const QString& url : urls) {
            if (!places.silent.contains(rememberedFolder(url))) kept << url;
        }
        return kept;
    };
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    settings.beginGroup(QLatin1String(kRememberedGroup));
    const QString start = places.start.isEmpty() ? QString() : QUrl::fromLocalFile(places.start).toString();
    if (settings.value(QLatin1String(kLastVisited)).toString() != start) settings.setValue(QLatin1String(kLastVisited), start);
    if (const QStringList kept = answering(remembered.history); kept.size() != remembered.history.size()) {
        settings.setValue(QLatin1String(kHistory), kept);
    }
    if (const QStringList kept = answering(remembered.shortcuts); kept.size() != remembered.shortcuts.size()) {
        settings.setValue(QLatin1String(kShortcuts), kept);
    }
}

// The run's layout, or this process's when the panels were given none. The user-dirs file is
// read by the platform's bounded reader either way.
platform::HomeLayout layoutOrProcess(const std::shared_ptr<const platform::HomeLayout>& layout) {
    if (layout) return *layout;
    auto process = platform::HomeLayout::forThisMachine(platform::processEnvironment());
    return process ? std::move(process).value() : platform::HomeLayout::forHome(QDir::homePath().toStdString());
}

// Where a panel may open, best first: the folder the feature names, else the user's folder of
// `kind` (none: the home folder), then the home folder; never the process's working folder.
std::vector<std::string> startingFolders(const platform::HomeLayout& layout, const std::optional<std::string>& named,
                                         std::optional<platform::UserFolder> kind) {
    std::vector<std::string> starts;
    if (named && !named->empty()) starts.push_back(*named);
    if (kind) {
        if (std::optional<std::string> folder = layout.userFolder(*kind)) starts.push_back(std::move(*folder));
    }
    starts.push_back(!layout.home().empty() ? layout.home() : QDir::homePath().toStdString());
    return starts;
}

// Decides where a panel opens off the window's thread (nothing there touches a place), then
// makes it there on the window's thread and hands it to `open`. Nothing when the application
// ends first. `open` owns what it uses: the panels object may be gone by then.
template <typename Open>
void withPanel(std::shared_ptr<const platform::HomeLayout> layout, std::optional<std::string> named,
               std::optional<platform::UserFolder> kind, Open open) {
    const RememberedPlaces remembered = readRememberedPlaces();
    pluginkit::runInBackground(
        QCoreApplication::instance(),
        [layout = std::move(layout), named = std::move(named), kind, remembered,
         waiting = ClosedPanels::instance().waitingPlaces()] {
            return decidePlaces(startingFolders(layoutOrProcess(layout), named, kind), remembered, waiting);
        },
        [remembered, open = std::move(open)](const PanelPlaces& chosen) mutable {
            forgetSilentPlaces(remembered, chosen);
            auto* dialog = newPanel();
            dialog->setDirectory(chosen.start);
            open(dialog);
        });
}
}  // namespace

DesktopFilePanels::DesktopFilePanels(std::shared_ptr<const platform::HomeLayout> layout)
    : m_layout(std::move(layout)) {}

DesktopFilePanels::~DesktopFilePanels() = default;

std::set<std::string> DesktopFilePanels::waitingPlaces() {
    return QCoreApplication::instance() != nullptr ? ClosedPanels::instance().waitingPlaces() : std::set<std::string>();
}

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
    std::optional<std::string> named = request.startingAt;
    withPanel(m_layout, std::move(named), std::nullopt, [promise, request = std::move(request)](QFileDialog* dialog) {
        dialog->setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (const QStringList filters = mimeFilters(request.types); !filters.isEmpty()) showOnly(dialog, filters);
        openPanel(dialog, [promise](const QStringList& chosen) {
            std::vector<std::string> paths;
            for (const QString& path : chosen) paths.push_back(path.toStdString());
            promise->addResult(std::move(paths));
            promise->finish();
        });
    });
    return future;
}

QFuture<std::optional<std::string>> DesktopFilePanels::chooseFolder(OpenFolder request) {
    auto promise = std::make_shared<QPromise<std::optional<std::string>>>();
    promise->start();
    QFuture<std::optional<std::string>> future = promise->future();
    std::optional<std::string> named = request.startingAt;
    withPanel(m_layout, std::move(named), std::nullopt, [promise, request = std::move(request)](QFileDialog* dialog) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.buttonTitle));
        if (!request.message.empty()) dialog->setWindowTitle(QString::fromStdString(request.message));
        openPanel(dialog, [promise](const QStringList& chosen) {
            promise->addResult(chosen.isEmpty() ? std::nullopt : std::optional<std::string>(chosen.first().toStdString()));
            promise->finish();
        });
    });
    return future;
}

QFuture<std::optional<std::string>> DesktopFilePanels::chooseSaveLocation(Save request) {
    auto promise = std::make_shared<QPromise<std::optional<std::string>>>();
    promise->start();
    QFuture<std::optional<std::string>> future = promise->future();
    withPanel(m_layout, std::nullopt, platform::UserFolder::Documents, [promise, request = std::move(request)](QFileDialog* dialog) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (const QStringList filters = mimeFilters(request.types); !filters.isEmpty()) {
            showOnly(dialog, filters);
            // A name typed without an extension gets the type's own (".json" for JSON).
            dialog->setDefaultSuffix(QMimeDatabase().mimeTypeForName(filters.first()).preferredSuffix());
        }
        dialog->selectFile(QString::fromStdString(request.suggestedName));
        openPanel(dialog, [promise](const QStringList& chosen) {
            promise->addResult(chosen.isEmpty() ? std::nullopt : std::optional<std::string>(chosen.first().toStdString()));
            promise->finish();
        });
    });
    return future;
}

}  // namespace sorvi::window

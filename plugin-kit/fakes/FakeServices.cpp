/*
 * Test doubles for the services a plugin calls: file panels, history, storage, system operations,
 * routing, notifications and the photo library. A test primes answers through public fields or
 * setters, the code under test calls the service methods, and the test then reads back what was
 * recorded. Where a class has a mutex, it guards the private lists and primed answers, while
 * public fields are read without it. FakeStorage differs in that it owns a real folder on disk for
 * its whole lifetime.
 */
#include "plugin-kit/fakes/FakeServices.h"

#include <QDir>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace sorvi::pluginkit {

QFuture<std::vector<std::string>> FakeFiles::chooseFiles(std::vector<std::string> /*types*/, bool allowsMultiple) {
    // The empty check guards front(), which is undefined on an empty vector. With {a, b} chosen, a
    // single-choice call gets {a} and a multiple-choice call gets both.
    if (allowsMultiple || chosenFiles.empty()) return QtFuture::makeReadyFuture(chosenFiles);
    return QtFuture::makeReadyFuture(std::vector<std::string>{chosenFiles.front()});
}

QFuture<std::optional<std::string>> FakeFiles::chooseFolder(std::optional<LocalizedText> /*message*/,
                                                            std::optional<std::string> /*startingAt*/) {
    return QtFuture::makeReadyFuture(chosenFolder);
}

QFuture<std::optional<std::string>> FakeFiles::chooseSaveLocation(std::string suggestedName,
                                                                  std::vector<std::string> types) {
    saveRequests.push_back({std::move(suggestedName), std::move(types)});
    return QtFuture::makeReadyFuture(chosenSaveLocation);
}

namespace {

// "fake-location:<folder|file>:<path>": unlike the host's form on purpose, so that a test never
// passes by writing the host's bookmark by hand.
constexpr std::string_view kFakeBookmarkPrefix = "fake-location:";

}  // namespace

std::optional<RememberedLocation> FakeFiles::remember(const std::string& path) {
    const auto place = rememberablePlace(path);
    if (!place) return std::nullopt;
    // The path comes from rememberablePlace rather than from the argument. A folder whose place is
    // /tmp/x gives the bytes of fake-location:folder:/tmp/x.
    const std::string text = std::string(kFakeBookmarkPrefix) +
                             (place->kind == RememberedKind::Folder ? "folder:" : "file:") + place->path;
    return RememberedLocation{std::vector<std::uint8_t>(text.begin(), text.end()), place->path};
}

std::optional<std::string> FakeFiles::resolve(const RememberedLocation& location) {
    const std::string text(location.bookmark.begin(), location.bookmark.end());
    if (!text.starts_with(kFakeBookmarkPrefix)) return std::nullopt;
    // The views point into text, which has to stay alive until the path is copied out below.
    const std::string_view rest = std::string_view(text).substr(kFakeBookmarkPrefix.size());
    // Only the first colon separates kind from path, so a path may hold colons itself: file:/a:b
    // splits at index 4 into file and /a:b.
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view kindText = rest.substr(0, colon);
    if (kindText != "folder" && kindText != "file") return std::nullopt;
    const std::string path(rest.substr(colon + 1));
    if (!holdsKind(path, kindText == "folder" ? RememberedKind::Folder : RememberedKind::File)) return std::nullopt;
    return path;
}

QFuture<void> FakeHistory::record(PluginHistoryEntry entry) {
    std::lock_guard lock(m_mutex);
    // Recorded entries go to a list of their own and do not show up in entries(), which answers
    // from the events primed with setEvents.
    m_recorded.push_back(entry);
    return QtFuture::makeReadyFuture();
}

// events() takes the mutex itself, so locking here as well would deadlock.
QFuture<std::vector<CleanupHistoryEvent>> FakeHistory::entries() { return QtFuture::makeReadyFuture(events()); }

PluginFuture<bool> FakeHistory::clear() {
    std::lock_guard lock(m_mutex);
    // A primed error returns before the erase, so the events survive a failed clear. Entries kept
    // by record() stay either way.
    if (m_clearError) return readyFuture<bool>(PluginError::failed(*m_clearError));
    m_events.clear();
    return readyFuture<bool>(true);
}

PluginFuture<std::vector<std::uint8_t>> FakeHistory::exportData() {
    std::lock_guard lock(m_mutex);
    if (m_exportError) return readyFuture<std::vector<std::uint8_t>>(PluginError::failed(*m_exportError));
    // The bytes do not depend on the primed events: the export is an empty JSON array even when
    // entries() has something to return.
    return readyFuture<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'[', ']'});
}

void FakeHistory::setClearError(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    m_clearError = std::move(message);
}

void FakeHistory::setExportError(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    m_exportError = std::move(message);
}

std::vector<PluginHistoryEntry> FakeHistory::recorded() const {
    std::lock_guard lock(m_mutex);
    return m_recorded;
}
std::vector<CleanupHistoryEvent> FakeHistory::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}
void FakeHistory::setEvents(std::vector<CleanupHistoryEvent> events) {
    std::lock_guard lock(m_mutex);
    m_events = std::move(events);
}

// The UUID makes the folder name unique per instance, so two storages for the same plugin can
// share a parent without sharing files, and destroying one leaves the other's folder alone.
FakeStorage::FakeStorage(const PluginID& plugin, std::string parent) {
    const QString base = parent.empty() ? QDir::tempPath() : QString::fromStdString(parent);
    const std::string idPart = validatePluginId(plugin.rawValue).ok() ? plugin.rawValue : std::string("invalid");
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString name = QStringLiteral("sorvi-plugin-tests-") + QString::fromStdString(idPart) + QLatin1Char('-') + uuid;
    const QString path = QDir(base).filePath(name);
    (void)QDir().mkpath(path);  // a failure leaves the location reported all the same
    m_directory = path.toStdString();
}

FakeStorage::~FakeStorage() {
    // remove_all deletes links themselves, never what they point at.
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the program.
    std::filesystem::remove_all(m_directory, ignored);
}

PluginFuture<SystemOperationValue> FakeSystem::perform(SystemOperationCall call) {
    // The answer is copied under the lock and called after its release, so it may itself call
    // answer() or calls(). The call is recorded before it is answered, so unsupported operations
    // appear in calls() too.
    Answer answer;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_answers.find(call.operation); found != m_answers.end()) answer = found->second;
        m_calls.push_back(call);
    }
    // Empty both when the operation was never primed and when it was primed with an empty
    // function, which would throw std::bad_function_call if called.
    if (!answer) return readyFuture<SystemOperationValue>(featureUnsupportedError());
    return readyFuture<SystemOperationValue>(answer(call));
}

void FakeSystem::answer(std::string operation, Answer answer) {
    std::lock_guard lock(m_mutex);
    // Assigning through operator[] replaces an earlier answer for the same operation.
    m_answers[std::move(operation)] = std::move(answer);
}

std::vector<SystemOperationCall> FakeSystem::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::optional<PluginMetadata> FakeRouter::metadata(const PluginID& id) const {
    // Looks only in known: an id that is listed in installed but has no entry here gets no
    // metadata.
    if (auto it = known.find(id); it != known.end()) return it->second;
    return std::nullopt;
}

QFuture<void> FakeNotifications::post(LocalizedText title, LocalizedText body) {
    std::lock_guard lock(m_mutex);
    m_posted.emplace_back(std::move(title), std::move(body));
    return QtFuture::makeReadyFuture();
}

std::vector<std::pair<LocalizedText, LocalizedText>> FakeNotifications::posted() const {
    std::lock_guard lock(m_mutex);
    return m_posted;
}

PluginFuture<PhotoLibraryDeletionReceipt> FakePhotoLibrary::moveToRecentlyDeleted(std::vector<std::string> localIdentifiers,
                                                                                  std::optional<std::int64_t> /*estimatedBytes*/) {
    if (error) return readyFuture<PhotoLibraryDeletionReceipt>(error->toPluginError());
    // Taken from the list as passed, so duplicates count each time: {a, a, b} gives a receipt of
    // {3, 3} and an empty list gives {0, 0}.
    const auto count = static_cast<std::int64_t>(localIdentifiers.size());
    {
        std::lock_guard lock(m_mutex);
        m_deleted.insert(m_deleted.end(), localIdentifiers.begin(), localIdentifiers.end());
    }
    return readyFuture<PhotoLibraryDeletionReceipt>(PhotoLibraryDeletionReceipt{count, count});
}

std::vector<std::string> FakePhotoLibrary::deleted() const {
    std::lock_guard lock(m_mutex);
    return m_deleted;
}

}  // namespace sorvi::pluginkit

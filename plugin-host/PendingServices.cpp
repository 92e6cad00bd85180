/*
 * Answers each request at once, with a finished future or an empty value, and keeps no state
 * between calls. Failures pass through one helper that wraps the service's name in a plugin error,
 * while notifications and file panels finish without an error, so their callers take the ordinary
 * path for nothing chosen.
 */
#include "plugin-host/PendingServices.h"

namespace sorvi::pluginhost {

namespace {

// The caller names T because the error alone can't tell which result type the future would have
// carried. With "system" the message reads "The system service is not available yet."
template <typename T>
pluginkit::PluginFuture<T> pendingFailure(const char* service) {
    return pluginkit::readyFuture<T>(ServiceNotAvailableError{service}.toPluginError());
}

}  // namespace

pluginkit::PluginFuture<std::shared_ptr<pluginkit::FileChangeBatch>> PendingServices::beginBatch(
    pluginkit::FileChangeDestination, pluginkit::FileChangeMode, pluginkit::FileCollisionPolicy,
    pluginkit::FileAttributesToPreserve) {
    return pendingFailure<std::shared_ptr<pluginkit::FileChangeBatch>>("fileChanges");
}

pluginkit::PluginFuture<pluginkit::SystemOperationValue> PendingServices::perform(pluginkit::SystemOperationCall) {
    return pendingFailure<pluginkit::SystemOperationValue>("system");
}

// Finishes as a success, so a plugin can't tell from the future that nothing was shown.
QFuture<void> PendingServices::post(pluginkit::LocalizedText, pluginkit::LocalizedText) {
    return QtFuture::makeReadyFuture();
}

QFuture<std::vector<std::string>> PendingFiles::chooseFiles(std::vector<std::string>, bool) {
    return QtFuture::makeReadyFuture(std::vector<std::string>{});
}

QFuture<std::optional<std::string>> PendingFiles::chooseFolder(std::optional<pluginkit::LocalizedText>,
                                                               std::optional<std::string>) {
    return QtFuture::makeReadyFuture(std::optional<std::string>());
}

QFuture<std::optional<std::string>> PendingFiles::chooseSaveLocation(std::string, std::vector<std::string>) {
    return QtFuture::makeReadyFuture(std::optional<std::string>());
}

std::optional<pluginkit::RememberedLocation> PendingFiles::remember(const std::string&) { return std::nullopt; }

std::optional<std::string> PendingFiles::resolve(const pluginkit::RememberedLocation&) { return std::nullopt; }

}  // namespace sorvi::pluginhost

/*
 * Moves a protection list between the service and an editable text. `load` and `restoreDefaults`
 * pass patterns to `show`, which remembers each one beside the places it is displayed as; on
 * saving, the edited lines are matched against that memory to get patterns back. `save` either
 * writes at once or leaves a question pending, which `confirmSave` or `cancelConfirmation` then
 * settles.
 */
#include "ui-kit/qml/ProtectionListEditor.h"

#include "plugin-kit/ProtectionList.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

namespace {

scan::AppResolvedLanguage editorLanguage(bool english) {
    return english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

// Serves as both the read and the save error, so a missing service takes the same path as a failed
// one.
constexpr const char* kServiceMissing = "The protection list service is not available.";

}  // namespace

ProtectionListEditor::ProtectionListEditor(QObject* parent) : QObject(parent) {}

void ProtectionListEditor::setService(ProtectionListService* service) {
    if (service != m_service) {
        m_service = service;
        emit serviceChanged();
    }
}

const pluginkit::PluginProtectionList* ProtectionListEditor::list() const {
    // `m_service` is a QPointer and turns null when the service object is destroyed, so callers
    // have to test the result each time.
    return m_service ? m_service->service() : nullptr;
}

std::vector<std::string> ProtectionListEditor::defaultPatterns() const {
    const auto* service = list();
    return service != nullptr ? service->defaultPatterns() : std::vector<std::string>{};
}

void ProtectionListEditor::setHomePath(const QString& home) {
    if (home != m_home) {
        m_home = home;
        emit homePathChanged();
    }
}

void ProtectionListEditor::setEnglish(bool english) {
    if (english != m_english) {
        m_english = english;
        // The warning and the question are built in the current language when read, and this
        // signal makes bindings fetch them again.
        emit stateChanged();
    }
}

void ProtectionListEditor::setText(const QString& text) {
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
}

QString ProtectionListEditor::unreadableWarning() const {
    if (m_readError.isEmpty()) {
        return {};
    }
    return QString::fromStdString(ProtectionListEditing::unreadableWarning(
        m_unreadablePath.toStdString(), m_readError.toStdString(), editorLanguage(m_english)));
}

void ProtectionListEditor::show(const std::vector<std::string>& patterns) {
    const auto* service = list();
    const auto places = service != nullptr ? service->shownPlaces(m_home.toStdString(), patterns)
                                           : std::vector<std::vector<std::string>>{};
    m_shown.clear();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // Places are paired with patterns by index. A pattern beyond the end of `places` is shown
        // as itself: with three patterns and two entries, the third appears as written.
        m_shown.push_back({patterns[i], i < places.size() ? places[i] : std::vector<std::string>{patterns[i]}});
    }
    // `m_shown` has to be complete here, since the text is made from it and `patternsToSave` later
    // compares the text with it.
    setText(QString::fromStdString(ProtectionListEditing::shownText(m_shown)));
}

std::vector<std::string> ProtectionListEditor::patternsToSave() const {
    return ProtectionListEditing::storedPatterns(ProtectionListEditing::linesToSave(m_text.toStdString()), m_shown);
}

bool ProtectionListEditor::saveEnabled() const {
    return ProtectionListEditing::saveEnabled(!m_readError.isEmpty(), m_text.toStdString());
}

// The check is kept as an int, where 0 means that no question is pending.
QString ProtectionListEditor::confirmation() const {
    return QString::fromStdString(ProtectionListEditing::confirmationText(
        static_cast<ProtectionListEditing::SaveCheck>(m_pendingCheck), editorLanguage(m_english)));
}

void ProtectionListEditor::load() {
    const std::string home = m_home.toStdString();
    const auto* service = list();
    pluginkit::ProtectionListRead read;
    if (service != nullptr) {
        read = service->load(home);
    } else {
        read.error = kServiceMissing;
    }
    if (!read.error) {
        show(read.patterns);
        return;
    }
    // No patterns were read, so none may be matched against the text later.
    m_shown.clear();
    m_readError = QString::fromStdString(*read.error);
    // When the service names no file, the warning keeps the path held so far.
    if (read.unreadableFile) {
        m_unreadablePath = QString::fromStdString(ReviewRowRules::abbreviatedPath(*read.unreadableFile, home));
    }
    emit stateChanged();
    // The text itself is unchanged, but `saveEnabled` depends on the read error and is announced
    // by this signal.
    emit textChanged();
}

void ProtectionListEditor::restoreDefaults() { show(defaultPatterns()); }

// False means that the sheet stays open, either because a question is now pending or because
// writing failed.
bool ProtectionListEditor::save() {
    const auto check = ProtectionListEditing::saveCheck(patternsToSave(), defaultPatterns());
    if (check != ProtectionListEditing::SaveCheck::Direct) {
        m_pendingCheck = static_cast<int>(check);
        emit stateChanged();
        return false;
    }
    return write();
}

bool ProtectionListEditor::confirmSave() {
    // Cleared before writing, so the question goes away even if the write fails and an error is
    // shown instead.
    m_pendingCheck = 0;
    emit stateChanged();
    return write();
}

void ProtectionListEditor::cancelConfirmation() {
    if (m_pendingCheck != 0) {
        m_pendingCheck = 0;
        emit stateChanged();
    }
}

bool ProtectionListEditor::write() {
    // `confirmSave` comes here without passing through `save`, so the condition is tested at the
    // point both share.
    if (!saveEnabled()) {
        return false;
    }
    const auto* service = list();
    const std::optional<std::string> failure =
        service != nullptr ? service->save(m_home.toStdString(), patternsToSave())
                : std::optional<std::string>(kServiceMissing);
    // A value is the failure's message and an empty optional means success. The text is left alone
    // on failure, so the edits are kept for another try.
    if (failure) {
        m_errorMessage = QString::fromStdString(*failure);
        emit stateChanged();
        return false;
    }
    return true;
}

}  // namespace sorvi::kit

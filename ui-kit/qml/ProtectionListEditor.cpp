#include "ui-kit/qml/ProtectionListEditor.h"

#include "plugin-kit/ProtectionList.h"
#include "ui-kit/rules/ProtectionListEditing.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

namespace {

scan::AppResolvedLanguage editorLanguage(bool english) {
    return english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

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

bool ProtectionListEditor::saveEnabled() const {
    return ProtectionListEditing::saveEnabled(!m_readError.isEmpty(), m_text.toStdString());
}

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
        setText(QString::fromStdString(ProtectionListEditing::editorText(read.patterns)));
        return;
    }
    m_readError = QString::fromStdString(*read.error);
    if (read.unreadableFile) {
        m_unreadablePath = QString::fromStdString(ReviewRowRules::abbreviatedPath(*read.unreadableFile, home));
    }
    emit stateChanged();
    emit textChanged();
}

void ProtectionListEditor::restoreDefaults() {
    setText(QString::fromStdString(ProtectionListEditing::editorText(defaultPatterns())));
}

bool ProtectionListEditor::save() {
    const auto lines = ProtectionListEditing::linesToSave(m_text.toStdString());
    const auto check = ProtectionListEditing::saveCheck(lines, defaultPatterns());
    if (check != ProtectionListEditing::SaveCheck::Direct) {
        m_pendingCheck = static_cast<int>(check);
        emit stateChanged();
        return false;
    }
    return write();
}

bool ProtectionListEditor::confirmSave() {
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
    if (!saveEnabled()) {
        return false;
    }
    const auto* service = list();
    const std::optional<std::string> failure =
        service != nullptr ? service->save(m_home.toStdString(), ProtectionListEditing::linesToSave(m_text.toStdString()))
                : std::optional<std::string>(kServiceMissing);
    if (failure) {
        m_errorMessage = QString::fromStdString(*failure);
        emit stateChanged();
        return false;
    }
    return true;
}

}  // namespace sorvi::kit

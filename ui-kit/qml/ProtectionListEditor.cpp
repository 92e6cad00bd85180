#include "ui-kit/qml/ProtectionListEditor.h"

#include "core/cleanup/CleanupProtectionListStore.h"
#include "ui-kit/rules/ProtectionListEditing.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

namespace {

scan::AppResolvedLanguage editorLanguage(bool english) {
    return english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese;
}

}  // namespace

ProtectionListEditor::ProtectionListEditor(QObject* parent) : QObject(parent) {}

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
    const auto loaded = cleanup::CleanWhitelistStore::load(home);
    if (loaded) {
        setText(QString::fromStdString(ProtectionListEditing::editorText(loaded.value().patterns)));
        return;
    }
    m_readError = QString::fromStdString(loaded.error().describe());
    if (const auto active = cleanup::CleanWhitelistStore::activeConfigURL(home)) {
        m_unreadablePath = QString::fromStdString(ReviewRowRules::abbreviatedPath(*active, home));
    }
    emit stateChanged();
    emit textChanged();
}

void ProtectionListEditor::restoreDefaults() {
    setText(QString::fromStdString(ProtectionListEditing::editorText(cleanup::CleanWhitelistStore::defaultPatterns())));
}

bool ProtectionListEditor::save() {
    const auto lines = ProtectionListEditing::linesToSave(m_text.toStdString());
    const auto check = ProtectionListEditing::saveCheck(lines, cleanup::CleanWhitelistStore::defaultPatterns());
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
    cleanup::CleanWhitelistState state;
    state.patterns = ProtectionListEditing::linesToSave(m_text.toStdString());
    const auto saved = cleanup::CleanWhitelistStore::save(state, m_home.toStdString());
    if (!saved) {
        m_errorMessage = QString::fromStdString(saved.error().describe());
        emit stateChanged();
        return false;
    }
    return true;
}

}  // namespace sorvi::kit

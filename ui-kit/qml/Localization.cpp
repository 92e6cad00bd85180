/*
 * Keeps the language preference and turns it, together with the system's language list, into the
 * English or Chinese texts that QML shows. A change is parsed, saved and only then taken, and the
 * signals follow so that bindings read the new state. Texts are looked up at each read from the
 * resolved language, so nothing has to be refreshed when it changes. QML gets the registered
 * instance from `create`, or an engine-owned substitute when none is registered.
 */
#include "ui-kit/qml/Localization.h"

#include <QJSEngine>
#include <QQmlEngine>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SizeText.h"
#include "ui-kit/rules/BatchSelection.h"
#include "ui-kit/rules/KitTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::kit {

using scan::AppLanguagePreference;
using scan::AppLocalization;
using scan::AppResolvedLanguage;

// Not owning: whoever registers the instance keeps it alive and withdraws it.
Localization* Localization::s_instance = nullptr;

struct Localization::State {
    std::shared_ptr<platform::SettingsStore> store;
    std::vector<std::string> preferredLanguages;
    AppLanguagePreference preference = AppLanguagePreference::System;

    // Computed at each call and not cached, so an assignment to `preference` takes effect at the
    // very next read.
    [[nodiscard]] AppResolvedLanguage resolved() const {
        return AppLocalization::resolvedLanguage(preference, preferredLanguages);
    }
};

Localization::Localization(std::shared_ptr<platform::SettingsStore> store, std::vector<std::string> preferredLanguages,
                           QObject* parent)
    : QObject(parent), m_state(std::make_unique<State>()) {
    m_state->store = std::move(store);
    m_state->preferredLanguages = std::move(preferredLanguages);
    if (m_state->store) {
        // Without a store the preference stays at System.
        m_state->preference = AppLocalization::loadPreference(*m_state->store);
    }
}

Localization::~Localization() {
    // Another object may be the registered one, for example when this is a substitute made by
    // `create`; its registration must survive this destructor.
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

QString Localization::preference() const {
    // The size is passed along so that the conversion does not depend on a terminating null.
    return QString::fromUtf8(scan::rawValue(m_state->preference).data(),
                             static_cast<qsizetype>(scan::rawValue(m_state->preference).size()));
}

void Localization::setPreference(const QString& preference) {
    const auto parsed = scan::fromRawValue<AppLanguagePreference>(preference.toStdString());
    if (!parsed) {
        qWarning("Localization: unknown language preference %s", qPrintable(preference));
        return;
    }
    if (m_state->store) {
        // Saving comes before the assignment, so a refusal leaves `m_state` untouched and there is
        // nothing to roll back.
        if (const platform::Status saved = AppLocalization::savePreference(*parsed, *m_state->store); !saved.ok()) {
            // Not taken: the control goes back to the stored preference and the cause is told.
            emit preferenceChanged();
            emit settingNotSaved(saved.error());
            return;
        }
    }
    // Taken before the assignment to tell a new preference from a new language: going from
    // "system" to "english" on a system that already resolves to English emits `preferenceChanged`
    // alone, and no text binding is re-evaluated.
    const AppResolvedLanguage before = m_state->resolved();
    m_state->preference = *parsed;
    emit preferenceChanged();
    if (m_state->resolved() != before) {
        emit languageChanged();
    }
}

QString Localization::language() const {
    return m_state->resolved() == AppResolvedLanguage::English ? QStringLiteral("english") : QStringLiteral("chinese");
}

bool Localization::english() const { return m_state->resolved() == AppResolvedLanguage::English; }

// `text` must be the value of a KitText enumerator, as it is cast straight back to that type.
QString Localization::kitTextNow(int text) const {
    return QString::fromStdString(kitText(static_cast<KitText>(text), m_state->resolved()));
}

QString Localization::dismissText() const { return kitTextNow(static_cast<int>(KitText::Dismiss)); }
QString Localization::cancelScanText() const { return kitTextNow(static_cast<int>(KitText::CancelScan)); }
QString Localization::selectAllText() const { return kitTextNow(static_cast<int>(KitText::SelectAll)); }
QString Localization::clearAllText() const { return kitTextNow(static_cast<int>(KitText::ClearAll)); }
QString Localization::selectText() const { return kitTextNow(static_cast<int>(KitText::Select)); }
QString Localization::selectedText() const { return kitTextNow(static_cast<int>(KitText::Selected)); }
QString Localization::notSelectedText() const { return kitTextNow(static_cast<int>(KitText::NotSelected)); }
QString Localization::onText() const { return kitTextNow(static_cast<int>(KitText::On)); }
QString Localization::offText() const { return kitTextNow(static_cast<int>(KitText::Off)); }
QString Localization::rowToggleHintText() const { return kitTextNow(static_cast<int>(KitText::RowToggleHint)); }

// Same scheme as `kitTextNow` for ReviewText values, except that the lookup yields both languages
// and the choice is made here.
QString Localization::reviewTextNow(int text) const {
    const scan::LocalizedText& localized = reviewText(static_cast<ReviewText>(text));
    return QString::fromStdString(m_state->resolved() == AppResolvedLanguage::English ? localized.en : localized.zh);
}

QString Localization::quickLookText() const { return reviewTextNow(static_cast<int>(ReviewText::QuickLook)); }
QString Localization::showInFileManagerText() const {
    return reviewTextNow(static_cast<int>(ReviewText::ShowInFileManager));
}
QString Localization::reviewRowHintText() const { return reviewTextNow(static_cast<int>(ReviewText::RowHint)); }

QString Localization::text(const QString& zh, const QString& en) const { return english() ? en : zh; }

// The language comes from the argument and not from the state: a binding that passes `english`
// depends on that property and is re-evaluated when the language changes.
QString Localization::batchCountText(int selected, int total, bool inEnglish) const {
    return QString::fromStdString(
        kit::batchCountText(selected, total, inEnglish ? AppResolvedLanguage::English : AppResolvedLanguage::Chinese));
}

QString Localization::relativeTime(const QDateTime& date, const QDateTime& reference, bool inEnglish) const {
    const auto toTimePoint = [](const QDateTime& t) {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
    };
    // Both dates are converted to milliseconds since the epoch, so they may be in different time
    // zones. The preference passed is an explicit language, never System, hence the empty list of
    // system languages.
    return QString::fromStdString(scan::AppDateFormatting::relativeTime(
        toTimePoint(date), toTimePoint(reference), scan::RelativeUnitsStyle::Short,
        inEnglish ? AppLanguagePreference::English : AppLanguagePreference::Chinese, {}));
}

void Localization::setInstance(Localization* instance) { s_instance = instance; }

Localization* Localization::create(QQmlEngine* engine, QJSEngine*) {
    if (s_instance != nullptr) {
        // Without this the engine would take ownership of the singleton and delete an object that
        // its C++ owner deletes as well.
        QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
        return s_instance;
    }
    // No composition root (a tool or a lint run): an unsaved setting that follows the system.
    return new Localization(nullptr, {}, engine);
}

}  // namespace sorvi::kit

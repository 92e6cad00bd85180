/*
 * Carries calls from QML to the free rule functions in sorvi::settings and converts in both
 * directions. Arguments such as QString, QVariant and double become standard strings, optionals,
 * enums and integers; returned structs and lists become QVariantMap and QVariantList, whose keys
 * QML reads by name. Absent values (undefined, empty text, a number out of range) are sorted out
 * here, before a rule sees them, while wording and choices stay in the rules. The object has no
 * fields, so calls may come in any order.
 */
#include "app/settings/qml/SettingsRulesBridge.h"

#include "app/settings/rules/SettingsRules.h"

namespace sorvi::settings {

namespace {

Language settingsLanguage(bool english) { return english ? Language::English : Language::Chinese; }

// Decodes as UTF-8, which the Chinese texts need, and passes the length because a string_view need
// not end in a null byte. The QString holds its own copy, so callers may pass a temporary
// std::string returned by a rule.
QString settingsQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The value is the fixed identifier a choice is stored and compared by; the title is the text
// shown, already in the requested language.
QVariantList settingsOptionList(const std::vector<ChoiceOption>& options) {
    QVariantList list;
    for (const auto& option : options) {
        list.append(QVariantMap{{QStringLiteral("value"), settingsQt(option.value)},
                                {QStringLiteral("title"), settingsQt(option.label)}});
    }
    return list;
}

// QML undefined arrives as an invalid QVariant and null as a null one; both mean nothing stored.
// Other types go through toString, so an unexpected value still reaches the rule as text.
std::optional<std::string> settingsStoredText(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull()) {
        return std::nullopt;
    }
    return stored.toString().toStdString();
}

}  // namespace

SettingsRulesBridge::SettingsRulesBridge(QObject* parent) : QObject(parent) {}

QVariantMap SettingsRulesBridge::texts(bool english) const {
    QVariantMap map;
    for (const auto& entry : settingsTexts()) {
        // The keys become property names in QML and must stay the same in both languages; a key
        // inserted twice would keep the later text.
        map.insert(settingsQt(entry.key), settingsQt(english ? entry.en : entry.zh));
    }
    return map;
}

QVariantList SettingsRulesBridge::permissionRows(const QString& notificationPermission, bool english) const {
    QVariantList list;
    // The namespace is spelled out because the member of the same name hides the free function: an
    // unqualified call would find the member and stop there. The same holds for the other
    // qualified calls in this class.
    for (const auto& row : sorvi::settings::permissionRows(
             notificationPermissionFromRaw(notificationPermission.toStdString()), settingsLanguage(english))) {
        list.append(QVariantMap{{QStringLiteral("key"), settingsQt(row.key)},
                                {QStringLiteral("title"), settingsQt(row.title)},
                                {QStringLiteral("detail"), settingsQt(row.detail)},
                                {QStringLiteral("state"), settingsQt(rawValue(row.state))}});
    }
    return list;
}

QString SettingsRulesBridge::cleanupMethodChoice(const QVariant& stored) const {
    // The optional passed on the next line holds a view into this string, so the string needs a
    // name that lives until the call returns. cleanupMethodNote does the same.
    const auto text = settingsStoredText(stored);
    return settingsQt(sorvi::settings::cleanupMethodChoice(text ? std::optional<std::string_view>(*text) : std::nullopt));
}

QVariantList SettingsRulesBridge::cleanupMethodOptions(bool english) const {
    return settingsOptionList(sorvi::settings::cleanupMethodOptions(settingsLanguage(english)));
}

QString SettingsRulesBridge::cleanupMethodNote(const QVariant& stored, bool english) const {
    const auto text = settingsStoredText(stored);
    return settingsQt(sorvi::settings::cleanupMethodNote(text ? std::optional<std::string_view>(*text) : std::nullopt,
                                                         settingsLanguage(english)));
}

QVariantList SettingsRulesBridge::thresholdOptions() const {
    QVariantList list;
    for (const auto& option : sorvi::settings::thresholdOptions()) {
        // Sent as double, the number type of QML, which is exact for whole numbers up to 2^53.
        // thresholdSelection returns the same type, so a selected value compares equal to its
        // option.
        list.append(QVariantMap{{QStringLiteral("value"), static_cast<double>(option.bytes)},
                                {QStringLiteral("title"), settingsQt(option.label)}});
    }
    return list;
}

QVariant SettingsRulesBridge::thresholdSelection(double storedBytes) const {
    // Byte counts beyond 2^53 cannot come from a QML number exactly and match no option.
    if (!(storedBytes >= 0 && storedBytes < 9.0e15)) {
        return {};
    }
    const auto selected = sorvi::settings::thresholdSelection(static_cast<std::int64_t>(storedBytes));
    // Undefined, not 0, stands for no matching option, so QML can tell it from a byte count.
    return selected ? QVariant(static_cast<double>(*selected)) : QVariant();
}

// The permission text is parsed by the same function as in permissionRows, so the warning and the
// notification row start from the same reading of it.
QVariantMap SettingsRulesBridge::lowSpaceState(bool alertsEnabled, const QString& notificationPermission) const {
    const auto state = sorvi::settings::lowSpaceSectionState(
        alertsEnabled, notificationPermissionFromRaw(notificationPermission.toStdString()));
    return {{QStringLiteral("thresholdEnabled"), state.thresholdEnabled},
            {QStringLiteral("permissionWarningShown"), state.permissionWarningShown}};
}

QVariantList SettingsRulesBridge::themeOptions(bool english) const {
    return settingsOptionList(sorvi::settings::themeOptions(settingsLanguage(english)));
}

QString SettingsRulesBridge::themeNote(const QString& theme, bool english) const {
    return settingsQt(sorvi::settings::themeNote(appearanceThemeFromRaw(theme.toStdString()), settingsLanguage(english)));
}

// The part after the last slash is the name: "/home/u/sea.png" gives "sea.png", and a path without
// a slash is used whole. The rule reads the name only when hasCustomBackground is true.
QString SettingsRulesBridge::backgroundStatus(bool hasCustomBackground, const QString& customPath, const QString& theme,
                                              bool english) const {
    // The name alone, from the path as written: nothing is read at it.
    const std::string fileName = customPath.section(QLatin1Char('/'), -1).toStdString();
    return settingsQt(sorvi::settings::backgroundStatus(hasCustomBackground, fileName,
                                                        appearanceThemeFromRaw(theme.toStdString()),
                                                        settingsLanguage(english)));
}

QString SettingsRulesBridge::backgroundHint(const QString& theme, bool english) const {
    return settingsQt(
        sorvi::settings::backgroundHint(appearanceThemeFromRaw(theme.toStdString()), settingsLanguage(english)));
}

QString SettingsRulesBridge::healthTintDetail(const QString& theme, bool english) const {
    return settingsQt(
        sorvi::settings::healthTintDetail(appearanceThemeFromRaw(theme.toStdString()), settingsLanguage(english)));
}

QVariantList SettingsRulesBridge::languageOptions(bool english) const {
    return settingsOptionList(sorvi::settings::languageOptions(settingsLanguage(english)));
}

bool SettingsRulesBridge::keepsCurrentBackground(const QUrl& chosen, const QString& currentPath) const {
    // A URL that is not a local file has no path to compare, so it cannot count as the current
    // copy.
    if (!chosen.isLocalFile()) {
        return false;
    }
    return backgroundChoice(chosen.toLocalFile().toStdString(), currentPath.toStdString()) ==
           BackgroundChoice::keepCurrent;
}

QString SettingsRulesBridge::backgroundPreviewIdentity(const QString& path, double revision) const {
    const std::string text = path.toStdString();
    // An empty path is passed as nullopt so that the rule writes its own word for no image. The
    // view points into the local string above, which outlives the call.
    return settingsQt(sorvi::settings::backgroundPreviewIdentity(
        path.isEmpty() ? std::nullopt : std::optional<std::string_view>(text), static_cast<std::int64_t>(revision)));
}

double SettingsRulesBridge::backgroundWashOpacity(bool dark) const { return sorvi::settings::backgroundWashOpacity(dark); }

int SettingsRulesBridge::backgroundPreviewMaxPixels() const { return kBackgroundPreviewMaxPixels; }

QUrl SettingsRulesBridge::fileUrl(const QString& path) const {
    // fromLocalFile takes the text as a path and not as URL syntax, so a "#" in a file name stays
    // in the path and does not start a fragment.
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QVariantMap SettingsRulesBridge::updateState(const QString& latestVersion, bool checking, bool hasDownloadURL,
                                             bool english) const {
    UpdateSectionInput input;
    // The rule shows the latest-version row whenever the optional has a value, even an empty one,
    // so empty text must leave it unset.
    if (!latestVersion.isEmpty()) {
        input.latestVersion = latestVersion.toStdString();
    }
    input.checking = checking;
    input.hasDownloadURL = hasDownloadURL;
    const auto state = updateSectionState(input, settingsLanguage(english));
    return {{QStringLiteral("latestRowShown"), state.latestRowShown},
            {QStringLiteral("checkLabel"), settingsQt(state.checkLabel)},
            {QStringLiteral("checkEnabled"), state.checkEnabled},
            {QStringLiteral("installShown"), state.installShown}};
}

QVariantMap SettingsRulesBridge::agentToolsState(const QString& installation, const QString& stage,
                                                 const QString& pathLink, const QString& availableVersion,
                                                 bool english) const {
    AgentToolsSectionInput input;
    // Unrecognized text counts as not installed, which makes the rule offer the install actions.
    input.installation = installationKindFromRaw(installation.toStdString());
    input.stage = updates::installStageFromRawValue(stage.toStdString());
    // Text other than these two leaves the field as AgentToolsSectionInput starts it.
    if (pathLink == QLatin1String("linked")) {
        input.pathLink = updates::AgentToolsPathLinkStatus::linked;
    } else if (pathLink == QLatin1String("conflict")) {
        input.pathLink = updates::AgentToolsPathLinkStatus::conflict;
    }
    // Left unset when empty; otherwise the rule would build an update label with no number after
    // the "v".
    if (!availableVersion.isEmpty()) {
        input.availableUpdateVersion = availableVersion.toStdString();
    }
    const auto state = agentToolsSectionState(input, settingsLanguage(english));
    QVariantList actions;
    // The order is kept, as the rule puts the buttons in the order they are meant to appear.
    for (const auto& button : state.actions) {
        actions.append(QVariantMap{{QStringLiteral("action"), settingsQt(button.action)},
                                   {QStringLiteral("label"), settingsQt(button.label)},
                                   {QStringLiteral("symbol"), settingsQt(button.symbol)},
                                   {QStringLiteral("prominent"), button.prominent},
                                   {QStringLiteral("destructive"), button.destructive}});
    }
    return {{QStringLiteral("progressShown"), state.progressShown},
            {QStringLiteral("stageText"), settingsQt(state.stageText)},
            {QStringLiteral("actionsEnabled"), state.actionsEnabled},
            {QStringLiteral("actions"), actions},
            {QStringLiteral("installedGroupShown"), state.installedGroupShown},
            {QStringLiteral("pathLinkText"), settingsQt(state.pathLinkText)}};
}

// Empty texts are passed on as present but empty; the rule skips both forms. The two locals keep
// the characters alive while it reads its views.
QString SettingsRulesBridge::versionText(const QString& shortVersion, const QString& build, bool english) const {
    const std::string shortText = shortVersion.toStdString();
    const std::string buildText = build.toStdString();
    return settingsQt(sorvi::settings::versionText(shortText, buildText, settingsLanguage(english)));
}

}  // namespace sorvi::settings

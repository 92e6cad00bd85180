/*
 * Presents the Duplicates feature to the host: fixed metadata, the address of its page and a
 * primary action that starts a scan. The page and the action share one model, built on first use,
 * so a scan started from either shows in both.
 */
#include "plugins/duplicates/DuplicatesPlugin.h"

#include <QPointer>

#include "plugins/duplicates/DuplicatesModel.h"
#include "plugins/duplicates/DuplicatesTexts.h"

namespace sorvi::duplicates {

DuplicatesPlugin::DuplicatesPlugin(std::shared_ptr<pluginkit::PluginContext> context) : m_context(std::move(context)) {}

DuplicatesPlugin::~DuplicatesPlugin() = default;

const pluginkit::PluginMetadata& DuplicatesPlugin::metadata() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const pluginkit::PluginMetadata value = [] {
        using Fixed = DuplicatesTexts::Fixed;
        pluginkit::PluginMetadata m;
        m.id = "duplicates";
        m.name = DuplicatesTexts::fixed(Fixed::PageTitle);
        m.summary = DuplicatesTexts::fixed(Fixed::Summary);
        m.icon = "doc.on.doc";
        m.category = pluginkit::PluginCategory::Clean;
        m.recommended = false;
        m.shortcut = pluginkit::PluginShortcut("0");
        m.hasPage = true;
        m.disclosure.reads = {DuplicatesTexts::fixed(Fixed::DisclosureReads)};
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash};
        return m;
    }();
    return value;
}

QUrl DuplicatesPlugin::pageComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/Duplicates/DuplicatesView.qml"));
}

DuplicatesModel& DuplicatesPlugin::model() const {
    // Const readers such as primaryAction() can get here first, which is why m_model is mutable.
    // Creation takes no lock, so calls must stay on the model's main thread.
    if (!m_model) m_model = std::make_unique<DuplicatesModel>(m_context);
    return *m_model;
}

pluginkit::PluginPage DuplicatesPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> DuplicatesPlugin::primaryAction() const {
    DuplicatesModel& current = model();
    pluginkit::PluginAction action;
    action.title = DuplicatesTexts::fixed(DuplicatesTexts::Fixed::PrimaryAction);
    action.systemImage = "magnifyingglass";
    action.isEnabled = true;
    // The host may keep the action longer than the plugin; the guarded pointer turns null with the
    // model, and performing then does nothing.
    QPointer<DuplicatesModel> target(&current);
    action.perform = [target] {
        if (target) target->scan();
    };
    return action;
}

}  // namespace sorvi::duplicates

/*
 * Builds the section's texts and lists afresh on each read, from the agent catalogue and the chart
 * texts. The language is the only state; changing it emits englishChanged, the notify signal of
 * all the properties, so QML bindings read the lists again.
 */
#include "ScanContractContent.h"

#include <QVariantMap>

#include "ChartPaths.h"
#include "core/coding-agents/CodingAgentCatalog.h"
#include "plugins/coding-agents/CodingAgentsChartTexts.h"

namespace sorvi::codingagentsfeature {

using Texts = CodingAgentsChartTexts;

void ScanContractContent::setEnglish(bool english) {
    // Returning early on an equal value spares the bindings a rebuild of the lists.
    if (english == m_english) return;
    m_english = english;
    Q_EMIT englishChanged();
}

QString ScanContractContent::title() const { return textIn(Texts::contractTitle(), m_english); }

QString ScanContractContent::subtitle() const {
    // The count comes from the catalogue, so the subtitle agrees with the number of tags agents()
    // returns.
    return textIn(Texts::contractSubtitle(codingagents::CodingAgentCatalog::all().size()), m_english);
}

QVariantList ScanContractContent::agents() const {
    QVariantList list;
    // The id is the same in both languages; only the name follows the setting.
    for (const auto& agent : codingagents::CodingAgentCatalog::all())
        list.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(agent.id)},
                                {QStringLiteral("name"), textIn(agent.name, m_english)}});
    return list;
}

QVariantList ScanContractContent::columns() const {
    QVariantList list;
    for (const auto& column : Texts::contractColumns()) {
        QStringList lines;
        for (const auto& line : column.lines) lines.append(textIn(line, m_english));
        // The heading and the lines follow the language, while the symbol is passed on unchanged.
        list.append(QVariantMap{{QStringLiteral("heading"), textIn(column.heading, m_english)},
                                {QStringLiteral("symbol"), QString::fromStdString(column.symbol)},
                                {QStringLiteral("lines"), lines}});
    }
    return list;
}

QVariantList ScanContractContent::promises() const {
    QVariantList list;
    for (const auto& promise : Texts::contractPromises())
        list.append(QVariantMap{{QStringLiteral("text"), textIn(promise.text, m_english)},
                                {QStringLiteral("symbol"), QString::fromStdString(promise.symbol)}});
    return list;
}

}  // namespace sorvi::codingagentsfeature

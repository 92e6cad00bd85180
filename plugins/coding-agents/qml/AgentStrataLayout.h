#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorvi::codingagentsfeature {

// What the agent strata chart draws, from the page's per-agent figures: the rows shown (name,
// size, help and accessibility texts, the bar's three layers as shape paths), the footer and
// the fixed texts, in the language of `english`. Main thread only.
class AgentStrataLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{id, name, chip, totalBytes, cleanableBytes, selectedBytes, state}] in the report's order.
    Q_PROPERTY(QVariantList agents READ agents WRITE setAgents NOTIFY inputsChanged)
    // The page's agent filter, "" for all agents.
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY inputsChanged)
    Q_PROPERTY(bool showsAll READ showsAll WRITE setShowsAll NOTIFY inputsChanged)
    // The width of a row's bar cell.
    Q_PROPERTY(double barCellWidth READ barCellWidth WRITE setBarCellWidth NOTIFY inputsChanged)
    Q_PROPERTY(double barHeight READ barHeight WRITE setBarHeight NOTIFY inputsChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY inputsChanged)
    // [{id, name, state, sizeText, help, accessibleName, isChosen, isDimmed, barWidth,
    //   trackPath, cleanablePath, selectedPath, cleanableX, cleanableWidth, stripesPath}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY layoutChanged)
    Q_PROPERTY(bool hasFooter READ hasFooter NOTIFY layoutChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY layoutChanged)
    Q_PROPERTY(bool filterSet READ filterSet NOTIFY layoutChanged)
    Q_PROPERTY(QString byAgentText READ byAgentText NOTIFY layoutChanged)
    Q_PROPERTY(QString showAllText READ showAllText NOTIFY layoutChanged)
    // The legend's three swatches: [{kind ("stays", "cleanable", "selected"), text}].
    Q_PROPERTY(QVariantList legend READ legend NOTIFY layoutChanged)
    // A 12 × 8 swatch with corners of 2 and the stripes across it.
    Q_PROPERTY(QString swatchPath READ swatchPath NOTIFY layoutChanged)
    Q_PROPERTY(QString swatchStripes READ swatchStripes NOTIFY layoutChanged)

public:
    explicit AgentStrataLayout(QObject* parent = nullptr);

    [[nodiscard]] QVariantList agents() const { return m_agents; }
    void setAgents(const QVariantList& agents);
    [[nodiscard]] QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    [[nodiscard]] bool showsAll() const noexcept { return m_showsAll; }
    void setShowsAll(bool showsAll);
    [[nodiscard]] double barCellWidth() const noexcept { return m_barCellWidth; }
    void setBarCellWidth(double width);
    [[nodiscard]] double barHeight() const noexcept { return m_barHeight; }
    void setBarHeight(double height);
    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);

    [[nodiscard]] QVariantList rows() const { return m_rows; }
    [[nodiscard]] bool hasFooter() const noexcept { return m_hasFooter; }
    [[nodiscard]] QString footerText() const { return m_footerText; }
    [[nodiscard]] bool filterSet() const { return !m_filter.isEmpty(); }
    [[nodiscard]] QString byAgentText() const { return m_texts.value(QStringLiteral("byAgent")).toString(); }
    [[nodiscard]] QString showAllText() const { return m_texts.value(QStringLiteral("showAll")).toString(); }
    [[nodiscard]] QVariantList legend() const { return m_legend; }
    [[nodiscard]] QString swatchPath() const { return m_texts.value(QStringLiteral("swatchPath")).toString(); }
    [[nodiscard]] QString swatchStripes() const { return m_texts.value(QStringLiteral("swatchStripes")).toString(); }

    // A row was clicked: emits filterRequested with the filter cleared when it names the
    // agent, else set to the agent.
    Q_INVOKABLE void toggle(const QString& agentID);

Q_SIGNALS:
    void inputsChanged();
    void layoutChanged();
    // The filter the chart asks for ("" = all agents); the page owns the filter.
    void filterRequested(const QString& agentID);

private:
    void relayout();

    QVariantList m_agents;
    QString m_filter;
    bool m_showsAll = false;
    double m_barCellWidth = 0;
    double m_barHeight = 11;
    bool m_english = true;
    QVariantList m_rows;
    bool m_hasFooter = false;
    QString m_footerText;
    QVariantMap m_texts;
    QVariantList m_legend;
};

}  // namespace sorvi::codingagentsfeature

#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginTasks.h"
#include "plugin-kit/PluginSettings.h"
#include "plugins/optimize/OptimizeHost.h"
#include "plugins/optimize/OptimizeTexts.h"

namespace sorvi::optimize {

// The page's fixed texts in one language (from OptimizeTexts::page()).
struct OptimizePageTexts {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString startButton MEMBER startButton CONSTANT)
    Q_PROPERTY(QString safeguards MEMBER safeguards CONSTANT)
    Q_PROPERTY(QString blockedAction MEMBER blockedAction CONSTANT)
    Q_PROPERTY(QString previewTitle MEMBER previewTitle CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptySubtitle MEMBER emptySubtitle CONSTANT)
    Q_PROPERTY(QString contractTitle MEMBER contractTitle CONSTANT)
    Q_PROPERTY(QString confirmationTitle MEMBER confirmationTitle CONSTANT)
    Q_PROPERTY(QString confirmationMessage MEMBER confirmationMessage CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString sheetExplanation MEMBER sheetExplanation CONSTANT)
    Q_PROPERTY(QString restoreDefaults MEMBER restoreDefaults CONSTANT)
    Q_PROPERTY(QString save MEMBER save CONSTANT)

public:
    QString title;
    QString subtitle;
    QString startButton;
    QString safeguards;
    QString blockedAction;
    QString previewTitle;
    QString emptyTitle;
    QString emptySubtitle;
    QString contractTitle;
    QString confirmationTitle;
    QString confirmationMessage;
    QString cancel;
    QString sheetExplanation;
    QString restoreDefaults;
    QString save;
};

// The state of the Optimize feature: the last preview, the last run and the working copy of
// the safeguard list. The preview comes from the host (OptimizeHost) inside a host task, the
// run goes through the context's system service inside a host task, and the safeguard list is
// read and written by the host; the model never runs a command or touches a file. Main thread
// only; task bodies work on copies and hand their results back in the outcome.
//
// A run reads the safeguard list from disk right before it starts, never the working copy: a
// list that exists but cannot be read stops the run with a message naming the list, so that a
// step the user safeguarded never runs by accident. A save that fails keeps the sheet open with
// the edits and the error.
class OptimizeModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY textsChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    // The report's entries as {id, name, description, detail} (detail "" when absent).
    Q_PROPERTY(QVariantList entries READ entries NOTIFY reportChanged)
    Q_PROPERTY(double lastOptimizeDate READ lastOptimizeDate NOTIFY runChanged)
    Q_PROPERTY(qint64 lastOptimizeCount READ lastOptimizeCount NOTIFY runChanged)
    Q_PROPERTY(bool hasRun READ hasRun NOTIFY runChanged)
    // The result line of the last finished run of this session, "" before one.
    Q_PROPERTY(QString lastResultDetail READ lastResultDetail NOTIFY runChanged)
    Q_PROPERTY(bool showingSafeguards READ showingSafeguards WRITE setShowingSafeguards NOTIFY presentationChanged)
    Q_PROPERTY(bool confirmingRun READ confirmingRun WRITE setConfirmingRun NOTIFY presentationChanged)
    // The sheet's rows as {id, title, detail, checked}, in catalogue order.
    Q_PROPERTY(QVariantList safeguardOptions READ safeguardOptions NOTIFY safeguardsChanged)
    // The ticked step ids, sorted.
    Q_PROPERTY(QStringList safeguardSelection READ safeguardSelectionList NOTIFY safeguardsChanged)
    Q_PROPERTY(QString customKeysLine READ customKeysLine NOTIFY safeguardsChanged)
    // Why the list could not be read or saved, "" when it could.
    Q_PROPERTY(QString safeguardError READ safeguardError NOTIFY safeguardsChanged)
    // False while the loaded list could not be read: a save would replace what is there.
    Q_PROPERTY(bool canSaveSafeguards READ canSaveSafeguards NOTIFY safeguardsChanged)
    Q_PROPERTY(sorvi::pluginkit::PluginTaskStatus* status READ statusObject CONSTANT)

    // Texts, all in the language of `english`.
    Q_PROPERTY(sorvi::optimize::OptimizePageTexts texts READ texts NOTIFY textsChanged)
    // The last-run line, or "Not optimized yet".
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY textsChanged)
    // The last result line, or the note that a preview changes nothing.
    Q_PROPERTY(QString headerCaption READ headerCaption NOTIFY textsChanged)
    Q_PROPERTY(QString previewButtonTitle READ previewButtonTitle NOTIFY textsChanged)
    Q_PROPERTY(QString previewSubtitle READ previewSubtitle NOTIFY textsChanged)
    // The catalogue's steps as {id, name}; the explanation's subtitle and its notes {text, symbol}.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY textsChanged)
    Q_PROPERTY(QString contractSubtitle READ contractSubtitle NOTIFY textsChanged)
    Q_PROPERTY(QVariantList contractNotes READ contractNotes NOTIFY textsChanged)

public:
    static const pluginkit::PluginSettingKey<double> lastOptimizeDateKey;
    static const pluginkit::PluginSettingKey<std::int64_t> lastOptimizeCountKey;

    OptimizeModel(std::shared_ptr<pluginkit::PluginContext> context, std::shared_ptr<const OptimizeHost> host,
                  QObject* parent = nullptr);
    ~OptimizeModel() override;

    [[nodiscard]] const std::optional<OptimizePreviewReport>& report() const noexcept { return m_report; }
    [[nodiscard]] const std::set<std::string>& selection() const noexcept { return m_selection; }
    [[nodiscard]] const std::vector<std::string>& customKeys() const noexcept { return m_customKeys; }
    void setSelection(std::set<std::string> selection);

    // Runs the preview task; the future finishes after the model took its result.
    QFuture<void> runPreview();
    // Runs the steps of the report minus the safeguarded ones read from disk now; the future
    // finishes after the model took the result.
    QFuture<void> runOptimize();
    // Reads the list into the working copy; an unreadable list leaves it empty and sets the error.
    void loadSafeguards();
    // Writes the working copy; false (and the error set) when the list could not be written.
    bool writeSafeguards();

    Q_INVOKABLE void preview();
    Q_INVOKABLE void optimize();
    // Every way of opening the sheet: reload the list, then show the sheet.
    Q_INVOKABLE void openSafeguards();
    Q_INVOKABLE void toggleSafeguard(const QString& id);
    // Unticks every step; custom keys stay; nothing is written.
    Q_INVOKABLE void restoreDefaults();
    // Saves and closes the sheet; a failed save keeps it open with the error.
    Q_INVOKABLE void saveSafeguards();
    // Closes the sheet without writing.
    Q_INVOKABLE void cancelSafeguards();
    Q_INVOKABLE void openPlugin(const QString& pluginId);

    [[nodiscard]] bool english() const noexcept { return m_english; }
    void setEnglish(bool english);
    [[nodiscard]] bool hasReport() const noexcept { return m_report.has_value(); }
    [[nodiscard]] QVariantList entries() const;
    [[nodiscard]] double lastOptimizeDate() const noexcept { return m_lastOptimizeDate; }
    [[nodiscard]] qint64 lastOptimizeCount() const noexcept { return m_lastOptimizeCount; }
    [[nodiscard]] bool hasRun() const noexcept { return m_lastOptimizeDate > 0; }
    [[nodiscard]] QString lastResultDetail() const;
    [[nodiscard]] bool showingSafeguards() const noexcept { return m_showingSafeguards; }
    void setShowingSafeguards(bool showing);
    [[nodiscard]] bool confirmingRun() const noexcept { return m_confirmingRun; }
    void setConfirmingRun(bool confirming);
    [[nodiscard]] QVariantList safeguardOptions() const;
    [[nodiscard]] QStringList safeguardSelectionList() const;
    [[nodiscard]] QString customKeysLine() const;
    [[nodiscard]] QString safeguardError() const { return m_safeguardError; }
    [[nodiscard]] bool canSaveSafeguards() const noexcept { return m_listReadable; }
    [[nodiscard]] pluginkit::PluginTaskStatus* statusObject() const;

    [[nodiscard]] OptimizePageTexts texts() const;
    [[nodiscard]] QString headerTitle() const;
    [[nodiscard]] QString headerCaption() const;
    [[nodiscard]] QString previewButtonTitle() const;
    [[nodiscard]] QString previewSubtitle() const;
    [[nodiscard]] QVariantList steps() const;
    [[nodiscard]] QString contractSubtitle() const;
    [[nodiscard]] QVariantList contractNotes() const;

Q_SIGNALS:
    void reportChanged();
    void runChanged();
    void presentationChanged();
    void safeguardsChanged();
    void textsChanged();

private:
    [[nodiscard]] AppResolvedLanguage language() const noexcept;

    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<const OptimizeHost> m_host;
    std::vector<OptimizeStep> m_steps;
    std::optional<OptimizePreviewReport> m_report;
    // The last run; its line is written in the language of the moment it is read.
    std::optional<apppreviews::LocalOptimizeResult> m_lastResult;
    std::set<std::string> m_selection;
    std::vector<std::string> m_customKeys;
    QString m_safeguardError;
    bool m_listReadable = true;
    bool m_showingSafeguards = false;
    bool m_confirmingRun = false;
    double m_lastOptimizeDate = 0;
    qint64 m_lastOptimizeCount = 0;
    bool m_english = true;
};

}  // namespace sorvi::optimize

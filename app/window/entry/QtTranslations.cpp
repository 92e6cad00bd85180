#include "app/window/entry/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <map>
#include <string_view>
#include <utility>

namespace sorvi::window {

namespace {

const QLocale& chineseLocale() {
    static const QLocale locale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    return locale;
}

// Texts of Qt's own file panels that Qt's Simplified Chinese catalogues leave in English: the
// kinds the file icon provider names (the panels' kind column) and the labels of the Qt Quick
// file dialog's footer. Files are named by their content type, whose descriptions come in the
// interface language already.
class FileKindTranslator final : public QTranslator {
public:
    [[nodiscard]] bool isEmpty() const override { return false; }

    [[nodiscard]] QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                                    int /*n*/) const override {
        static const std::map<std::pair<std::string_view, std::string_view>, const char*> texts{
            {{"QAbstractFileIconProvider", "Folder"}, "文件夹"},
            {{"QAbstractFileIconProvider", "Drive"}, "驱动器"},
            {{"QAbstractFileIconProvider", "Shortcut"}, "链接"},
            {{"QAbstractFileIconProvider", "Unknown"}, "未知"},
            {{"FileDialog", "Filter"}, "筛选"},
            {{"FileDialog", "File name"}, "文件名"},
        };
        if (context == nullptr || sourceText == nullptr) return {};
        const auto found = texts.find({std::string_view(context), std::string_view(sourceText)});
        return found == texts.end() ? QString() : QString::fromUtf8(found->second);
    }
};

// The system's locale when it is an English one (its date order and clock stay), else US English.
QLocale englishLocale() {
    const QLocale system = QLocale::system();
    return system.language() == QLocale::English ? system : QLocale(QLocale::English, QLocale::UnitedStates);
}

}  // namespace

QtTranslations::QtTranslations(QString folder) : m_folder(std::move(folder)) {}

QtTranslations::~QtTranslations() { clear(); }

QString QtTranslations::defaultFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

void QtTranslations::clear() {
    for (auto* slot : {&m_base, &m_declarative, &m_fileKinds}) {
        if (*slot) QCoreApplication::removeTranslator(slot->get());
        slot->reset();
    }
}

void QtTranslations::follow(bool english) {
    clear();
    QLocale::setDefault(english ? englishLocale() : chineseLocale());
    if (english) return;
    const auto load = [this](std::unique_ptr<QTranslator>& slot, const QString& name) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(chineseLocale(), name, QStringLiteral("_"), m_folder)) return;
        QCoreApplication::installTranslator(translator.get());
        slot = std::move(translator);
    };
    load(m_base, QStringLiteral("qtbase"));
    load(m_declarative, QStringLiteral("qtdeclarative"));
    m_fileKinds = std::make_unique<FileKindTranslator>();
    QCoreApplication::installTranslator(m_fileKinds.get());
}

QStringList QtTranslations::installed() const {
    QStringList names;
    if (m_base) names << QStringLiteral("qtbase");
    if (m_declarative) names << QStringLiteral("qtdeclarative");
    return names;
}

}  // namespace sorvi::window

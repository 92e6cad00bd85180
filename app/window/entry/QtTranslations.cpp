#include "app/window/entry/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <map>
#include <string_view>

namespace sorvi::window {

namespace {

const QLocale& chineseLocale() {
    static const QLocale locale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    return locale;
}

// The kinds Qt's file icon provider names (the file panels' kind column): Qt's Simplified
// Chinese catalogue leaves them in English. Files are named by their content type, whose
// descriptions come in the interface language already.
class FileKindTranslator final : public QTranslator {
public:
    [[nodiscard]] bool isEmpty() const override { return false; }

    [[nodiscard]] QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                                    int /*n*/) const override {
        static const std::map<std::string_view, const char*> kinds{
            {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "链接"}, {"Unknown", "未知"}};
        if (context == nullptr || sourceText == nullptr || std::string_view(context) != "QAbstractFileIconProvider") {
            return {};
        }
        const auto found = kinds.find(sourceText);
        return found == kinds.end() ? QString() : QString::fromUtf8(found->second);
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

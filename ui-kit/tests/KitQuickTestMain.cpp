// Runs the kit's Qt Quick Test cases against one set of kit services with an in-memory
// settings store, so no test reads or writes the user's settings.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QColor>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <vector>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRawFont>
#include <QStringList>
#include <QtQuickTest/quicktest.h>
#include <memory>

#include "platform/testing/FakeSettingsStore.h"
#include "plugin-host/HostProtectionList.h"
#include "ui-kit/qml/DesktopAppearance.h"
#include "ui-kit/qml/KitServices.h"
#include "ui-kit/qml/ProtectionListService.h"
#include "ui-kit/rules/SymbolCatalogue.h"
#include "ui-kit/testing/QuickTestSuite.h"

namespace {

class KitTestSupport : public QObject {
    Q_OBJECT
    // The protection-list sheet's service: the host's, over the files of the test's home folder,
    // as a page hands its plugin context's to the sheet.
    Q_PROPERTY(sorvi::kit::ProtectionListService* protectionList READ protectionList CONSTANT)

public:
    KitTestSupport(std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> store, sorvi::kit::KitServices& services)
        : m_store(std::move(store)), m_desktop(services.theme(), services.motion()) {}

    [[nodiscard]] sorvi::kit::ProtectionListService* protectionList() { return &m_protectionList; }

    // Feeds one setting as the desktop portal would send it.
    Q_INVOKABLE void applyPortalSetting(const QString& group, const QString& key, const QVariant& value) {
        m_desktop.apply(group, key, value);
    }

    // The stored text of a settings key, or "" when none.
    Q_INVOKABLE QString storedText(const QString& key) const {
        const auto value = m_store->stringValue(key.toStdString());
        return value ? QString::fromStdString(*value) : QString();
    }
    Q_INVOKABLE int storeWrites() const { return m_store->writeCount(); }

    // Symbol names of the catalogue whose glyph is missing from the installed symbol font.
    Q_INVOKABLE QStringList missingSymbolGlyphs() const {
        QStringList missing;
        QFont font(QString::fromLatin1(sorvi::kit::symbolFontFamily.data(),
                                       static_cast<qsizetype>(sorvi::kit::symbolFontFamily.size())));
        font.setPixelSize(24);
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid() || raw.familyName() != font.family()) {
            return {QStringLiteral("<symbol font not installed>")};
        }
        for (const auto& entry : sorvi::kit::symbolCatalogue()) {
            if (!raw.supportsCharacter(static_cast<uint>(entry.codepoint))) {
                missing << QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
            }
        }
        return missing;
    }

    // True when every character of `text` has a glyph in one of the kit's text faces.
    Q_INVOKABLE bool textFacesCover(const QString& text) const {
        for (const QString& family : {QStringLiteral("Inter"), QStringLiteral("Noto Sans CJK SC")}) {
            if (!QFontDatabase::hasFamily(family)) {
                return false;
            }
        }
        QFont inter(QStringLiteral("Inter"));
        QFont cjk(QStringLiteral("Noto Sans CJK SC"));
        const QRawFont a = QRawFont::fromFont(inter);
        const QRawFont b = QRawFont::fromFont(cjk);
        for (const char32_t c : text.toStdU32String()) {
            const auto code = static_cast<uint>(c);
            if (c != U' ' && !a.supportsCharacter(code) && !b.supportsCharacter(code)) {
                return false;
            }
        }
        return true;
    }

    // A new empty folder that stands in for a home folder; removed when the run ends.
    Q_INVOKABLE QString makeTempHome() {
        auto dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid()) {
            return {};
        }
        const QString path = dir->path();
        m_tempDirs.push_back(std::move(dir));
        return path;
    }
    // Writes `bytes` (Latin-1 code units, so invalid UTF-8 can be written) to `path`, creating
    // its folders.
    Q_INVOKABLE bool writeFile(const QString& path, const QString& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes.toLatin1()) == bytes.size();
    }
    // The file's text (UTF-8), or null when it cannot be read.
    Q_INVOKABLE QVariant readFile(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll());
    }

    // Writes a PNG of one colour, creating its folders.
    Q_INVOKABLE bool writeImage(const QString& path, int width, int height) {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 120, 40));
        return image.save(path, "PNG");
    }

private:
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    sorvi::kit::DesktopAppearance m_desktop;
    std::vector<std::unique_ptr<QTemporaryDir>> m_tempDirs;
    sorvi::kit::ProtectionListService m_protectionList{std::make_shared<const sorvi::pluginhost::HostProtectionList>()};
};

class KitQuickTestSetup : public QObject {
    Q_OBJECT

public:
    KitQuickTestSetup()
        : m_store(std::make_shared<sorvi::platform::testing::FakeSettingsStore>()),
          m_services(std::make_unique<sorvi::kit::KitServices>(
              sorvi::kit::KitServices::Options{m_store, {"en-US"}, sorvi::kit::KitServices::FollowDesktop::No})),
          m_support(m_store, *m_services) {}

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        sorvi::kit::KitServices::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("kitTestSupport"), &m_support);
    }

private:
    std::shared_ptr<sorvi::platform::testing::FakeSettingsStore> m_store;
    std::unique_ptr<sorvi::kit::KitServices> m_services;
    KitTestSupport m_support;
};

}  // namespace

SORVI_QUICK_TEST_SUITE_WITH_SETUP("Kit", SorviKit, KitQuickTestSetup)

#include "KitQuickTestMain.moc"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin-kit/ProtectionList.h"
#include "ui-kit/qml/ProtectionListEditor.h"

namespace sorvi::kit {
namespace {

// A host service over lists in memory, by home folder, that can refuse to read or to write.
struct MemoryProtectionList final : pluginkit::PluginProtectionList {
    mutable std::map<std::string, std::vector<std::string>> lists;
    std::optional<std::string> readFailure;
    std::optional<std::string> writeFailure;

    pluginkit::ProtectionListRead load(const std::string& home) const override {
        if (readFailure) return {{}, readFailure, home + "/.config/quarn/whitelist"};
        const auto found = lists.find(home);
        return {found == lists.end() ? defaultPatterns() : found->second, std::nullopt, std::nullopt};
    }
    std::optional<std::string> save(const std::string& home, const std::vector<std::string>& patterns) const override {
        if (writeFailure) return writeFailure;
        lists[home] = patterns;
        return std::nullopt;
    }
    std::vector<std::string> defaultPatterns() const override { return {"$HOME/.m2/repository/*", "~/Keep"}; }
};

class ProtectionListEditorTest : public ::testing::Test {
protected:
    ProtectionListEditorTest() {
        ProtectionListEditor::setService(service);
        editor.setHomePath(QStringLiteral("/home/u"));
    }
    ~ProtectionListEditorTest() override { ProtectionListEditor::setService(nullptr); }

    std::shared_ptr<MemoryProtectionList> service = std::make_shared<MemoryProtectionList>();
    ProtectionListEditor editor;
};

TEST_F(ProtectionListEditorTest, ReadsAndWritesOnlyThroughTheHostsService) {
    editor.load();
    EXPECT_EQ(editor.text(), QStringLiteral("$HOME/.m2/repository/*\n~/Keep"));
    EXPECT_TRUE(editor.readError().isEmpty());
    editor.setText(editor.text() + QStringLiteral("\n  /data/mine  \n"));
    EXPECT_TRUE(editor.save()) << "every default kept: no question";
    EXPECT_EQ(service->lists.at("/home/u"), (std::vector<std::string>{"$HOME/.m2/repository/*", "~/Keep", "/data/mine"}));

    // Leaving out a default asks first; only the confirmation writes.
    editor.setText(QStringLiteral("/only/this"));
    EXPECT_FALSE(editor.save());
    EXPECT_FALSE(editor.confirmation().isEmpty());
    EXPECT_EQ(service->lists.at("/home/u").size(), 3u);
    EXPECT_TRUE(editor.confirmSave());
    EXPECT_EQ(service->lists.at("/home/u"), std::vector<std::string>{"/only/this"});
    editor.restoreDefaults();
    EXPECT_EQ(editor.text(), QStringLiteral("$HOME/.m2/repository/*\n~/Keep"));

    // The service's refusal to write is the editor's error, and the sheet stays open.
    service->writeFailure = "disk full";
    QSignalSpy changed(&editor, &ProtectionListEditor::stateChanged);
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(editor.errorMessage(), QStringLiteral("disk full"));
    EXPECT_GE(changed.count(), 1);
}

TEST_F(ProtectionListEditorTest, AnUnreadableListNamesItsFileAndWithoutAServiceNothingIsSaved) {
    service->readFailure = "not valid UTF-8";
    editor.load();
    EXPECT_EQ(editor.readError(), QStringLiteral("not valid UTF-8"));
    EXPECT_TRUE(editor.unreadableWarning().contains(QStringLiteral("~/.config/quarn/whitelist")))
        << editor.unreadableWarning().toStdString();
    EXPECT_FALSE(editor.saveEnabled());

    ProtectionListEditor::setService(nullptr);
    ProtectionListEditor orphan;
    orphan.setHomePath(QStringLiteral("/home/u"));
    orphan.load();
    EXPECT_FALSE(orphan.readError().isEmpty());
    orphan.setText(QStringLiteral("/kept"));
    EXPECT_FALSE(orphan.save());
    EXPECT_FALSE(orphan.confirmSave());
    EXPECT_FALSE(service->lists.contains("/home/u"));
}

}  // namespace
}  // namespace sorvi::kit

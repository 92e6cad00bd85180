#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

#include "plugin-kit/fakes/FakeProtectionList.h"
#include "ui-kit/qml/ProtectionListEditor.h"

namespace sorvi::kit {
namespace {

class ProtectionListEditorTest : public ::testing::Test {
protected:
    ProtectionListEditorTest() {
        editor.setService(&handle);
        editor.setHomePath(QStringLiteral("/home/u"));
    }

    // The service of the plugin context the sheet serves: lists in memory, by home folder.
    std::shared_ptr<pluginkit::FakeProtectionList> service = std::make_shared<pluginkit::FakeProtectionList>();
    ProtectionListService handle{service};
    ProtectionListEditor editor;
};

TEST_F(ProtectionListEditorTest, ReadsAndWritesOnlyThroughTheHostsService) {
    editor.load();
    EXPECT_EQ(editor.text(), QStringLiteral("$HOME/.m2/repository/*\n~/Keep"));
    EXPECT_TRUE(editor.readError().isEmpty());
    editor.setText(editor.text() + QStringLiteral("\n  /data/mine  \n"));
    EXPECT_TRUE(editor.save()) << "every default kept: no question";
    EXPECT_EQ(*service->saved("/home/u"), (std::vector<std::string>{"$HOME/.m2/repository/*", "~/Keep", "/data/mine"}));

    // Leaving out a default asks first; only the confirmation writes.
    editor.setText(QStringLiteral("/only/this"));
    EXPECT_FALSE(editor.save());
    EXPECT_FALSE(editor.confirmation().isEmpty());
    EXPECT_EQ(service->saved("/home/u")->size(), 3u);
    EXPECT_TRUE(editor.confirmSave());
    EXPECT_EQ(*service->saved("/home/u"), std::vector<std::string>{"/only/this"});
    editor.restoreDefaults();
    EXPECT_EQ(editor.text(), QStringLiteral("$HOME/.m2/repository/*\n~/Keep"));

    // Another context's sheet reads and writes its own service, never this one.
    auto otherService = std::make_shared<pluginkit::FakeProtectionList>(std::vector<std::string>{"~/Theirs"});
    ProtectionListService otherHandle{otherService};
    ProtectionListEditor other;
    other.setService(&otherHandle);
    other.setHomePath(QStringLiteral("/home/u"));
    other.load();
    EXPECT_EQ(other.text(), QStringLiteral("~/Theirs"));
    other.setText(QStringLiteral("~/Theirs\n/more"));
    EXPECT_TRUE(other.save());
    EXPECT_EQ(*otherService->saved("/home/u"), (std::vector<std::string>{"~/Theirs", "/more"}));
    EXPECT_EQ(*service->saved("/home/u"), std::vector<std::string>{"/only/this"});

    // The service's refusal to write is the editor's error, and the sheet stays open.
    service->failWriting("disk full");
    QSignalSpy changed(&editor, &ProtectionListEditor::stateChanged);
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(editor.errorMessage(), QStringLiteral("disk full"));
    EXPECT_GE(changed.count(), 1);
}

// The text shows what each pattern protects on this computer and leaves out what names nothing
// here; saving keeps the list as it was written, with the edits made to the places.
TEST_F(ProtectionListEditorTest, ShowsThePlacesThePatternsProtectHereAndStoresThemAsWritten) {
    const std::vector<std::string> written{"$HOME/Library/Caches/JetBrains*", "$HOME/Library/Mobile Documents*",
                                           "$HOME/Library/Application Support/Tool/*", "$HOME/.m2/repository/*", "~/Keep"};
    service = std::make_shared<pluginkit::FakeProtectionList>(written);
    service->readPatternsAs([](const std::string& pattern) -> std::vector<std::string> {
        if (pattern == "$HOME/Library/Caches/JetBrains*") return {"~/.cache/JetBrains*"};
        if (pattern == "$HOME/Library/Mobile Documents*") return {};
        if (pattern == "$HOME/Library/Application Support/Tool/*") return {"~/.config/Tool/*", "~/.local/share/Tool/*"};
        if (pattern == "$HOME/.m2/repository/*") return {"~/.m2/repository/*"};
        return {pattern};
    });
    ProtectionListService shownHandle{service};
    editor.setService(&shownHandle);
    editor.load();
    EXPECT_EQ(editor.text().toStdString(),
              "~/.cache/JetBrains*\n~/.config/Tool/*\n~/.local/share/Tool/*\n~/.m2/repository/*\n~/Keep");

    // Unedited: the list as written, the unseen pattern in its place, and no question.
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(*service->saved("/home/u"), written);

    // A line added, one of a pattern's two places dropped: the pattern gives way to the place
    // kept, and leaving out a default asks first.
    editor.setText(QStringLiteral("~/.cache/JetBrains*\n~/.local/share/Tool/*\n~/.m2/repository/*\n~/Keep\n/data/mine"));
    EXPECT_FALSE(editor.save());
    EXPECT_TRUE(editor.confirmSave());
    EXPECT_EQ(*service->saved("/home/u"),
              (std::vector<std::string>{"$HOME/Library/Caches/JetBrains*", "$HOME/Library/Mobile Documents*",
                                        "~/.local/share/Tool/*", "$HOME/.m2/repository/*", "~/Keep", "/data/mine"}));

    // Restore Defaults shows the defaults the same way.
    editor.setText(QString());
    editor.restoreDefaults();
    EXPECT_EQ(editor.text().toStdString(),
              "~/.cache/JetBrains*\n~/.config/Tool/*\n~/.local/share/Tool/*\n~/.m2/repository/*\n~/Keep");
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(*service->saved("/home/u"), written);
    editor.setService(&handle);
}

TEST_F(ProtectionListEditorTest, AnUnreadableListNamesItsFileAndWithoutAServiceNothingIsSaved) {
    service->failReading("not valid UTF-8");
    editor.load();
    EXPECT_EQ(editor.readError(), QStringLiteral("not valid UTF-8"));
    EXPECT_TRUE(editor.unreadableWarning().contains(QStringLiteral("~/.config/quarn/whitelist")))
        << editor.unreadableWarning().toStdString();
    EXPECT_FALSE(editor.saveEnabled());

    ProtectionListEditor orphan;
    orphan.setHomePath(QStringLiteral("/home/u"));
    orphan.load();
    EXPECT_FALSE(orphan.readError().isEmpty());
    orphan.setText(QStringLiteral("/kept"));
    EXPECT_FALSE(orphan.save());
    EXPECT_FALSE(orphan.confirmSave());
    EXPECT_FALSE(service->saved("/home/u").has_value());
}

}  // namespace
}  // namespace sorvi::kit

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QUrl>

#include <map>
#include <optional>
#include <string>

#include "platform/desktop/DesktopFileManager.h"
#include "ui-kit/qml/ReviewActions.h"

namespace sorvi::kit {
namespace {

platform::Environment environmentOf(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

// "Open Trash" opens the home Trash that removals move items to: the one of the user's data
// folder, taken from the environment the application runs in.
TEST(ReviewActionsTest, OpenTrashOpensTheHomeTrashOfTheDataFolderRemovalsUse) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string filesFolder;
    };
    for (const Case& c : {Case{{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/srv/data/u"}}, "/srv/data/u/Trash/files"},
                          Case{{{"HOME", "/home/u"}}, "/home/u/.local/share/Trash/files"},
                          Case{{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative/data"}}, "/home/u/.local/share/Trash/files"},
                          Case{{}, ""}}) {
        EXPECT_EQ(ReviewActions::homeTrashFilesFolder(environmentOf(c.environment)), c.filesFolder);
    }

    // Without a file manager on the bus the folder itself is opened.
    QList<QUrl> opened;
    platform::DesktopFileManager::Options options;
    options.bus = QDBusConnection(QStringLiteral("sorvi-review-actions-no-bus"));
    options.openFallback = [&opened](const QUrl& url) { opened << url; };
    ReviewActions actions(new platform::DesktopFileManager(options),
                          environmentOf({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/srv/data/u"}}));
    actions.openTrash();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(QStringLiteral("/srv/data/u/Trash/files")));
}

}  // namespace
}  // namespace sorvi::kit

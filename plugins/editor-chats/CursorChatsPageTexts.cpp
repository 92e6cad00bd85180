/*
 * Turns counts, byte sizes and a deletion stage into the Chinese and English wording of the chat
 * sheet. Wording without numbers sits in one keyed table as language pairs; sentences with numbers
 * are put together on each call in the language the caller passes. The progress rows rest on a
 * shared step numbering: the stage is reduced to a number, comparing it with a row's number gives
 * the row's state, and only the current row gets a detail line. The table is the only state kept
 * and doesn't change once built, so the functions need no order of calls.
 */
#include "plugins/editor-chats/CursorChatsPageTexts.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SizeText.h"
#include "plugins/editor-chats/CursorChatsTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::editorchats::CursorChatsPageTexts {

namespace {

using scan::EnglishCount;

bool chinese(AppResolvedLanguage language) { return language == AppResolvedLanguage::Chinese; }
std::string number(std::int64_t value) { return std::to_string(value); }
std::string size(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

// The numbers must stay equal to the values of DeletionStep, because stepState compares the two as
// plain integers. A new stage kind or a changed order has to be carried through in both places.
int stageStep(const CursorChatDeletionStage& stage) {
    switch (stage.kind) {
    case CursorChatDeletionStage::Kind::Deleting: return 0;
    case CursorChatDeletionStage::Kind::Checking: return 1;
    case CursorChatDeletionStage::Kind::Releasing: return 2;
    }
    return 0;
}

}  // namespace

const LocalizedText& fixed(std::string_view key) {
    // Built once, on the first call, and constant after that, so the references handed out stay
    // valid while the program runs. std::less<> lets find take the string_view key directly,
    // without first making a std::string of it.
    static const std::map<std::string, LocalizedText, std::less<>> table{
        {"title", {"Cursor 聊天记录", "Cursor Chats"}},
        {"done", {"完成", "Done"}},
        {"readOnlyNote",
         {"查看只读取，不改动。删除时先退出 Cursor：Sorvi 在数据库里删除，检查完好后马上把空间还给系统；删除不能恢复。",
          "Looking only reads. To delete, quit Cursor first: Sorvi deletes inside the database and, once it checks "
          "out, hands the room back right away. Deleting can't be undone."}},
        {"couldNotRead", {"没能读取", "Couldn't Read It"}},
        {"loading", {"正在读取对话列表…", "Reading the conversation list…"}},
        {"deleteTitle", {"删除这些对话？", "Delete These Conversations?"}},
        {"cancel", {"取消", "Cancel"}},
        {"delete", {"删除", "Delete"}},
        {"finishTitle", {"继续删除？", "Continue Deleting?"}},
        {"continue", {"继续删除", "Continue"}},
        {"unfinishedTitle", {"上次删除没做完", "The Last Deletion Didn't Finish"}},
        {"dismiss", {"不再提示", "Dismiss"}},
        {"continueEllipsis", {"继续删除…", "Continue…"}},
        {"ok", {"好", "OK"}},
        {"deletingNotice",
         {"开始后不能停。删完之前不要打开 Cursor；Sorvi 万一退出也没关系，下次打开可以接着删。",
          "This can't be stopped once started. Don't open Cursor until it's done; if Sorvi quits, the deletion can "
          "be finished next time."}},
        {"stepDelete", {"删除对话", "Delete conversations"}},
        {"stepCheck", {"检查数据库", "Check the database"}},
        {"stepRelease", {"释放空间", "Free the room"}},
        {"releaseDetail", {"把空出的地方还给系统", "Handing the room back to the system"}},
    };
    // Static because the function returns a reference: a local pair would be gone by the time the
    // caller read it.
    static const LocalizedText none;
    const auto found = table.find(key);
    return found == table.end() ? none : found->second;
}

std::string subtitle(std::string_view database, std::string_view home, std::optional<std::int64_t> fileBytes,
                     std::optional<std::int64_t> conversations, AppResolvedLanguage language) {
    std::string text = kit::ReviewRowRules::abbreviatedPath(database, home);
    // Each part brings its own separator, so a missing size or count leaves no stray dot behind.
    if (fileBytes) text += " · " + size(*fileBytes);
    if (conversations) {
        text += " · " + (chinese(language) ? number(*conversations) + " 个对话"
                                           : EnglishCount::text(*conversations, "conversation", "conversations"));
    }
    return text;
}

std::string deletionMessage(std::optional<std::int64_t> groups, std::int64_t bytes,
                            std::optional<std::int64_t> unfinishedGroups, AppResolvedLanguage language) {
    // Zero groups is not the same as none: a plan with 0 groups still gets the full message, and
    // only a missing plan gives an empty string.
    if (!groups) return {};
    std::string text;
    if (chinese(language)) {
        text = "删除 " + number(*groups) + " 个对话，约 " + size(bytes) +
               "。它们会从 Cursor 里消失，删除后不能恢复。\n\n"
               "Sorvi 在数据库里删除，检查数据库完好后，把空出的地方还给系统。整个过程可能要几分钟到十几分钟，开始后不能停，"
               "期间不要打开 Cursor。";
        if (unfinishedGroups) text += "\n\n上次没删完的 " + number(*unfinishedGroups) + " 个对话也会一起删完。";
    } else {
        // The count steers the pronouns as well as the noun, so the sentences agree: 1 gives
        // "It'll" and "it", 3 gives "They'll" and "them". A reworded sentence needs both forms
        // again.
        text = "Delete " + EnglishCount::text(*groups, "conversation", "conversations") + ", about " + size(bytes) + ". " +
               EnglishCount::noun(*groups, "It'll", "They'll") + " be gone from Cursor, and this can't be undone.\n\n" +
               "Sorvi deletes " + EnglishCount::noun(*groups, "it", "them") +
               " inside the database, checks that it's sound, then hands the freed room back. It can "
               "take from a few to ten-odd minutes and can't be stopped once started; don't open Cursor until it's done.";
        if (unfinishedGroups) {
            text += "\n\nWhat's left of the " + EnglishCount::text(*unfinishedGroups, "conversation", "conversations") +
                    " from last time goes too.";
        }
    }
    return text;
}

std::string finishMessage(std::optional<std::int64_t> unfinishedGroups, AppResolvedLanguage language) {
    if (!unfinishedGroups) return {};
    if (chinese(language)) {
        return "删完上次没删完的 " + number(*unfinishedGroups) +
               " 个对话，检查数据库完好后，把空出的地方还给系统。可能要几分钟，开始后不能停，期间不要打开 Cursor。";
    }
    return "Deletes what's left of the " + EnglishCount::text(*unfinishedGroups, "conversation", "conversations") +
           " from last time, checks that the database is sound, then hands the freed room back. It can "
           "take a few minutes and can't be stopped once started; don't open Cursor until it's done.";
}

std::string deletingTitle(std::int64_t conversations, AppResolvedLanguage language) {
    return chinese(language) ? "正在删除 " + number(conversations) + " 个对话"
                             : "Deleting " + EnglishCount::text(conversations, "conversation", "conversations");
}

std::string sizeAndTime(std::int64_t bytes, std::int64_t elapsedSeconds, AppResolvedLanguage language) {
    const std::string time = CursorChatsTexts::elapsed(elapsedSeconds);
    // Zero and negative sizes both drop the size part, so the line starts with the time instead of
    // claiming about 0 bytes.
    if (bytes < 1) return chinese(language) ? "已用时 " + time : time + " elapsed";
    return chinese(language) ? "约 " + size(bytes) + " · 已用时 " + time : "About " + size(bytes) + " · " + time + " elapsed";
}

// Places a row before, at or after the stage's step. While the stage is Checking, current is 1:
// Delete (0) is Done, Check (1) is Current and Release (2) is Pending. No row turns Done during
// Releasing except the two before it.
StepState stepState(DeletionStep step, const CursorChatDeletionStage& stage) {
    const int raw = static_cast<int>(step);
    const int current = stageStep(stage);
    if (raw < current) return StepState::Done;
    return raw == current ? StepState::Current : StepState::Pending;
}

const LocalizedText& stepTitle(DeletionStep step) {
    switch (step) {
    case DeletionStep::Delete: return fixed("stepDelete");
    case DeletionStep::Check: return fixed("stepCheck");
    case DeletionStep::Release: return fixed("stepRelease");
    }
    // Reached only by a value outside the three steps; the empty key isn't in the table, so the
    // title comes back as two empty texts.
    return fixed("");
}

std::int64_t stepPercent(const CursorChatDeletionStage& stage) {
    // Truncating keeps 100 from showing early: 0.999 becomes 99.9 and then 99, where rounding
    // would give 100. The progress isn't clamped here, so the figure follows whatever the stage
    // holds. This is the fraction of the current step, while stageProgress uses the overall one.
    return static_cast<std::int64_t>(std::trunc(stage.progress * 100.0));
}

std::string stepDetail(DeletionStep step, const CursorChatDeletionStage& stage, AppResolvedLanguage language) {
    // Finished and waiting rows end here, so the percent below is always that of the row being
    // drawn.
    if (stepState(step, stage) != StepState::Current) return {};
    const std::string percent = number(stepPercent(stage));
    switch (step) {
    case DeletionStep::Delete: return chinese(language) ? "本步 " + percent + "%" : percent + "% of this step";
    case DeletionStep::Check:
        return chinese(language) ? "约 " + percent + "% · 按顺序读一遍数据库，几十 GB 要几分钟"
                                 : "About " + percent + "% · Reads the database through once; tens of GB take a few minutes";
    // Releasing shows a fixed line without a percent, so the figure worked out above goes unused
    // for this step.
    case DeletionStep::Release: return fixed("releaseDetail").in(language);
    }
    return {};
}

double progressFillWidth(double width, double fraction) {
    // The fraction is clamped before scaling and the minimum applied last. With width 200, 0.5
    // gives 100, 1.5 gives 200, and 0.02 gives 4, raised to 8. The minimum also holds for a width
    // under 8, so the fill can then be wider than the bar. A NaN fraction gives 8 as well, thanks
    // to the order of the arguments to std::max and std::min.
    return std::max(8.0, width * std::min(std::max(fraction, 0.0), 1.0));
}

std::string deletedLine(std::int64_t conversations, std::int64_t freedBytes, AppResolvedLanguage language) {
    return chinese(language) ? "删除了 " + number(conversations) + " 个对话，腾出了 " + size(freedBytes)
                             : "Deleted " + EnglishCount::text(conversations, "conversation", "conversations") + " and freed " +
                                   size(freedBytes);
}

std::string nowTakes(std::int64_t fileBytes, AppResolvedLanguage language) {
    return chinese(language) ? "Cursor 的聊天数据库现在占 " + size(fileBytes) + "。"
                             : "Cursor's chat database now takes " + size(fileBytes) + ".";
}

std::string unfinishedBody(std::int64_t groups, AppResolvedLanguage language) {
    return chinese(language)
               ? number(groups) + " 个对话已经从 Cursor 里删掉，但剩下的数据还占着空间。继续删除会删完它们，再把空间还给系统。"
               : EnglishCount::text(groups, "conversation is", "conversations are") +
                     " gone from Cursor, but what's left of " + EnglishCount::noun(groups, "it", "them") +
                     " still takes room. Continuing deletes the rest and hands the room back.";
}

}  // namespace sorvi::editorchats::CursorChatsPageTexts

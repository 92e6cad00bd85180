/*
 * Finds the shortfall of a step and puts it into words. `optimizeShortfallText` joins the step
 * name, the verdict, the counts and, in brackets, the reason made by `causeText`. Parts with
 * nothing to say are left out along with their punctuation.
 */
#include "core/app-previews/LocalOptimizeResult.h"

#include "core/scan-model/EnglishCount.h"
#include "core/scan-model/SystemMessageText.h"

namespace sorvi::apppreviews {

// The pointer goes into `shortfalls`, so it is valid only while that vector is unchanged. With
// duplicate ids the first one wins.
const OptimizeStepShortfall* LocalOptimizeResult::shortfallOf(std::string_view id) const {
    for (const auto& shortfall : shortfalls) {
        if (shortfall.id == id) return &shortfall;
    }
    return nullptr;
}

namespace {

// "<subject>: <cause>", the cause in the chosen language.
std::string causeText(const OptimizeStepShortfall& shortfall, bool chinese) {
    std::string cause;
    // An exit status goes before a signal, and a signal before the text. The executor sets at most
    // one of the three.
    if (shortfall.exitStatus) {
        const std::string status = std::to_string(*shortfall.exitStatus);
        cause = chinese ? "退出状态为 " + status : "exited with status " + status;
    } else if (shortfall.signal) {
        const std::string signal = std::to_string(*shortfall.signal);
        cause = chinese ? "被信号 " + signal + " 结束" : "ended by signal " + signal;
    } else if (!shortfall.cause.empty()) {
        cause = scan::SystemMessageText::in(shortfall.cause, chinese ? scan::AppResolvedLanguage::Chinese
                                                                     : scan::AppResolvedLanguage::English);
    }
    // The colon appears only when both parts exist; with neither, the result is empty and the
    // caller leaves out the brackets.
    if (shortfall.subject.empty()) return cause;
    if (cause.empty()) return shortfall.subject;
    return shortfall.subject + (chinese ? "：" : ": ") + cause;
}

}  // namespace

// A failed program step with exit status 1 has no counts and reads "DNS Cache Refresh did not
// succeed (resolvectl: exited with status 1)".
std::string optimizeShortfallText(std::string_view name, const OptimizeStepShortfall& shortfall, bool partial,
                                  bool chinese) {
    std::string text(name);
    std::vector<std::string> counts;
    // A partial step states its removed count even at 0; a failed one only above 0.
    if (partial || shortfall.removed > 0) {
        counts.push_back(chinese ? "已删除 " + std::to_string(shortfall.removed) + " 项"
                                 : "removed " + scan::EnglishCount::text(shortfall.removed, "item", "items"));
    }
    if (shortfall.stayed > 0) {
        counts.push_back(chinese ? std::to_string(shortfall.stayed) + " 项没能删除"
                                 : scan::EnglishCount::text(shortfall.stayed, "item", "items") + " could not be removed");
    }
    if (chinese) {
        text += partial ? " 只完成了一部分" : " 没有成功";
    } else {
        text += partial ? " partly done" : " did not succeed";
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        text += i == 0 ? (chinese ? "：" : ": ") : (chinese ? "，" : ", ");
        text += counts[i];
    }
    const std::string cause = causeText(shortfall, chinese);
    if (!cause.empty()) text += chinese ? "（" + cause + "）" : " (" + cause + ")";
    return text;
}

}  // namespace sorvi::apppreviews

/*
 * Turns one rule into the list of paths it stands for. candidatePaths() passes the rule's variant
 * to CandidateVisitor through std::visit, which calls the overload for the alternative held; an
 * alternative without an overload would not compile. The overloads look paths up in the home
 * layout through AgentPaths and then return them, filter them or go on to what lies inside them.
 */
#include "core/coding-agents/RuleCandidates.h"

#include "core/coding-agents/AgentPaths.h"
#include "core/coding-agents/AgentWorktree.h"
#include "core/coding-agents/ObsoleteExtensions.h"
#include "core/coding-agents/OrphanedWorkspaces.h"
#include "platform/Paths.h"

namespace sorvi::codingagents {
namespace {

struct CandidateVisitor {
    // Borrowed, not copied: the visitor lives only for the std::visit call in candidatePaths().
    const platform::HomeLayout& home;

    std::vector<std::string> operator()(const CodingAgentRule::Regenerable& rule) const {
        auto matches = AgentPaths::expandInHome(rule.path, home);
        // With Items the matches themselves are the candidates; otherwise only their children are,
        // so the matched folder itself is not offered.
        if (rule.removal == CodingAgentRule::Removal::Items) return matches;
        std::vector<std::string> entries;
        for (const auto& match : matches) {
            for (auto& child : AgentPaths::children(match)) entries.push_back(std::move(child));
        }
        return entries;
    }
    std::vector<std::string> operator()(const CodingAgentRule::Versions& rule) const {
        return AgentPaths::expandInHome(rule.path, home);
    }
    std::vector<std::string> operator()(const CodingAgentRule::ObsoleteExtensions& rule) const {
        std::vector<std::string> manifests;
        // One manifest per profile folder. Without profiles the list stays empty and no further
        // manifests are handed on.
        if (rule.profiles) manifests = AgentPaths::expandInHome(*rule.profiles + "/*/extensions.json", home);
        std::vector<std::string> old;
        for (const auto& folder : AgentPaths::locatePaths(home, rule.path)) {
            for (auto& path : ObsoleteExtensions::folders(folder, manifests)) old.push_back(std::move(path));
        }
        return old;
    }
    std::vector<std::string> operator()(const CodingAgentRule::History& rule) const {
        std::vector<std::string> kept;
        for (auto& match : AgentPaths::expandInHome(rule.path, home)) {
            // Exclusion looks at the last component alone, so an excluded name counts in whichever
            // matched folder it appears.
            if (!rule.excluding.contains(platform::lastComponent(match))) kept.push_back(std::move(match));
        }
        return kept;
    }
    std::vector<std::string> operator()(const CodingAgentRule::OrphanedWorkspaces& rule) const {
        std::vector<std::string> orphaned;
        for (const auto& folder : AgentPaths::locatePaths(home, rule.path)) {
            for (auto& path : OrphanedWorkspaces::folders(folder)) orphaned.push_back(std::move(path));
        }
        return orphaned;
    }
    std::vector<std::string> operator()(const CodingAgentRule::Worktrees& rule) const {
        std::vector<std::string> worktrees;
        for (auto& match : AgentPaths::expandInHome(rule.path, home)) {
            // Used purely as a test: a match for which no main repository is found is dropped, and
            // the repository itself is not kept.
            if (AgentWorktree::mainRepository(match)) worktrees.push_back(std::move(match));
        }
        return worktrees;
    }
    std::vector<std::string> operator()(const CodingAgentRule::Database& rule) const {
        return AgentPaths::expandInHome(rule.path, home);
    }
};

}  // namespace

std::vector<std::string> candidatePaths(const CodingAgentRule& rule, const platform::HomeLayout& layout) {
    return std::visit(CandidateVisitor{layout}, rule.value);
}

}  // namespace sorvi::codingagents

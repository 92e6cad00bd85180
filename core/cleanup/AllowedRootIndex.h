#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvi::cleanup {

// The allowed roots of one plan (or request) by their standardised form, so that the root a
// path lies in is found from the path's own ancestors, whatever the number of roots: a plan
// that holds one root per project asks for each item's root without a pass over every root.
//
// The answer is the one a pass over the roots in their order gives, taking the first root the
// path is within (platform::isWithin: compared component by component on the standardised
// forms, "/a/bc" not within "/a/b"; a path or root that is not a valid absolute path matches
// nothing). Keeps a reference to `roots`, which must outlive the index unchanged.
class AllowedRootIndex {
public:
    explicit AllowedRootIndex(const std::vector<std::string>& roots);

    // The position of the first root `path` is within, if any.
    [[nodiscard]] std::optional<std::size_t> first(std::string_view path) const;
    // The position of the first root `path` is within for which `accept(position)` holds.
    [[nodiscard]] std::optional<std::size_t> firstWhere(std::string_view path,
                                                        const std::function<bool(std::size_t)>& accept) const;

    [[nodiscard]] const std::vector<std::string>& roots() const noexcept { return m_roots; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    [[nodiscard]] std::optional<std::size_t> find(std::string_view path,
                                                  const std::function<bool(std::size_t)>* accept) const;

    const std::vector<std::string>& m_roots;
    // The lowest position of each standardised root, and for each position the next one of the
    // same standardised form (npos after the last): two spellings of one root are both kept.
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> m_first;
    std::vector<std::size_t> m_next;
};

}  // namespace sorvi::cleanup

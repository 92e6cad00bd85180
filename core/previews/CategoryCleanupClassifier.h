#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/previews/CategoryCleanupKind.h"

namespace sorvi::previews {

struct ContentType;

// Decides whether a personal file is a document, music, a video or a photo from three kinds of
// evidence: its name extension, the content type declared for it, and its first 256 bytes.
// Yields only documents, music, videos, photos or other (missing or contradicting evidence).
// Stateless; every function is pure (apart from the one file read of classifyFile) and safe to
// call from many threads at once.
class CategoryCleanupClassifier {
public:
    CategoryCleanupClassifier() = delete;

    static constexpr std::size_t contentPrefixLength = 256;

    // Classifies the file at `path`. When `allowContentRead` is true the file is opened without
    // following a final symbolic link and without blocking (a FIFO or device never stalls the
    // caller), and up to 256 bytes are read only when it is a regular file; any failure leaves
    // the content out. When false, the file is never opened.
    [[nodiscard]] static CategoryCleanupKind classifyFile(std::string_view path,
                                                          std::optional<std::string_view> declaredTypeIdentifier,
                                                          bool allowContentRead);

    // The decision from the evidence itself. `contentPrefix` is the start of the file; an empty
    // prefix counts as none.
    [[nodiscard]] static CategoryCleanupKind classify(std::string_view pathExtension,
                                                      std::optional<std::string_view> declaredTypeIdentifier,
                                                      std::optional<std::string_view> contentPrefix);

    [[nodiscard]] static std::optional<CategoryCleanupKind> kindForExtension(std::string_view trimmedLowerExtension);
    [[nodiscard]] static std::optional<CategoryCleanupKind> kindForType(const ContentType& type);
    [[nodiscard]] static std::optional<CategoryCleanupKind> kindForContent(std::string_view prefix);
    [[nodiscard]] static bool looksLikeTransportStream(std::string_view prefix);
    [[nodiscard]] static bool looksLikeText(std::string_view prefix);

    // Up to 256 bytes from the start of a regular file, read as described for classifyFile;
    // nothing when the file cannot be opened, is not a regular file, or cannot be read.
    [[nodiscard]] static std::optional<std::string> readContentPrefix(std::string_view path);
};

// The name extension of the last component of `path`, as the desktop file APIs give it: the
// text after the last "." of the name, "" when there is none, when the dot is the name's first
// character, or when nothing follows it. Not trimmed and not lower-cased.
[[nodiscard]] std::string_view pathExtension(std::string_view path) noexcept;

}  // namespace sorvi::previews

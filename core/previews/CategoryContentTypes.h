#pragma once

#include <cstdint>
#include <string_view>

namespace sorvi::previews {

// A small registry of file content types, standing in for the system's type registry: each
// type has a reverse-DNS identifier (the same identifiers the desktop systems use, so a type
// named by another component means the same here) and the set of abstract types it conforms
// to. Only the conformance questions that category cleanup asks are modelled.
enum ContentConformance : std::uint32_t {
    ConformsToData = 1u << 0,
    ConformsToMovie = 1u << 1,
    ConformsToVideo = 1u << 2,
    ConformsToImage = 1u << 3,
    ConformsToAudio = 1u << 4,
    ConformsToText = 1u << 5,
    ConformsToPdf = 1u << 6,
    ConformsToRtf = 1u << 7,
    ConformsToSpreadsheet = 1u << 8,
    ConformsToPresentation = 1u << 9,
    ConformsToArchive = 1u << 10,
    ConformsToSourceCode = 1u << 11,
    ConformsToXml = 1u << 12,
    ConformsToJson = 1u << 13,
};

struct ContentType {
    std::string_view identifier;
    std::uint32_t conformance = 0;

    [[nodiscard]] bool conformsTo(std::uint32_t flag) const noexcept { return (conformance & flag) != 0; }
};

// The type with this identifier (exact match), or nullptr when the registry does not know it.
// The returned pointer refers to static data and stays valid. Thread-safe.
[[nodiscard]] const ContentType* contentTypeForIdentifier(std::string_view identifier) noexcept;

// The type that a file name extension declares (compared lower-cased, without the dot), or
// nullptr. Every type returned conforms to data. Thread-safe.
[[nodiscard]] const ContentType* contentTypeForExtension(std::string_view extension) noexcept;

}  // namespace sorvi::previews

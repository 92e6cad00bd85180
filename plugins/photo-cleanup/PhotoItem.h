#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/cleanup/RemovalPreCheck.h"
#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ObjectIdentity.h"

namespace sorvi::photocleanup {

// An instant as the photo sources report it.
using Instant = std::chrono::system_clock::time_point;

// One photo found by a scan. A plain value: copies are independent and it holds no image,
// lock or service.
struct PhotoItem {
    // Where the photo lives: a Photos-library asset (its local identifier) or an image file (its
    // path as the folder source standardised it).
    struct Reference {
        enum class Kind { Asset, File };

        Kind kind = Kind::File;
        std::string text;

        [[nodiscard]] static Reference asset(std::string localIdentifier) { return {Kind::Asset, std::move(localIdentifier)}; }
        [[nodiscard]] static Reference file(std::string path) { return {Kind::File, std::move(path)}; }

        friend bool operator==(const Reference&, const Reference&) = default;
    };

    Reference reference;
    // The file name (last path component, extension included) for photos read from folders;
    // absent for library photos.
    std::optional<std::string> name;
    // When the photo was taken or created, as its source reports it; absent when unknown.
    std::optional<Instant> date;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    // Bytes on disk; library photos lack it until it is measured.
    std::optional<std::int64_t> byteSize;
    bool isScreenshot = false;
    bool isFavorite = false;
    // Device and inode of the file when it was listed; absent for library photos. They tell two
    // paths to one file apart, never a file from another that took its place.
    std::optional<scan::FileIdentity> fileIdentity;
    // The file's whole identity when it was listed (scan::objectIdentityOf); absent for library
    // photos. A removal hands it on, so that a file replaced since the scan, even one given the
    // freed inode number, is left alone; a file listed without one is never removed.
    std::optional<scan::ObjectIdentity> objectIdentity;
    // Why the removal road will refuse the photo, as the road's pre-check answered when the scan
    // listed it (cleanup::RemovalPreCheck); none when the road takes it up. A locked photo is
    // shown with the reason and is never marked, pre-chosen or counted in what would go.
    std::optional<cleanup::RemovalRefusal> removalRefusal;

    [[nodiscard]] bool isLocked() const noexcept { return removalRefusal.has_value(); }

    // The text the reference carries, whichever its kind. Every table and set that remembers
    // photos (selection, sharpness and feature-print tables, sizes, removals) is keyed by it.
    [[nodiscard]] const std::string& id() const noexcept { return reference.text; }

    // All eleven fields.
    friend bool operator==(const PhotoItem&, const PhotoItem&) = default;
};

}  // namespace sorvi::photocleanup

template <>
struct std::hash<sorvi::photocleanup::PhotoItem::Reference> {
    std::size_t operator()(const sorvi::photocleanup::PhotoItem::Reference& reference) const noexcept;
};

// Covers nine of the fields equality compares (not the whole identity nor the refusal), so equal
// photos hash alike.
template <>
struct std::hash<sorvi::photocleanup::PhotoItem> {
    std::size_t operator()(const sorvi::photocleanup::PhotoItem& item) const noexcept;
};

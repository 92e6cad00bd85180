#pragma once

#include <array>
#include <string_view>

// The folder names a project's regenerable output goes by (dependencies, build output, tool
// caches): the worker's purge scan offers a folder of one of these names, and the developer
// cleanup rules say, for each, where it comes from and how it is made again. The one list of
// them, header only with no library behind it, so that the worker and the core both read it.
namespace sorvi::platform {

inline constexpr std::array<std::string_view, 54> kProjectArtifactFolderNames{
    "node_modules", "bower_components", "target", "build", ".build", "dist", "out", ".cache", "venv", ".venv",
    "env", ".env", ".pytest_cache", ".mypy_cache", ".tox", ".nox", ".ruff_cache", ".pytype", ".coverage",
    ".eggs", "htmlcov", ".ipynb_checkpoints", ".gradle", ".kotlin", "__pycache__", ".next", ".nuxt", ".output",
    "vendor", "bin", "obj", ".turbo", ".parcel-cache", ".vite", ".webpack", ".rollup.cache", ".dart_tool",
    "build-cache", ".zig-cache", "zig-out", ".angular", ".svelte-kit", ".astro", "coverage", "DerivedData",
    ".swiftpm", "Pods", "Carthage", ".cxx", ".expo", ".expo-shared", ".serverless", ".terraform",
    ".vscode-test"};

}  // namespace sorvi::platform

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/updates/SignedPackage.h"
#include "platform/HttpClient.h"
#include "platform/Result.h"

namespace sorvi::updates {

struct UpdateInstallerState {
    enum class Case : std::uint8_t { idle, downloading, readyToInstall, installing, failed };
    Case state = Case::idle;
    double progress = 0;  // downloading
    std::string message;  // failed
    friend bool operator==(const UpdateInstallerState&, const UpdateInstallerState&) = default;
};

// The self-updater's errors, with messages in both languages chosen when read.
struct UpdateInstallerError {
    enum class Kind : std::uint8_t {
        downloadFailed,
        untrustedSignature,
        insecureDownloadURL,
        digestMismatch,
        translocated,
        targetNotWritable,
        mountFailed,
        appNotFoundInDMG,
        installFailed,
        noDownloadedUpdate,
        packageManagerOwned,
        notOwnInstallation,
    };
    Kind kind = Kind::installFailed;
    std::string detail;  // downloadFailed, untrustedSignature
    [[nodiscard]] std::string description() const;
};

// The application's own package: the signed manifest's bundle identifier and version must be
// the application's and the feed's, and the package must hold the application folder with
// its program for this machine.
struct UpdateBundleVerifier {
    std::string expectedBundleIdentifier;
    std::vector<std::string> trustedPublicKeys;  // raw Ed25519 keys, at most two, built in
    std::string applicationName = "Sorvi";       // the folder in the package
    std::string programPath = "bin/Sorvi";       // the program inside that folder, as the install step lays it out

    // Checks the extracted package at `folder`; returns the application folder's path.
    [[nodiscard]] platform::Result<std::string> verify(const std::string& folder, std::string_view expectedVersion,
                                                       std::string_view runningVersion) const;
};

// Downloads, verifies and installs the application's update, then hands the replacement of the
// installation's files to a script that waits for the application to quit, replaces them and
// relaunches it. Reports to one observer (any thread).
//
// The installation is the prefix the install step laid out for Sorvi, with its stamp
// (InstallationStamp) naming the files it installed. An update replaces exactly those files with
// the package's and writes a new stamp; every other file of the prefix (other programs in a
// shared "~/.local/bin") is left as it is, and a package file that would land on a file the stamp
// does not name stops the installation. A prefix without a stamp, or the package manager's, is
// refused before anything is downloaded.
class UpdateInstaller {
public:
    struct Configuration {
        UpdateBundleVerifier verifier;
        std::string runningVersion;
        std::string installationPath;  // the installation prefix (the folder above "bin")
        std::string temporaryFolder;
        std::chrono::milliseconds downloadTimeout{30 * 60'000};
        std::chrono::seconds stallTime{60};
        std::int64_t maximumPackageBytes = 1024LL * 1024 * 1024;
        ExtractionLimits limits;
        // The process the relaunch script waits for before it swaps; nothing: this one.
        std::optional<long> processToAwait;
        // Asked once the relaunch script runs; the application quits.
        std::function<void()> quitApplication;
    };

    UpdateInstaller(const platform::HttpClient& client, Configuration configuration);
    ~UpdateInstaller();
    UpdateInstaller(const UpdateInstaller&) = delete;
    UpdateInstaller& operator=(const UpdateInstaller&) = delete;

    // Settable at any time; called from any thread.
    void setOnStateChanged(std::function<void(const UpdateInstallerState&)> observer);

    // Starts a download in the background (cancelling the one before and removing its
    // folder). `expectedVersion` is the feed's version: the signed version must equal it.
    void download(const std::string& url, const std::optional<std::string>& expectedSha256,
                  const std::string& expectedVersion);
    // Stops the current download and forgets (and removes) the verified package; reports nothing.
    void cancel();
    // Verifies the package again and starts the swap; returns at once.
    void performInstallAndRelaunch();

    // Where the update would go, or why it cannot: an installation that the package manager
    // owns (below /usr, /usr/local aside; operation "packageManagerOwned"), a prefix without a
    // valid stamp ("notOwnInstallation") or whose files' folders cannot be written
    // ("targetNotWritable").
    [[nodiscard]] static platform::Result<std::string> installTarget(const std::string& installationPath);

    // The relaunch script's fixed text.
    [[nodiscard]] static std::string_view relaunchScript();

private:
    struct Download;
    void runDownload(std::shared_ptr<Download> job);
    void runInstall(std::string packagePath, std::string expectedVersion);
    void report(const UpdateInstallerState& state);
    void failed(const UpdateInstallerError& error);

    const platform::HttpClient& m_client;
    Configuration m_configuration;
    std::mutex m_lock;
    std::shared_ptr<Download> m_current;
    std::optional<std::string> m_readyPackage;  // the verified archive
    std::string m_readyFolder;                  // its download folder
    std::string m_readyVersion;
    double m_lastReportedProgress = 0;
    std::function<void(const UpdateInstallerState&)> m_observer;
    std::mutex m_observerLock;
    std::vector<std::thread> m_threads;
};

}  // namespace sorvi::updates

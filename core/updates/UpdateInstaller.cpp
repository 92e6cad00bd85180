/*
 * Downloads an update package, checks it and hands its installation to a shell script that
 * replaces the files once the application has quit. download() starts a thread for runDownload,
 * which leaves a verified archive in the ready fields; performInstallAndRelaunch() starts another
 * for runInstall, which unpacks and verifies that archive again, writes the file lists and spawns
 * the script. m_lock guards the current job, the ready fields, the progress and the thread list,
 * while m_observerLock guards the observer. Observers are called with neither lock held.
 */
#include "core/updates/UpdateInstaller.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/scan-model/AppLocalization.h"
#include "core/updates/InstallationStamp.h"
#include "core/updates/AgentToolsStoreError.h"
#include "core/updates/StoreFiles.h"
#include "core/updates/UpdateFeed.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/Spawn.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::updates {
namespace {

namespace fs = std::filesystem;
using platform::Error;
using platform::Result;
using ErrorKind = UpdateInstallerError::Kind;

// Arguments: pid, target (the installation prefix), source_app, private_dir, program. They reach
// the script as argv, never as part of its text. private_dir holds "old-files" (what the
// installation's stamp names) and "new-files" (the package's files, the new stamp among them),
// one path relative to the prefix per line. Every new file is first copied beside its place,
// then the old files are set aside, the new ones renamed into place, and the old ones removed;
// a failure on the way puts the old files back. Nothing else in the prefix is touched.
constexpr std::string_view kRelaunchScript = R"SCRIPT(#!/bin/bash
set -u
pid="$1"
target="$2"
source_app="$3"
private_dir="$4"
program="$5"
staged_suffix=".sorvi-update-$$"
backup_suffix=".sorvi-backup-$$"
old_files=()
new_files=()
staged=()
moved=()
placed=()

finish() {
  /bin/rm -rf -- "$private_dir" 2>/dev/null || true
  "$target/$program" </dev/null >/dev/null 2>&1 &
  exit "$1"
}

undo() {
  local f
  for f in "${placed[@]}"; do /bin/rm -f -- "$target/$f"; done
  for f in "${moved[@]}"; do /bin/mv -T -- "$target/$f$backup_suffix" "$target/$f"; done
  for f in "${staged[@]}"; do /bin/rm -f -- "$target/$f$staged_suffix"; done
  finish 1
}

for _ in {1..20}; do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
  echo "Sorvi did not quit in time." >&2
  /bin/rm -rf -- "$private_dir" 2>/dev/null || true
  exit 1
fi
sleep 0.5

mapfile -t old_files < "$private_dir/old-files" || finish 1
mapfile -t new_files < "$private_dir/new-files" || finish 1
if [ "${#new_files[@]}" -eq 0 ]; then
  finish 1
fi

for f in "${new_files[@]}"; do
  /bin/mkdir -p -- "$(/usr/bin/dirname -- "$target/$f")" || undo
  /bin/cp -a -- "$source_app/$f" "$target/$f$staged_suffix" || undo
  staged+=("$f")
done
for f in "${old_files[@]}"; do
  if [ -e "$target/$f" ] || [ -L "$target/$f" ]; then
    /bin/mv -T -- "$target/$f" "$target/$f$backup_suffix" || undo
    moved+=("$f")
  fi
done
for f in "${new_files[@]}"; do
  /bin/mv -T -- "$target/$f$staged_suffix" "$target/$f" || undo
  placed+=("$f")
done
for f in "${moved[@]}"; do /bin/rm -f -- "$target/$f$backup_suffix"; done
finish 0
)SCRIPT";

void removeTreeQuietly(const std::string& path) {
    if (path.empty()) return;
    auto located = platform::SafeFs::locateUnder(platform::parentPath(path), path);
    if (!located) return;
    // Best effort: the updater's own download or staging folder, removed once its outcome was told.
    (void)platform::SafeFs::remove(located->parent.get(), located->name, located->stamp);
}

// installTarget names the reason in the error's operation; a name not matched here counts as not
// writable.
UpdateInstallerError::Kind installTargetErrorKind(const Error& error) {
    if (error.operation == "packageManagerOwned") return ErrorKind::packageManagerOwned;
    if (error.operation == "notOwnInstallation") return ErrorKind::notOwnInstallation;
    return ErrorKind::targetNotWritable;
}

// The package's files (regular files and links, relative to its application folder), or
// nothing when it holds a name no stamp may carry or something else than files, folders and
// links.
std::optional<std::vector<std::string>> packageFiles(const std::string& application) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(application, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) return std::nullopt;
        // Folders are not listed, so an empty one in the package is not installed; the script
        // makes folders only for the files it copies.
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status) && !fs::is_symlink(status)) return std::nullopt;
        std::string relative = fs::relative(it->path(), application, error).generic_string();
        if (error || !InstallationStamp::isStampPath(relative)) return std::nullopt;
        files.push_back(std::move(relative));
    }
    // An error in opening or advancing the iterator also ends the loop, and without this test a
    // partial list would pass for the whole package.
    if (error) return std::nullopt;
    return files;
}

// Writes, into the private copy, the new stamp (the package's files) into the application
// folder and the two lists the relaunch script reads: "old-files" (what the installation's
// stamp names) and "new-files". False when the package would put a file where the
// installation has one it did not install, or when the package lacks its program.
bool prepareFileLists(const std::string& target, const InstallationStamp& installed, const std::string& application,
                      const std::string& privateFolder, const std::string& program) {
    auto files = packageFiles(application);
    // The script starts this program from the installation at its end, whether the update worked
    // or was undone, so a package without it must not get that far.
    if (!files || std::find(files->begin(), files->end(), program) == files->end()) return false;
    for (const std::string& file : *files) {
        if (file == InstallationStamp::relativePath || installed.contains(file)) continue;
        // A file new in this package may only go where nothing is yet: if share/a.txt is not in
        // the old stamp but exists in the prefix, the update is refused.
        if (platform::lstatPath(target + "/" + file)) return false;  // another program's file
    }
    const std::string stampText = InstallationStamp::text(*files);
    // The stamp is read back from its own text and the script's list taken from the result, so the
    // files placed are those the new stamp names.
    auto stamp = InstallationStamp::parse(stampText);
    if (!stamp) return false;
    const auto listText = [](const std::vector<std::string>& paths) {
        std::string text;
        for (const std::string& path : paths) text += path + "\n";
        return text;
    };
    const std::string stampPath = application + "/" + std::string(InstallationStamp::relativePath);
    std::error_code error;
    fs::create_directories(platform::parentPath(stampPath), error);
    // This has to come after PackageVerifier::verify, which accepts exactly the manifest's files
    // and would refuse a folder with one added or changed. The chain stops at the first failed
    // write, and the caller then drops the private copy.
    return !error && platform::writeFileAtomically(stampPath, stampText, 0644) &&
           platform::writeFileAtomically(privateFolder + "/old-files", listText(installed.files), 0600) &&
           platform::writeFileAtomically(privateFolder + "/new-files", listText(stamp->files), 0600);
}

}  // namespace

std::string UpdateInstallerError::description() const {
    auto text = [](std::string_view zh, std::string_view en) { return scan::AppLocalization::currentText(zh, en); };
    switch (kind) {
        case ErrorKind::downloadFailed: return text("下载失败：" + detail, "Download failed: " + detail);
        case ErrorKind::untrustedSignature:
            return text("更新包签名无法验证，已拒绝安装：" + detail,
                        "The update's signature could not be verified, so it was not installed: " + detail);
        case ErrorKind::insecureDownloadURL:
            return text("更新下载地址不是 HTTPS，已拒绝。", "The update download URL is not HTTPS and was refused.");
        case ErrorKind::digestMismatch:
            return text("下载的更新文件校验失败，已丢弃。", "The downloaded update failed its checksum and was discarded.");
        case ErrorKind::translocated:
            return text("请先把 Sorvi 移到“应用程序”文件夹，再安装更新。",
                        "Move Sorvi to the Applications folder before installing updates.");
        case ErrorKind::targetNotWritable:
            return text("没有权限替换当前的 Sorvi，请手动下载安装。",
                        "Sorvi can't replace itself in its current location. Download and install the update manually.");
        case ErrorKind::mountFailed: return text("无法打开更新压缩包。", "Could not open the update archive.");
        case ErrorKind::appNotFoundInDMG:
            return text("更新压缩包中找不到应用。", "Could not find the application in the update archive.");
        case ErrorKind::installFailed: return text("安装更新失败。", "Installation of the update failed.");
        case ErrorKind::noDownloadedUpdate: return text("找不到已下载的更新。", "No downloaded update found.");
        case ErrorKind::packageManagerOwned:
            return text("Sorvi 由系统的软件包管理器安装，请用它来更新。",
                        "Sorvi was installed by the system's package manager. Update it with the package manager.");
        case ErrorKind::notOwnInstallation:
            return text("这份 Sorvi 不是由它自己的安装步骤安装的，无法自行更新，请手动下载安装。",
                        "This copy of Sorvi was not set up by its own installation step, so it can't update itself. "
                        "Download and install the update manually.");
    }
    return {};
}

Result<std::string> UpdateBundleVerifier::verify(const std::string& folder, std::string_view expectedVersion,
                                                 std::string_view runningVersion) const {
    const PackageVerifier verifier(trustedPublicKeys, expectedBundleIdentifier);
    // The signature comes first, since nothing in the manifest counts before it holds. Whatever
    // the verifier found wrong becomes untrustedSignature, with its own message as the detail.
    auto manifest = verifier.verify(folder);
    if (!manifest) return Error::make("untrustedSignature", manifest.error().message);
    // The texts must be equal, so 1.4 is refused where the feed announced 1.4.0, although
    // compareVersions treats them as the same.
    if (manifest->version != expectedVersion) {
        return Error::make("untrustedSignature", "the signed version " + manifest->version +
                                                     " is not the version the feed announced");
    }
    // No rollback: an older (or the same) signed release is never installed over this one.
    if (UpdateVersionComparator::compareVersions(manifest->version, runningVersion) <= 0) {
        // With 1.4.0 running, a signed 1.4 compares as 0 and is refused just like 1.3.9.
        return Error::make("untrustedSignature", "the signed version " + manifest->version +
                                                     " is not newer than the running version");
    }
    const std::string application = folder + "/" + applicationName;
    auto stamp = platform::SafeFs::statPath(application);
    if (!stamp || stamp->kind != platform::FileKind::Directory) return Error::make("appNotFoundInDMG", application);
    if (!isProgramForThisMachine(application + "/" + programPath)) {
        return Error::make("untrustedSignature", "the application is not a program for this machine");
    }
    // The result is a path inside folder, so it is good only as long as the caller keeps the
    // extracted package.
    return application;
}

// One download, shared between the installer and its thread, so it lives on for the thread after
// being replaced in m_current. A job is not reused: once cancelled it stays so.
struct UpdateInstaller::Download {
    std::string url;
    std::optional<std::string> expectedSha256;
    std::string expectedVersion;
    std::atomic<bool> cancelled{false};
    // Written only by the job's own thread, which removes the folder unless it passes it on to
    // m_readyFolder.
    std::string folder;
};

UpdateInstaller::UpdateInstaller(const platform::HttpClient& client, Configuration configuration)
    : m_client(client), m_configuration(std::move(configuration)) {}

// Earlier jobs were cancelled when they were replaced, so only the current one needs the flag. The
// lock is released before joining, since the threads take it on their way out and would otherwise
// never end. A running installation is waited for, not cut short. The destructor must not run on
// one of these threads, as a thread cannot join itself.
UpdateInstaller::~UpdateInstaller() {
    {
        std::lock_guard guard(m_lock);
        if (m_current) m_current->cancelled = true;
    }
    for (auto& thread : m_threads) {
        if (thread.joinable()) thread.join();
    }
}

void UpdateInstaller::setOnStateChanged(std::function<void(const UpdateInstallerState&)> observer) {
    std::lock_guard guard(m_observerLock);
    m_observer = std::move(observer);
}

void UpdateInstaller::report(const UpdateInstallerState& state) {
    // The copy lets the observer run without the lock, so it may set another observer from inside.
    // An observer being replaced can therefore still get a report already under way. Reports come
    // on the caller's thread or on a worker thread.
    std::function<void(const UpdateInstallerState&)> observer;
    {
        std::lock_guard guard(m_observerLock);
        observer = m_observer;
    }
    if (observer) observer(state);
}

void UpdateInstaller::failed(const UpdateInstallerError& error) {
    report({UpdateInstallerState::Case::failed, 0, error.description()});
}

// For bin/app the script copies to bin/app.sorvi-update-PID and moves the old file to
// bin/app.sorvi-backup-PID, PID being the script's own process number. Both lie in the folder of
// the final name, so each mv is a rename within it. The staged, moved and placed arrays record
// what has been done, and undo() walks them to remove new files, bring back old ones and drop
// leftover copies.
std::string_view UpdateInstaller::relaunchScript() { return kRelaunchScript; }

Result<std::string> UpdateInstaller::installTarget(const std::string& installationPath) {
    const std::string target = platform::standardizePath(installationPath);
    // By convention /usr belongs to the package manager and /usr/local to the administrator, so
    // the prefix /usr is refused while /usr/local goes on to the next checks.
    if (platform::isWithin(target, "/usr") && !platform::isWithin(target, "/usr/local")) {
        return Error::make("packageManagerOwned", target);
    }
    if (target.empty() || target == "/") return Error::make("targetNotWritable", target);
    auto stamp = InstallationStamp::read(target);
    if (!stamp) return Error::make("notOwnInstallation", stamp.error().message, target);
    // Each named file is replaced by a rename in its folder.
    std::set<std::string> folders;
    for (const std::string& file : stamp->files) folders.insert(platform::parentPath(target + "/" + file));
    for (const std::string& folder : folders) {
        // A rename needs write access to the folder, not to the file. A missing folder is no
        // obstacle: the script skips old files that are gone and makes folders for new ones.
        if (platform::pathExistsFollowingLinks(folder) && !platform::mayWriteInFolder(folder)) {
            return Error::make("targetNotWritable", target);
        }
    }
    return target;
}

void UpdateInstaller::download(const std::string& url, const std::optional<std::string>& expectedSha256,
                               const std::string& expectedVersion) {
    if (!platform::HttpClient::isHttpsUrl(url)) {
        failed({ErrorKind::insecureDownloadURL, {}});
        return;
    }
    // An installation this updater may not replace is refused before anything is downloaded.
    if (auto target = installTarget(m_configuration.installationPath); !target) {
        failed({installTargetErrorKind(target.error()), {}});
        return;
    }
    auto job = std::make_shared<Download>();
    job->url = url;
    if (expectedSha256) job->expectedSha256 = platform::asciiLowercased(*expectedSha256);
    job->expectedVersion = expectedVersion;
    std::string previousReady;
    {
        std::lock_guard guard(m_lock);
        // The swap is one locked step, so the old job finds itself cancelled and replaced whenever
        // it looks next and cannot publish its package over this one. Its thread removes its
        // folder; only a finished package's folder is taken over here.
        if (m_current) m_current->cancelled = true;
        m_current = job;
        m_readyPackage.reset();
        previousReady = std::exchange(m_readyFolder, {});
        m_lastReportedProgress = 0;
    }
    removeTreeQuietly(previousReady);
    // Reported before the thread starts, so that 0 comes ahead of the thread's own progress, and
    // without m_lock, since the observer may call cancel().
    report({UpdateInstallerState::Case::downloading, 0, {}});
    std::lock_guard guard(m_lock);
    m_threads.emplace_back([this, job] { runDownload(job); });
}

void UpdateInstaller::cancel() {
    std::string previousReady;
    {
        std::lock_guard guard(m_lock);
        // The thread is not waited for: it finds the flag at its next check and removes its folder
        // itself. No state is reported here, and runInstall does not look at the flag.
        if (m_current) m_current->cancelled = true;
        m_current.reset();
        m_readyPackage.reset();
        previousReady = std::exchange(m_readyFolder, {});
    }
    removeTreeQuietly(previousReady);
}

void UpdateInstaller::runDownload(std::shared_ptr<Download> job) {
    // Takes m_lock itself, so it must not be called with the lock held; the last check below
    // spells out the condition for that reason.
    auto isCurrent = [&] {
        std::lock_guard guard(m_lock);
        return m_current == job && !job->cancelled;
    };
    auto folder = platform::makePrivateFolder(m_configuration.temporaryFolder, "SorviUpdate-");
    if (!folder) {
        if (isCurrent()) failed({ErrorKind::installFailed, {}});
        return;
    }
    job->folder = *folder;
    const std::string packagePath = job->folder + "/Sorvi.archive";
    auto fail = [&](const UpdateInstallerError& error) {
        // The folder goes in any case, but a job that was replaced stays silent, or its failure
        // would show up in the middle of the newer download.
        removeTreeQuietly(job->folder);
        if (isCurrent()) failed(error);
    };

    std::ofstream out(packagePath, std::ios::binary | std::ios::trunc);
    std::int64_t expected = -1;
    std::int64_t written = 0;
    platform::HttpRequest request;
    request.url = job->url;
    request.timeout = m_configuration.downloadTimeout;
    request.stallTime = m_configuration.stallTime;
    request.maxBodyBytes = m_configuration.maximumPackageBytes;
    request.cancelled = &job->cancelled;
    auto head = m_client.get(
        request,
        [&](const platform::HttpResponseHead& responseHead) -> platform::Status {
            if (responseHead.status < 200 || responseHead.status > 299) {
                return Error::make("downloadFailed", "HTTP " + std::to_string(responseHead.status));
            }
            expected = responseHead.contentLength;
            return {};
        },
        [&](std::string_view piece) -> platform::Status {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            if (!out) return Error::make("write", "could not write the download", packagePath);
            written += static_cast<std::int64_t>(piece.size());
            // Without a usable length there is no fraction to report, but the bytes are still
            // written.
            if (expected < 1 || !isCurrent()) return {};
            const double fraction = static_cast<double>(written) / static_cast<double>(expected);
            {
                std::lock_guard guard(m_lock);
                // Reports before the end come at least one percentage point apart: after 0.50,
                // 0.505 is dropped and 0.512 goes out. A fraction of 1 passes in any case, however
                // small the last step.
                if (fraction < 1.0 && fraction - m_lastReportedProgress < 0.01) return {};
                m_lastReportedProgress = fraction;
            }
            report({UpdateInstallerState::Case::downloading, fraction, {}});
            return {};
        });
    // Closing writes out what is still buffered, so the digest and the extraction see the whole
    // file; a failure here shows up in the test of out below.
    out.close();
    if (!head) {
        const Error& error = head.error();
        if (error.code == ECANCELED) {
            removeTreeQuietly(job->folder);
            return;
        }
        if (error.operation == "downloadFailed") return fail({ErrorKind::downloadFailed, error.message});
        if (error.code == EPROTONOSUPPORT) return fail({ErrorKind::insecureDownloadURL, {}});
        if (error.code == EFBIG) return fail({ErrorKind::downloadFailed, "the update is larger than allowed"});
        if (error.code == ETIMEDOUT) return fail({ErrorKind::downloadFailed, "the server did not answer in time"});
        UpdateInstallerError transport{ErrorKind::downloadFailed, errorText(error)};
        return fail(transport);
    }
    if (!out) return fail({ErrorKind::installFailed, {}});
    if (job->expectedSha256) {
        auto digest = fileSha256Hex(packagePath);
        if (!digest || *digest != *job->expectedSha256) return fail({ErrorKind::digestMismatch, {}});
    }
    // Verified now, and again before installing: the download is checked before it is
    // offered, so a bad package fails early.
    {
        // This copy is unpacked inside the job's folder only to be checked and is removed at the
        // end of the block; the archive is what stays.
        auto extracted = extractPackageArchive(packagePath, job->folder, "check-", m_configuration.limits);
        if (!extracted) return fail({ErrorKind::mountFailed, {}});
        auto application = m_configuration.verifier.verify(extracted->path(), job->expectedVersion,
                                                           m_configuration.runningVersion);
        if (!application) {
            if (application.error().operation == "appNotFoundInDMG") return fail({ErrorKind::appNotFoundInDMG, {}});
            return fail({ErrorKind::untrustedSignature, application.error().message});
        }
    }
    {
        std::lock_guard guard(m_lock);
        // The last check and the hand-over share one lock. A cancel() that comes earlier is seen
        // here, and one that comes later finds m_readyFolder and removes it, so the folder has an
        // owner either way.
        if (m_current != job || job->cancelled) {
            // Replaced or cancelled meanwhile: report nothing, leave nothing.
            removeTreeQuietly(job->folder);
            return;
        }
        m_readyPackage = packagePath;
        m_readyFolder = job->folder;
        m_readyVersion = job->expectedVersion;
    }
    report({UpdateInstallerState::Case::readyToInstall, 0, {}});
}

void UpdateInstaller::performInstallAndRelaunch() {
    std::optional<std::string> package;
    std::string version;
    {
        std::lock_guard guard(m_lock);
        package = m_readyPackage;
        // The ready package is copied, not taken, so a failed installation can be tried again.
        version = m_readyVersion;
    }
    if (!package) {
        failed({ErrorKind::noDownloadedUpdate, {}});
        return;
    }
    report({UpdateInstallerState::Case::installing, 0, {}});
    std::lock_guard guard(m_lock);
    m_threads.emplace_back([this, path = *package, version] { runInstall(path, version); });
}

void UpdateInstaller::runInstall(std::string packagePath, std::string expectedVersion) {
    auto target = installTarget(m_configuration.installationPath);
    if (!target) {
        failed({installTargetErrorKind(target.error()), {}});
        return;
    }
    // installTarget gives back only the path, but the names in the stamp are needed for old-files.
    auto installed = InstallationStamp::read(*target);
    if (!installed) {
        failed({ErrorKind::notOwnInstallation, {}});
        return;
    }
    // A fresh private copy, verified again: the script copies from a folder only we can write.
    auto extracted = extractPackageArchive(packagePath, m_configuration.temporaryFolder, "SorviUpdateInstall-",
                                           m_configuration.limits);
    if (!extracted) {
        failed({ErrorKind::mountFailed, {}});
        return;
    }
    auto application = m_configuration.verifier.verify(extracted->path(), expectedVersion, m_configuration.runningVersion);
    if (!application) {
        if (application.error().operation == "appNotFoundInDMG") {
            failed({ErrorKind::appNotFoundInDMG, {}});
        } else {
            failed({ErrorKind::untrustedSignature, application.error().message});
        }
        return;
    }
    if (!prepareFileLists(*target, *installed, *application, extracted->path(), m_configuration.verifier.programPath)) {
        failed({ErrorKind::installFailed, {}});
        return;
    }
    // The script lies outside the private folder, which it deletes while it is still running.
    const std::string script = m_configuration.temporaryFolder + "/sorvi-update-" + platform::makeUuid().substr(0, 8) + ".sh";
    if (!platform::writeFileAtomically(script, kRelaunchScript, 0700)) {
        failed({ErrorKind::installFailed, {}});
        return;
    }
    // After the script's own path the order must match $1 to $5 in the script. It polls the
    // process 20 times, half a second apart, so the application has about ten seconds to quit;
    // after that the script removes the private folder and leaves the installation as it was.
    const std::vector<std::string> arguments{script, std::to_string(m_configuration.processToAwait.value_or(static_cast<long>(::getpid()))), *target, *application,
                                             extracted->path(), m_configuration.verifier.programPath};
    platform::ChildSpawn spawn;
    spawn.program = "/bin/bash";
    spawn.arguments = arguments;
    // A process group of its own keeps a signal sent to the application's group from ending the
    // script halfway.
    spawn.ownProcessGroup = true;
    auto child = platform::spawnChild(spawn);
    if (!child) {
        // Only the script needs removing by hand; the unpacked folder still belongs to extracted
        // and goes with it.
        std::error_code ignored;
        fs::remove(script, ignored);
        failed({ErrorKind::installFailed, {}});
        return;
    }
    // The script owns the private folder now and removes it when it is done.
    (void)extracted->release();
    // Runs on this worker thread, and only after the release above, so quitting cannot take the
    // folder away from the script. Without a callback, something else has to end the awaited
    // process within the script's waiting time.
    if (m_configuration.quitApplication) m_configuration.quitApplication();
}

}  // namespace sorvi::updates

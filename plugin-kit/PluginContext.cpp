/*
 * Puts a disclosure check in front of the services through which a plugin can change things. The
 * context's constructor wraps five services, each wrapper holding the real service and its own
 * copy of the check. A call first works out which PluginChange it amounts to and asks the check;
 * an undeclared change comes back as an already finished future with the error, and a declared one
 * is forwarded. Refusals therefore arrive by the same route as the service's own results.
 */
#include "plugin-kit/PluginContext.h"

#include <utility>

namespace sorvi::pluginkit {

// An empty status means allowed. The error names both the plugin and the change, so the refusal
// can be traced to a missing declaration.
PluginStatus DisclosureCheck::require(PluginChange change) const {
    if (changes.contains(change)) return {};
    return PluginError::undeclaredChange(UndeclaredChangeError{plugin, change});
}

namespace {

// Call only with a failed status, since it reads refusal.error(). T must be given explicitly,
// because it appears only in the return type.
template <typename T>
PluginFuture<T> refusedPluginCall(const PluginStatus& refusal) {
    return readyFuture<T>(refusal.error());
}

class CheckedTrash final : public PluginTrash {
public:
    CheckedTrash(std::shared_ptr<PluginTrash> base, DisclosureCheck check) : m_base(std::move(base)), m_check(std::move(check)) {}
    using PluginTrash::moveToTrash;
    // The check comes before the base call, so a refused request never reaches the real service.
    PluginFuture<CleanupExecutionReceipt> moveToTrash(const TrashRequest& request) override {
        if (auto s = m_check.require(PluginChange::MovesToTrash); !s.ok()) return refusedPluginCall<CleanupExecutionReceipt>(s);
        return m_base->moveToTrash(request);
    }
    // Forwarded without a check: it only asks for a pre-check and moves nothing.
    std::optional<cleanup::RemovalPreCheck> listingPreCheck() const override { return m_base->listingPreCheck(); }

private:
    std::shared_ptr<PluginTrash> m_base;
    DisclosureCheck m_check;
};

class CheckedDeletion final : public PluginDeletion {
public:
    CheckedDeletion(std::shared_ptr<PluginDeletion> base, DisclosureCheck check) : m_base(std::move(base)), m_check(std::move(check)) {}
    // Reports the base's preference even if the plugin didn't declare the matching change;
    // remove() is where that is enforced.
    CleanupDestination preferredDestination() const override { return m_base->preferredDestination(); }
    PluginFuture<CleanupExecutionReceipt> remove(const TrashRequest& request, CleanupDestination destination) override {
        // The needed change follows the destination of this call. A plugin that declared only
        // MovesToTrash can remove to the trash but is refused for Permanent. Any destination other
        // than Permanent is treated as a move to the trash, so a new enum value would need its own
        // case here.
        const PluginChange needed =
            destination == CleanupDestination::Permanent ? PluginChange::DeletesPermanently : PluginChange::MovesToTrash;
        if (auto s = m_check.require(needed); !s.ok()) return refusedPluginCall<CleanupExecutionReceipt>(s);
        return m_base->remove(request, destination);
    }

private:
    std::shared_ptr<PluginDeletion> m_base;
    DisclosureCheck m_check;
};

class CheckedFileChanges final : public PluginFileChanges {
public:
    CheckedFileChanges(std::shared_ptr<PluginFileChanges> base, DisclosureCheck check) : m_base(std::move(base)), m_check(std::move(check)) {}
    PluginFuture<std::shared_ptr<FileChangeBatch>> beginBatch(FileChangeDestination destination, FileChangeMode mode,
                                                              FileCollisionPolicy onCollision,
                                                              FileAttributesToPreserve preserve) override {
        // Checked once, when the batch begins. The batch is handed back unwrapped, so its later
        // writes and commit aren't checked again; the mode is fixed by then.
        const PluginChange needed =
            mode == FileChangeMode::ReplaceOriginal ? PluginChange::ReplacesFiles : PluginChange::WritesNewFiles;
        if (auto s = m_check.require(needed); !s.ok()) return refusedPluginCall<std::shared_ptr<FileChangeBatch>>(s);
        return m_base->beginBatch(std::move(destination), mode, onCollision, preserve);
    }

private:
    std::shared_ptr<PluginFileChanges> m_base;
    DisclosureCheck m_check;
};

class CheckedSystem final : public PluginSystem {
public:
    CheckedSystem(std::shared_ptr<PluginSystem> base, DisclosureCheck check) : m_base(std::move(base)), m_check(std::move(check)) {}
    PluginFuture<SystemOperationValue> perform(SystemOperationCall call) override {
        // The call itself names the change it makes, so this check is only as accurate as
        // call.change. It must be read before the call is moved into the base below.
        if (auto s = m_check.require(call.change); !s.ok()) return refusedPluginCall<SystemOperationValue>(s);
        return m_base->perform(std::move(call));
    }

private:
    std::shared_ptr<PluginSystem> m_base;
    DisclosureCheck m_check;
};

class CheckedPhotoLibrary final : public PluginPhotoLibrary {
public:
    CheckedPhotoLibrary(std::shared_ptr<PluginPhotoLibrary> base, DisclosureCheck check) : m_base(std::move(base)), m_check(std::move(check)) {}
    PluginFuture<PhotoLibraryDeletionReceipt> moveToRecentlyDeleted(std::vector<std::string> localIdentifiers,
                                                                    std::optional<std::int64_t> estimatedBytes) override {
        // Photos have their own change kind: declaring MovesToTrash doesn't allow this.
        if (auto s = m_check.require(PluginChange::MovesPhotosToRecentlyDeleted); !s.ok())
            return refusedPluginCall<PhotoLibraryDeletionReceipt>(s);
        return m_base->moveToRecentlyDeleted(std::move(localIdentifiers), estimatedBytes);
    }

private:
    std::shared_ptr<PluginPhotoLibrary> m_base;
    DisclosureCheck m_check;
};

}  // namespace

PluginContext::PluginContext(PluginMetadata metadata, PluginServices services)
    : m_metadata(std::move(metadata)), m_services(std::move(services)) {
    // Reads m_metadata, not the metadata parameter, which has already been moved from. The set of
    // changes is copied, and each wrapper gets its own copy.
    const DisclosureCheck check{m_metadata.id, m_metadata.disclosure.changes};
    // The real service moves into the wrapper, which then takes its place in the same field. After
    // this the context's accessors can hand out only the checked version. A new service that
    // changes things needs a wrapper and a line here.
    m_services.trash = std::make_shared<CheckedTrash>(std::move(m_services.trash), check);
    m_services.deletion = std::make_shared<CheckedDeletion>(std::move(m_services.deletion), check);
    m_services.fileChanges = std::make_shared<CheckedFileChanges>(std::move(m_services.fileChanges), check);
    m_services.system = std::make_shared<CheckedSystem>(std::move(m_services.system), check);
    m_services.photoLibrary = std::make_shared<CheckedPhotoLibrary>(std::move(m_services.photoLibrary), check);
}

}  // namespace sorvi::pluginkit

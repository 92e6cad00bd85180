/*
 * Runs one system-status job on the engine and folds its events into a single StatusCollection.
 * collect() starts the job, blocks on the event stream until it ends, then adds the process start
 * times and the free space of the home volume. A job that cannot start returns early with just the
 * error text, while one that fails midway still goes through the later steps.
 */
#include "app/model/models/EngineStatusCollector.h"

#include <variant>

#include "core/system-status/LowSpaceAlertPolicy.h"
#include "engine/SorviEngine.h"
#include "platform/ProcessTable.h"
#include "platform/Random.h"

namespace sorvi::appmodel {

namespace {

std::string engineFailureText(const engine::EngineFailure& failure) {
    if (const auto* error = std::get_if<engine::SorviError>(&failure)) return error->message();
    if (const auto* unknown = std::get_if<engine::UnknownFailure>(&failure)) return unknown->description;
    return "The system status could not be collected.";
}

}  // namespace

EngineStatusCollector::EngineStatusCollector(std::shared_ptr<engine::SorviEngine> engine,
                                             std::shared_ptr<platform::ProcessTable> table, std::string homePath)
    : m_engine(std::move(engine)), m_table(std::move(table)), m_home(std::move(homePath)) {}

StatusCollection EngineStatusCollector::collect() {
    StatusCollection collection;
    engine::SorviCommand command =
        engine::ScanRequest{engine::ScanKind::systemStatus(), engine::ScannerBackend::Automatic};
    auto started = m_engine->start(std::move(command), engine::RequestID(platform::makeUuid(platform::UuidLetters::Lower)));
    if (!started.ok()) {
        collection.errorMessage = engineFailureText(started.failure());
        return collection;
    }
    std::vector<status::SystemReport::ProcessInfo> processes;
    engine::SorviJob& job = started.value();
    // next() gives no value once the stream ends. A failure does not leave the loop, so a report
    // that came earlier stays beside the error message, and a later status result replaces an
    // earlier one.
    while (std::optional<engine::EngineEvent> event = job.events().next()) {
        if (const auto* items = std::get_if<engine::event::Items>(&event->kind)) {
            if (const auto* status = std::get_if<engine::AppStatusResult>(&items->result)) {
                collection.report = status->report;
                processes = status->processes;
            }
        } else if (const auto* failed = std::get_if<engine::event::Failed>(&event->kind)) {
            collection.errorMessage = failed->error.message();
        }
    }
    // Must be read before the move on the next line, which takes the list's contents away.
    collection.listedProcesses = !processes.empty();
    collection.processes = std::move(processes);
    if (m_table) {
        for (const auto& row : collection.processes) {
            if (!row.pid) continue;
            // A process that has exited since the scan may give no record; it stays listed but
            // gets no startTicks entry.
            if (auto record = m_table->read(*row.pid, platform::ProcessTable::Detail::Stat)) {
                collection.startTicks[*row.pid] = record.value().startTicks;
            }
        }
    }
    collection.homeAvailableBytes = status::HomeVolume::availableBytes(m_home);
    return collection;
}

}  // namespace sorvi::appmodel

#include "core/worker-client/NativeWorkerWire.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/worker-client/JsonFields.h"
#include "core/worker-client/SystemReportParser.h"
#include "platform/Json.h"

namespace sorvi::workerclient::wire {

namespace {

using Json = nlohmann::json;

using json::required;

Payload decodePayload(const Json& o) {
    json::requireObject(o, "event");
    Payload p;
    p.type = required(json::optText(o, "type"), "type");
    p.operation = json::optText(o, "operation");
    p.objectsScanned = json::optInteger(o, "objectsScanned");
    p.bytesScanned = json::optInteger(o, "bytesScanned");
    if (const auto* records = json::member(o, "records")) {
        if (!records->is_array()) {
            json::wrongKind("records", "an array");
        }
        std::vector<AnalysisIndexRecord> list;
        list.reserve(records->size());
        for (const auto& element : *records) {
            auto record = decodeAnalysisIndexRecord(element);
            if (!record) {
                throw json::JsonFieldError("records: " + record.error().message);
            }
            list.push_back(std::move(record).value());
        }
        p.records = std::move(list);
    }
    p.indexedRecords = json::optInteger(o, "indexedRecords");
    if (const auto* analysis = json::member(o, "analysis")) {
        auto report = SystemReportParser::decodeAnalysis(*analysis);
        if (!report) {
            throw json::JsonFieldError("analysis: " + report.error().message);
        }
        p.analysis = std::move(report).value();
    }
    p.warning = json::optObject(o, "warning", [](const Json& w) {
        return Message{required(json::optText(w, "code"), "code"), required(json::optText(w, "message"), "message")};
    });
    p.error = json::optObject(o, "error", [](const Json& e) {
        return Failure{required(json::optText(e, "code"), "code"), required(json::optText(e, "message"), "message"),
                       json::optFlag(e, "retryable")};
    });
    p.partial = json::optFlag(o, "partial");
    return p;
}

platform::Result<std::string> encode(const Json& value) { return platform::json::writeCanonical(value); }

}  // namespace

platform::Result<std::string> encodeAnalysisRequest(std::string_view requestID, std::string_view path,
                                                    const std::optional<std::string>& indexPath) {
    Json operation = {{"kind", "analysis"}, {"path", std::string(path)}};
    if (indexPath) {
        operation["indexPath"] = *indexPath;
    }
    return encode(Json{{"schemaVersion", std::string(kSchemaVersion)},
                       {"requestID", std::string(requestID)},
                       {"operation", std::move(operation)}});
}

platform::Result<std::string> encodeCancel(std::string_view requestID) {
    return encode(Json{{"schemaVersion", std::string(kSchemaVersion)},
                       {"requestID", std::string(requestID)},
                       {"control", "cancel"}});
}

platform::Result<EnvelopeHead> decodeEnvelope(std::string_view line, const EventReader& readEvent) {
    auto parsed = platform::json::parseStrict(line);
    if (!parsed) {
        return parsed.error();
    }
    const Json& o = parsed.value();
    try {
        json::requireObject(o, "envelope");
        EnvelopeHead head;
        head.schemaVersion = required(json::optText(o, "schemaVersion"), "schemaVersion");
        head.requestID = required(json::optText(o, "requestID"), "requestID");
        const auto* sequence = json::member(o, "sequence");
        if (sequence == nullptr) {
            throw json::JsonFieldError("missing \"sequence\"");
        }
        if (!sequence->is_number_unsigned()) {
            json::wrongKind("sequence", "an unsigned 64-bit integer");
        }
        head.sequence = sequence->get<std::uint64_t>();
        const auto* event = json::member(o, "event");
        if (event == nullptr) {
            throw json::JsonFieldError("missing \"event\"");
        }
        readEvent(*event);
        return head;
    } catch (const json::JsonFieldError& e) {
        return platform::Error::make("decode", e.what());
    }
}

platform::Result<Envelope> decodeEnvelope(std::string_view line) {
    Payload payload;
    auto head = decodeEnvelope(line, [&](const Json& event) { payload = decodePayload(event); });
    if (!head) {
        return head.error();
    }
    return Envelope{std::move(head->schemaVersion), std::move(head->requestID), head->sequence, std::move(payload)};
}

std::optional<std::string> EnvelopeOrder::accept(const EnvelopeHead& head) {
    if (head.schemaVersion != kSchemaVersion) {
        return "Unsupported worker schema version " + head.schemaVersion + ".";
    }
    if (head.requestID != m_requestID) {
        return std::string("Worker response requestID did not match the active request.");
    }
    if (head.sequence != m_expectedSequence) {
        return std::string("Worker event sequence was not contiguous.");
    }
    if (m_expectedSequence != UINT64_MAX) ++m_expectedSequence;
    return std::nullopt;
}

void LineBuffer::append(std::string_view chunk, std::vector<std::string>& lines) {
    m_buffer.append(chunk);
    std::size_t lineStart = 0;
    std::size_t searchFrom = std::min(m_searched, m_buffer.size());
    for (;;) {
        const std::size_t newline = m_buffer.find('\n', searchFrom);
        if (newline == std::string::npos) break;
        if (newline != lineStart) {
            lines.emplace_back(m_buffer, lineStart, newline - lineStart);
        }
        lineStart = newline + 1;
        searchFrom = lineStart;
    }
    m_buffer.erase(0, lineStart);
    m_searched = m_buffer.size();
}

std::string LineBuffer::takeRest() {
    m_searched = 0;
    return std::exchange(m_buffer, std::string());
}

MappedEvent mapEvent(Payload p, bool hasIndexSink) {
    namespace ev = worker_events;
    const std::string& type = p.type;
    if (type == "started") {
        if (!p.operation) return ProtocolViolation{"Started event omitted operation."};
        return NativeWorkerEvent{ev::Started{std::move(*p.operation)}};
    }
    if (type == "progress") {
        if (!p.objectsScanned || !p.bytesScanned) return ProtocolViolation{"Progress event omitted counters."};
        return NativeWorkerEvent{ev::Progress{*p.objectsScanned, *p.bytesScanned}};
    }
    if (type == "analysis_index") {
        if (!p.records) return ProtocolViolation{"Analysis index event omitted records."};
        if (hasIndexSink) return IndexRows{std::move(*p.records)};
        return NativeWorkerEvent{ev::AnalysisIndex{std::move(*p.records)}};
    }
    if (type == "analysis_index_written") {
        if (!p.indexedRecords) return ProtocolViolation{"Index written event omitted its count."};
        return NativeWorkerEvent{ev::AnalysisIndexWritten{*p.indexedRecords}};
    }
    if (type == "items") {
        if (!p.analysis) return ProtocolViolation{"Items event omitted analysis payload."};
        return NativeWorkerEvent{ev::Analysis{std::move(*p.analysis)}};
    }
    if (type == "warning") {
        if (!p.warning) return ProtocolViolation{"Warning event omitted payload."};
        return NativeWorkerEvent{ev::Warning{std::move(p.warning->code), std::move(p.warning->message)}};
    }
    if (type == "completed") {
        return NativeWorkerEvent{ev::Completed{p.partial.value_or(false)}};
    }
    if (type == "cancelled") {
        return NativeWorkerEvent{ev::Cancelled{}};
    }
    if (type == "failed") {
        if (!p.error) return ProtocolViolation{"Failed event omitted error payload."};
        return NativeWorkerEvent{ev::Failed{NativeWorkerFailure{std::move(p.error->code), std::move(p.error->message),
                                                                p.error->retryable.value_or(false)}}};
    }
    return ProtocolViolation{"Unknown worker event type " + type + "."};
}

}  // namespace sorvi::workerclient::wire

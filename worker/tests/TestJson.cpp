/*
 * Turns worker output lines into JSON trees and looks up their members, with a fixed fallback for
 * a value that is absent or of another kind, so a chain such as text(member(event(), "type"))
 * needs no null checks and simply fails the test's comparison.
 */
#include "worker/tests/TestJson.h"

#include <cstdlib>

namespace sorvi::worker::testing {

Envelope parseEnvelope(std::string_view line) {
    Envelope envelope;
    JsonParse parsed = parseJsonDom(line, 1000);
    envelope.valid = !parsed.error && parsed.root.kind == JsonNode::Kind::Object;
    envelope.root = std::move(parsed.root);
    return envelope;
}

std::string Envelope::type() const {
    return text(member(event(), "type"));
}

std::uint64_t Envelope::sequence() const {
    // A missing sequence gives -1, which the cast turns into 2^64-1, so it cannot pass for a real
    // early number such as 0.
    return static_cast<std::uint64_t>(integer(findLastMember(root, "sequence")));
}

const JsonNode* member(const JsonNode* object, std::string_view name) {
    if (object == nullptr || object->kind != JsonNode::Kind::Object) return nullptr;
    return findLastMember(*object, name);
}

std::string text(const JsonNode* node) {
    return node != nullptr && node->kind == JsonNode::Kind::String ? node->text : std::string("<missing>");
}

std::int64_t integer(const JsonNode* node) {
    return node != nullptr && node->kind == JsonNode::Kind::Number ? std::strtoll(node->text.c_str(), nullptr, 10) : -1;
}

bool boolean(const JsonNode* node) {
    return node != nullptr && node->kind == JsonNode::Kind::Bool && node->boolean;
}

}  // namespace sorvi::worker::testing

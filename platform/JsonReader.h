#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Json.h"

namespace sorvi::platform::json {

// A fault met by a Reader: raised inside the read and turned into an Error by read() below,
// so a decoder never hands out a partly read value.
struct ReadFailure {
    std::string path;
    std::string message;
};

// Walks one parsed document, keeping the coding path ("items[2].size") for error messages.
// It is the strict reader behind every decoder that builds a whole value from a document:
// scalars follow the member readers of Json.h (integers: whole numbers up to 2^53 written
// with a fraction are taken), and each fault names what was expected and what was found
// ("Expected to decode String but found a number instead.").
// A Reader refers to the document it reads: the document must outlive it.
class Reader {
public:
    Reader(const Json& value, std::string path) : m_value(&value), m_path(std::move(path)) {}

    [[nodiscard]] const Json& value() const noexcept { return *m_value; }
    [[nodiscard]] const std::string& path() const noexcept { return m_path; }

    // Stops the read with `message` at this value's path, or at member `key` of it.
    [[noreturn]] void fail(std::string message) const;
    [[noreturn]] void fail(std::string_view key, std::string message) const;
    // Stops the read: this value is not the `expected` one ("String", "Int64").
    [[noreturn]] void typeMismatch(std::string_view expected) const;

    // Member `key`; this value must be an object holding it ("No value associated with key").
    // A member holding null is returned as it is, so reading it names the null.
    [[nodiscard]] Reader child(std::string_view key) const;
    // Member `key`, or nothing when it is missing or null; this value must be an object.
    [[nodiscard]] std::optional<Reader> optionalChild(std::string_view key) const;
    // The member, or nullptr when it is missing or null; this value must be an object.
    [[nodiscard]] const Json* member(std::string_view key) const;
    // The readers of an array's elements, in order.
    [[nodiscard]] std::vector<Reader> elements() const;

    [[nodiscard]] std::string string() const;
    [[nodiscard]] std::int64_t int64() const;
    [[nodiscard]] std::uint64_t uint64() const;
    [[nodiscard]] double number() const;  // finite; integers too
    [[nodiscard]] bool boolean() const;

    // Shorthands for a member: string(key) is child(key).string(), and an optional one is
    // nothing when the member is missing or null.
    [[nodiscard]] std::string string(std::string_view key) const { return child(key).string(); }
    [[nodiscard]] std::int64_t int64(std::string_view key) const { return child(key).int64(); }
    [[nodiscard]] std::uint64_t uint64(std::string_view key) const { return child(key).uint64(); }
    [[nodiscard]] double number(std::string_view key) const { return child(key).number(); }
    [[nodiscard]] bool boolean(std::string_view key) const { return child(key).boolean(); }
    [[nodiscard]] std::optional<std::string> optionalString(std::string_view key) const;
    [[nodiscard]] std::optional<std::int64_t> optionalInt64(std::string_view key) const;
    [[nodiscard]] std::optional<std::uint64_t> optionalUInt64(std::string_view key) const;
    [[nodiscard]] std::optional<double> optionalDouble(std::string_view key) const;
    [[nodiscard]] std::optional<bool> optionalBool(std::string_view key) const;
    // An array member of strings.
    [[nodiscard]] std::vector<std::string> strings(std::string_view key) const;
    // The elements of an array member; nothing when an optional one is missing or null.
    [[nodiscard]] std::vector<Reader> children(std::string_view key) const { return child(key).elements(); }
    [[nodiscard]] std::optional<std::vector<Reader>> optionalChildren(std::string_view key) const;

    // An optional array member of numbers.
    [[nodiscard]] std::optional<std::vector<double>> optionalNumbers(std::string_view key) const;

    // A member decoded by `decode(const Reader&)`: nothing when an optional one is missing or
    // null; a list decodes each element of an array member in order.
    template <typename Decode>
    [[nodiscard]] auto optionalObject(std::string_view key, Decode decode) const
        -> std::optional<decltype(decode(std::declval<const Reader&>()))> {
        auto value = optionalChild(key);
        if (!value) return std::nullopt;
        return decode(*value);
    }
    template <typename Decode>
    [[nodiscard]] auto list(std::string_view key, Decode decode) const
        -> std::vector<decltype(decode(std::declval<const Reader&>()))> {
        return decodeEach(children(key), decode);
    }
    template <typename Decode>
    [[nodiscard]] auto optionalList(std::string_view key, Decode decode) const
        -> std::optional<std::vector<decltype(decode(std::declval<const Reader&>()))>> {
        auto elements = optionalChildren(key);
        if (!elements) return std::nullopt;
        return decodeEach(*elements, decode);
    }
    template <typename Decode>
    [[nodiscard]] auto listOrEmpty(std::string_view key, Decode decode) const
        -> std::vector<decltype(decode(std::declval<const Reader&>()))> {
        auto elements = optionalChildren(key);
        if (!elements) return {};
        return decodeEach(*elements, decode);
    }

    // A value whose cases carry values, written as an object with exactly one key naming the
    // case: the index of that key among `caseNames` and the reader of its payload object.
    // Keys naming no case are ignored; none or more than one is a fault.
    [[nodiscard]] std::pair<std::size_t, Reader> enumCase(const std::vector<std::string_view>& caseNames) const;

private:
    template <typename Decode>
    static auto decodeEach(const std::vector<Reader>& elements, Decode& decode)
        -> std::vector<decltype(decode(std::declval<const Reader&>()))> {
        std::vector<decltype(decode(std::declval<const Reader&>()))> out;
        out.reserve(elements.size());
        for (const Reader& element : elements) out.push_back(decode(element));
        return out;
    }
    [[nodiscard]] std::string join(std::string_view key) const;
    void requireObject() const;

    const Json* m_value;
    std::string m_path;
};

// Runs `body` over a Reader of `value` and turns a fault into Error{operation, message, path}.
template <typename T, typename Body>
[[nodiscard]] Result<T> read(const Json& value, Body&& body, std::string operation = "read JSON",
                             std::string path = {}) {
    try {
        return body(Reader(value, std::move(path)));
    } catch (const ReadFailure& failure) {
        return Error::make(std::move(operation), failure.message, failure.path);
    }
}

}  // namespace sorvi::platform::json

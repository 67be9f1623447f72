#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// Fields as the launcher's helper programs hand them over and its caches keep them: each is its
/// length in decimal, a line break, and its bytes, so that any text or path passes.
void putField(std::string& out, std::string_view field);
void putNumber(std::string& out, std::uint64_t number);

/// The length a field's first line spells, or nullopt when it is no length as putField writes
/// one.
std::optional<std::size_t> fieldLength(std::string_view digits);

/// Takes the first whole field off the front of stream, as a helper program's records come
/// through a pipe: complete when one was there (its bytes in field), neither while it has not all
/// come, failed when the stream cannot be fields.
struct FieldTaken {
    bool complete = false;
    bool failed = false;
    std::string field;
};
FieldTaken takeField(std::string& stream);

/// Reads fields back; every read gives nullopt once anything is not as putField wrote it.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : m_rest(bytes) {}

    std::optional<std::string_view> field();
    /// A number no greater than most.
    std::optional<std::uint64_t> number(std::uint64_t most);
    bool done() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

} // namespace tarvenor

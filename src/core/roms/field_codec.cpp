#include "core/roms/field_codec.h"

#include <charconv>

namespace tarvenor {

void putField(std::string& out, std::string_view field)
{
    out += std::to_string(field.size());
    out += '\n';
    out += field;
}

void putNumber(std::string& out, std::uint64_t number)
{
    putField(out, std::to_string(number));
}

std::optional<std::size_t> fieldLength(std::string_view digits)
{
    std::size_t size = 0;
    // One spelling for each length, so that what is read back is what was written.
    if (digits.empty() || digits.size() > 20 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return size;
}

FieldTaken takeField(std::string& stream)
{
    FieldTaken taken;
    const std::size_t newline = stream.find('\n');
    // A length has at most 20 digits: anything longer without a line break is no field.
    if (newline == std::string::npos) {
        taken.failed = stream.size() > 20;
        return taken;
    }
    const std::optional<std::size_t> size =
        fieldLength(std::string_view(stream).substr(0, newline));
    if (!size) {
        taken.failed = true;
        return taken;
    }
    if (*size > stream.size() - newline - 1)
        return taken; // not all there yet
    taken.complete = true;
    taken.field = stream.substr(newline + 1, *size);
    stream.erase(0, newline + 1 + *size);
    return taken;
}

std::optional<std::string_view> FieldReader::field()
{
    const std::size_t newline = m_rest.find('\n');
    if (newline == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::size_t> size = fieldLength(m_rest.substr(0, newline));
    if (!size || *size > m_rest.size() - newline - 1)
        return std::nullopt;
    const std::string_view value = m_rest.substr(newline + 1, *size);
    m_rest.remove_prefix(newline + 1 + *size);
    return value;
}

std::optional<std::uint64_t> FieldReader::number(std::uint64_t most)
{
    const auto text = field();
    std::uint64_t value = 0;
    if (!text || text->empty() || (text->size() > 1 && text->front() == '0'))
        return std::nullopt;
    // A number beyond the type is out of range, and from_chars then leaves value as it was.
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || value > most)
        return std::nullopt;
    return value;
}

} // namespace tarvenor

/*
 * Encodes and decodes the snapshot reader's records. Each record is a kind field followed by its
 * fields, and the whole record is then wrapped in one more field so that a pipe reader can split
 * records.
 */
#include "core/previews/snapshot_report.h"

#include "core/roms/field_codec.h"

namespace tarvenor {
namespace {

// The first field of a record says which it is.
constexpr std::string_view kHead = "head";
constexpr std::string_view kPicture = "picture";

// The outer field gives the record's length, so a reader knows how many bytes to wait for.
std::string framed(const std::string& record)
{
    std::string out;
    putField(out, record);
    return out;
}

} // namespace

std::string framedSnapshotRecord(const SnapshotHead& head)
{
    std::string record;
    putField(record, kHead);
    // Flags go as the numbers 0 or 1, and decode reads them with a bound of 1.
    putNumber(record, head.mame ? 1 : 0);
    putField(record, head.snapshotFolder.native());
    putNumber(record, head.withoutBlank ? 1 : 0);
    return framed(record);
}

std::string framedSnapshotRecord(const SnapshotBytes& picture)
{
    std::string record;
    putField(record, kPicture);
    putField(record, picture.where.native());
    putField(record, picture.bytes);
    return framed(record);
}

// Takes one record with its outer field already removed. An unknown or missing kind, a missing
// field, or extra bytes gives nullopt.
std::optional<SnapshotRecord> decodeSnapshotRecord(std::string_view bytes)
{
    FieldReader reader(bytes);
    const std::optional<std::string_view> kind = reader.field();
    if (kind == kHead) {
        const auto mame = reader.number(1);
        const auto folder = reader.field();
        const auto withoutBlank = reader.number(1);
        if (!mame || !folder || !withoutBlank || !reader.done())
            return std::nullopt;
        return SnapshotHead{*mame == 1, std::filesystem::path(std::string(*folder)),
                            *withoutBlank == 1};
    }
    if (kind == kPicture) {
        const auto where = reader.field();
        const auto picture = reader.field();
        if (!where || !picture || !reader.done())
            return std::nullopt;
        return SnapshotBytes{std::filesystem::path(std::string(*where)), std::string(*picture)};
    }
    return std::nullopt;
}

} // namespace tarvenor

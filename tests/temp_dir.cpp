/*
 * A test helper: a temporary directory removed with its contents at scope end, and whole-file
 * writes and reads.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvenor::test {

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own writable buffer is
    // passed.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarvenor-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Owner permissions are added first so remove_all can enter directories a test made
    // unreadable; both calls take an error_code, so the destructor never throws.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    // Missing parent folders are created, so a test can name a nested file directly.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    // When the file could not be opened, nothing is inserted and the result is "".
    content << in.rdbuf();
    return content.str();
}

} // namespace tarvenor::test

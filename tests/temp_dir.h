#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvenor::test {

/// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

/// Writes bytes to a file, creating its directory.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

/// The whole content of a file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& file);

} // namespace tarvenor::test

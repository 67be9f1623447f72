#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvenor::test {

/// Runs argv (a bare name is looked up on PATH) in folder, or in the current folder when it is
/// empty, with environment entries "NAME=VALUE" set and those named in unset taken away. Its
/// exit code (-1 when it did not end normally); what it wrote to both outputs goes to *output.
int runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& set,
               const std::vector<std::string>& unset, const std::filesystem::path& folder,
               std::string* output);

} // namespace tarvenor::test

#pragma once

#include <functional>
#include <sys/types.h>

namespace tarvenor::test {

/// Something another process holds (open files, their locks) for as long as this object lives.
/// body runs in a child process and calls held(true) once it holds what it takes, or held(false)
/// when it could not; held then waits until the object is destroyed. The constructor returns once
/// body has answered, and expects true.
class HeldInChild {
public:
    using Held = std::function<void(bool)>;
    explicit HeldInChild(const std::function<int(const Held& held)>& body);
    ~HeldInChild();
    HeldInChild(const HeldInChild&) = delete;
    HeldInChild& operator=(const HeldInChild&) = delete;

private:
    pid_t m_child = -1;
    int m_release = -1;
};

} // namespace tarvenor::test

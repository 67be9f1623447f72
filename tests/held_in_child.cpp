/*
 * Forks a child to run body and talks to it over two pipes: held writes one byte, 'y' or 'n', on
 * ready, then blocks reading release. The constructor waits for that byte. The destructor closes
 * release, so the child's read returns and body goes on, then reaps the child.
 */
#include "held_in_child.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace tarvenor::test {

HeldInChild::HeldInChild(const std::function<int(const Held& held)>& body)
{
    int ready[2];
    int release[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release), 0);
    m_child = ::fork();
    if (m_child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // _exit hands on body's result without running the exit handlers copied from the parent.
        _exit(body([&](bool held) {
            const char answer = held ? 'y' : 'n';
            [[maybe_unused]] const auto told = ::write(ready[1], &answer, 1);
            char done = 0;
            [[maybe_unused]] const auto heard = ::read(release[0], &done, 1);
        }));
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char answer = 'n';
    EXPECT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y') << "the other process holds what it takes";
    ::close(ready[0]);
}

HeldInChild::~HeldInChild()
{
    ::close(m_release);
    ::waitpid(m_child, nullptr, 0);
}

} // namespace tarvenor::test

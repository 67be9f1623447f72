#include "device_node_watch.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarvenor {

DeviceNodeWatch::DeviceNodeWatch(const std::string& path, QObject* parent) : QObject(parent)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
}

DeviceNodeWatch::~DeviceNodeWatch()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void DeviceNodeWatch::setEnabled(bool enabled)
{
    if (m_notifier)
        m_notifier->setEnabled(enabled);
}

void DeviceNodeWatch::drain()
{
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing more for now, or the device is gone (ENODEV) or at its end: a node that
        // cannot be read again would otherwise wake the launcher for ever.
        if (got == 0 || errno != EAGAIN)
            m_notifier->setEnabled(false);
        break;
    }
    emit activity();
}

} // namespace tarvenor

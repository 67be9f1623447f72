#pragma once

#include <QObject>

#include <string>

class QSocketNotifier;

namespace tarvenor {

/// Tells when a device node has input to read, so that a pad wakes the launcher only when it is
/// used. The node is opened for reading on a descriptor of its own: the kernel gives every
/// reader its own copy of the input, so what is read and dropped here is still there for SDL.
class DeviceNodeWatch : public QObject {
    Q_OBJECT
public:
    /// Opens path (without blocking); isOpen() is false when it cannot be read.
    DeviceNodeWatch(const std::string& path, QObject* parent);
    ~DeviceNodeWatch() override;

    bool isOpen() const { return m_fd >= 0; }

    /// While off, input waits in the kernel, and old input is dropped there when too much waits.
    void setEnabled(bool enabled);

signals:
    /// The node had input, now read and dropped; or it went away (then the watch stops).
    void activity();

private:
    void drain();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tarvenor

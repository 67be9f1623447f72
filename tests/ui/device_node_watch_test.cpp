// A device node wakes the launcher when it has input, and that input is read away so that it
// does not wake it again; a FIFO stands in for the node.
#include "device_node_watch.h"
#include "temp_dir.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tarvenor;

TEST(DeviceNodeWatch, WakesOncePerInputAndNotWhileOff)
{
    test::TempDir dir;
    const std::string node = (dir / "event7").string();
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
    // The device's side, open for as long as the device is there.
    const int device = ::open(node.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(device, 0);
    QObject owner;
    auto* watch = new DeviceNodeWatch(node, &owner);
    ASSERT_TRUE(watch->isOpen());
    int wakes = 0;
    QObject::connect(watch, &DeviceNodeWatch::activity, [&] { ++wakes; });

    QTest::qWait(20);
    EXPECT_EQ(wakes, 0) << "nothing to read, no wake-up";
    ASSERT_EQ(::write(device, "0123456789abcdef", 16), 16);
    QTest::qWait(20);
    EXPECT_EQ(wakes, 1) << "one wake-up, the input read away";

    watch->setEnabled(false);
    ASSERT_EQ(::write(device, "0123456789abcdef", 16), 16);
    QTest::qWait(20);
    EXPECT_EQ(wakes, 1) << "off: the input waits";
    watch->setEnabled(true);
    QTest::qWait(20);
    EXPECT_EQ(wakes, 2) << "on again: what waited wakes it once";

    // The device goes away: one last wake-up, then silence.
    ::close(device);
    QTest::qWait(20);
    EXPECT_EQ(wakes, 3);
    QTest::qWait(50);
    EXPECT_EQ(wakes, 3);

    EXPECT_FALSE(DeviceNodeWatch((dir / "missing").string(), &owner).isOpen());
}

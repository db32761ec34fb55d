/*
 * Exercises SharedArea against real objects under /dev/shm, so that stat, chmod and symlink can
 * check from outside what the class made or refused. Each test that opens an area takes a name
 * with the process id in it and guards it with Removed. One SharedArea creates, another attaches
 * or probes, and the bytes, file mode and error text show the outcome.
 */
#include "platform/SharedArea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSize = 65536;

// A name of this test process's own, so parallel runs never meet.
std::string areaName(const char* what)
{
    return std::string("sharedareatest-") + what + "-" + std::to_string(getpid());
}

// objectName begins with a slash, so plain joining gives the path: for user 1000 and area
// "mapfile" it is /dev/shm/vandrel.1000.mapfile.
std::string objectPath(const std::string& name) { return "/dev/shm" + SharedArea::objectName(name); }

// Unlinks at both ends: first against a leftover from an earlier process with the same id, last
// even when a failed ASSERT leaves the test early. Declare it ahead of the areas, so that it is
// destroyed after them.
struct Removed {
    std::string name;
    // The body must use the member, because n has already been moved from.
    explicit Removed(std::string n) : name(std::move(n)) { SharedArea::unlink(name); }
    ~Removed() { SharedArea::unlink(name); }
};

}  // namespace

TEST(SharedArea, IsNamedFromTheUserAndTheArea)
{
    EXPECT_EQ(SharedArea::objectName("mapfile"), "/vandrel." + std::to_string(getuid()) + ".mapfile");
    // A separator or a control character cannot reach outside the one name.
    EXPECT_EQ(SharedArea::objectName("a/b\nc"), "/vandrel." + std::to_string(getuid()) + ".a_b_c");
}

TEST(SharedArea, CreatedExactlySizedOwnerOnlyAndSharedWithAPeer)
{
    Removed area(areaName("shared"));
    SharedArea maker;
    ASSERT_TRUE(maker.create(area.name, kSize)) << maker.errorText();
    EXPECT_EQ(maker.size(), kSize);
    struct stat info;
    ASSERT_EQ(stat(objectPath(area.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, static_cast<off_t>(kSize));
    EXPECT_EQ(info.st_uid, getuid());

    std::memcpy(maker.data(), "link", 4);
    SharedArea peer;
    ASSERT_TRUE(peer.attach(area.name, kSize)) << peer.errorText();
    EXPECT_EQ(std::memcmp(peer.data(), "link", 4), 0);
    // The peer writes the last byte, 65535, and the maker reads it, so sharing works in both
    // directions and up to the end.
    peer.data()[kSize - 1] = 7;
    EXPECT_EQ(maker.data()[kSize - 1], 7);

    // Made anew, the old contents are gone.
    SharedArea again;
    ASSERT_TRUE(again.create(area.name, kSize));
    EXPECT_EQ(again.data()[0], 0);
}

TEST(SharedArea, RefusesWhatItCannotTrust)
{
    struct Case {
        const char* what;
        int mode;          // of a planted plain object
        bool symlink;      // plant a symbolic link instead
        std::size_t size;  // of a planted object attached to
        bool creating;
    };
    // Size 0 stands for kSize, so those rows differ from a good area only in mode or kind. The
    // last two rows keep mode 0600 and show that attaching needs the exact size: 100 and 65537
    // both fail against 65536.
    const Case cases[] = {
        {"others-may-open", 0666, false, 0, true},
        {"group-may-read", 0640, false, 0, false},
        {"symlink", 0600, true, 0, true},
        {"symlink-attach", 0600, true, 0, false},
        {"too-small", 0600, false, 100, false},
        {"too-large", 0600, false, kSize + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Removed area(areaName(c.what));
        const std::string path = objectPath(area.name);
        if (c.symlink) {
            // The target has a name of its own that Removed does not know, so this branch unlinks
            // it itself.
            const std::string target = path + ".target";
            {
                std::ofstream(target) << "x";
            }
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
            SharedArea probe;
            EXPECT_FALSE(c.creating ? probe.create(area.name, kSize) : probe.attach(area.name, kSize));
            EXPECT_EQ(probe.data(), nullptr);
            EXPECT_FALSE(probe.errorText().empty());
            // The link's target was neither sized nor cleared.
            struct stat info;
            ASSERT_EQ(stat(target.c_str(), &info), 0);
            EXPECT_EQ(info.st_size, 1);
            ::unlink(target.c_str());
            continue;
        }
        {
            // Closing the maker leaves the object in place, since removeWhenClosed was not called;
            // the probe then meets it with the changed mode.
            SharedArea maker;
            ASSERT_TRUE(maker.create(area.name, c.size ? c.size : kSize));
        }
        ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
        SharedArea probe;
        EXPECT_FALSE(c.creating ? probe.create(area.name, kSize) : probe.attach(area.name, kSize));
        EXPECT_EQ(probe.data(), nullptr);
        EXPECT_EQ(probe.size(), 0u);
        EXPECT_FALSE(probe.errorText().empty());
    }
}

TEST(SharedArea, AttachingToNoAreaOrWithNoSizeFails)
{
    Removed area(areaName("missing"));
    SharedArea probe;
    EXPECT_FALSE(probe.attach(area.name, kSize));
    EXPECT_FALSE(probe.errorText().empty());
    EXPECT_FALSE(probe.create(area.name, 0));
    EXPECT_EQ(probe.data(), nullptr);
}

TEST(SharedArea, ItsMakerRemovesOnlyTheObjectItMade)
{
    Removed area(areaName("remade"));
    {
        SharedArea maker;
        ASSERT_TRUE(maker.create(area.name, kSize));
        maker.removeWhenClosed();
        maker.close();
        EXPECT_NE(access(objectPath(area.name).c_str(), F_OK), 0) << "the area made here is gone";
    }
    // The name taken away and made again by another program while the
    // first maker still maps its own: closing that one leaves the new one.
    SharedArea first;
    ASSERT_TRUE(first.create(area.name, kSize));
    first.removeWhenClosed();
    SharedArea::unlink(area.name);
    SharedArea other;
    // The name now leads to a second object, so first.close() may not go by the name alone.
    ASSERT_TRUE(other.create(area.name, kSize));
    std::memcpy(other.data(), "new!", 4);
    first.close();
    SharedArea peer;
    ASSERT_TRUE(peer.attach(area.name, kSize)) << peer.errorText();
    EXPECT_EQ(std::memcmp(peer.data(), "new!", 4), 0);
}

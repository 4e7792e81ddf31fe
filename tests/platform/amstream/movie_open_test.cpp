// The movie is looked at before it is opened: anything but a regular file is refused without
// being opened (a device's or a FIFO's open can have effects of its own), and every failed
// open costs the caller a short pause, so that a player retrying a missing movie at every
// idle spell does not spin.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "fault/fault.h"
#include "movie_fixture.h"

namespace kel::test {
namespace {

using platform::fault::Calls;

class MovieOpen : public MovieTest {};

movie::MovieOptions Small() {
    movie::MovieOptions options;
    options.videoCodec = "msvideo1";
    options.width = 64;
    options.height = 48;
    options.frames = 3;
    options.audioCodec = "none";
    return options;
}

TEST_F(MovieOpen, WhatIsNoRegularFileIsRefusedWithoutBeingOpened) {
    ASSERT_EQ(mkfifo(Path("fifo.avi").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", Path("zero.avi").c_str()), 0);
    ASSERT_EQ(mkdir(Path("folder.avi").c_str(), 0700), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("socket.avi");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string good = Make("good.avi", Small());
    ASSERT_EQ(symlink(good.c_str(), Path("link.avi").c_str()), 0);

    for (const char* name : {"fifo.avi", "zero.avi", "folder.avi", "socket.avi", "absent.avi"}) {
        SCOPED_TRACE(name);
        const int before = Calls("movie.open");
        Player player(DirectDraw(), Path(name));
        EXPECT_TRUE(FAILED(player.OpenResult()));
        EXPECT_EQ(Calls("movie.open"), before) << "opened";
    }
    // A regular file, also through a symbolic link, is opened once and plays.
    for (const char* name : {"good.avi", "link.avi"}) {
        SCOPED_TRACE(name);
        const int before = Calls("movie.open");
        const PlayRecord r = Play(Path(name));
        EXPECT_EQ(Calls("movie.open"), before + 1);
        EXPECT_EQ(r.frames.size(), 3u);
    }
    close(sock);
}

TEST_F(MovieOpen, AFailedOpenCostsAShortPauseOnTheHostsClock) {
    const std::string good = Make("good.avi", Small());
    const std::string junk = WriteFile("junk.avi", std::string(4096, 'x'));
    for (const std::string& path : {Path("absent.avi"), junk}) {
        SCOPED_TRACE(path);
        const std::uint64_t before = Host().NowMicros();
        Player player(DirectDraw(), path);
        const std::uint64_t took = Host().NowMicros() - before;
        EXPECT_TRUE(FAILED(player.OpenResult()));
        EXPECT_GE(took, 100'000u);
        EXPECT_LT(took, 150'000u);
    }
    const std::uint64_t before = Host().NowMicros();
    Player player(DirectDraw(), good);
    EXPECT_EQ(player.OpenResult(), S_OK);
    EXPECT_LT(Host().NowMicros() - before, 10'000u) << "a movie that opens waits for nothing";
}

}  // namespace
}  // namespace kel::test

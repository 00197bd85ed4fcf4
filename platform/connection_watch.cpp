/*
 * A background thread sleeps in poll on the connection and on a pipe: a hang-up on the first calls
 * the callback, a byte on the second ends the thread. StopConnectionWatch closes the pipe only
 * after the join, so the thread never polls a closed pipe end.
 */
#include "platform/connection_watch.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

void Watch(int connection, int wake, ConnectionLost lost, std::string name) {
    // POLLRDHUP is the only event asked for on the connection, so unread data wakes nobody; poll
    // reports POLLHUP, POLLERR and POLLNVAL unasked.
    pollfd watched[2] = {{connection, POLLRDHUP, 0}, {wake, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0 || (watched[0].revents & POLLNVAL) != 0)
            return;
        if ((watched[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            lost(name);
    }
}

} // namespace

void StartConnectionWatch(ConnectionWatch& watch, int connection, ConnectionLost lost,
                          std::string name) {
    if (pipe2(watch.wake, O_CLOEXEC) != 0) {
        watch.wake[0] = watch.wake[1] = -1;
        return;
    }
    watch.thread = std::thread(Watch, connection, watch.wake[0], lost, std::move(name));
}

void StopConnectionWatch(ConnectionWatch& watch) {
    if (watch.thread.joinable()) {
        char byte = 0;
        while (write(watch.wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
        watch.thread.join();
    }
    for (int& fd : watch.wake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

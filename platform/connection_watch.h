// A thread of a back end's own that waits for the server at the far end of its connection to hang
// up, and ends the program from there. A swap can wait on the dead connection inside the driver,
// where the back end never hears of it. The thread reads nothing: the client library and the
// driver keep the connection's data to themselves.
#pragma once

#include <string>
#include <thread>

struct ConnectionWatch {
    std::thread thread;
    int wake[2] = {-1, -1}; // written to stop the thread
};

// Called once the server is gone, with the name given at the start; it must not return to a
// program that goes on, as nothing may wait on the connection any more.
using ConnectionLost = void (*)(const std::string& name);

// Without a pipe to stop it there is no watch, and only the hang-up's early word is lost.
void StartConnectionWatch(ConnectionWatch& watch, int connection, ConnectionLost lost,
                          std::string name);
// Safe without a start, and more than once.
void StopConnectionWatch(ConnectionWatch& watch);

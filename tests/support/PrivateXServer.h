#pragma once

#include <sys/types.h>

// An X server of the test's own: Xvfb on a free display, made the process's DISPLAY. It can be
// started before the application object, as an X test's main() needs.
class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool isRunning() const { return m_pid != 0; }

private:
    pid_t m_pid = 0;
};

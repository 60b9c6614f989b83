#pragma once

#include <QByteArray>
#include <QString>

// The far end of a pseudo-terminal: the test plays the arm, writing exact
// bytes and reading back what the controller sent.
class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    // The device path the controller opens.
    QString device() const { return device_path; }
    void write(const QByteArray& bytes);
    // Everything the controller has sent within `timeout_ms`, or once `count` bytes are in.
    QByteArray read(int timeout_ms, int count = -1);
    // Fills the line from the device side until it takes no more, so the
    // controller's next write finds a full output buffer (a peer that stopped reading).
    void fill_line();
    // Closes the master side: the controller's port then reports a hang-up.
    void hang_up();

private:
    int master = -1;
    int slave_keep = -1; // held open so the line survives the controller closing it
    QString device_path;
};

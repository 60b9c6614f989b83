// The firmware transfer's pace against its floor: a 100 KB image sent to an
// arm that acknowledges every chunk at once. The floor is the fixed 0.05 s
// pause after each of the image's chunks.
// Usage: firmware_bench DEVICE WORK_DIR
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/firmware_transfer.h"
#include "link/serial_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: firmware_bench DEVICE WORK_DIR\n");
        return 2;
    }
    constexpr int image_bytes = 100 * 1024;
    const QString image_path = QDir(QString::fromLocal8Bit(argv[2])).filePath("arm_1.bin");
    QFile image(image_path);
    if (!image.open(QIODevice::WriteOnly))
        return 1;
    QByteArray bytes(image_bytes, '\0');
    for (int i = 0; i < image_bytes; ++i)
        bytes[i] = char(i * 131 + (i >> 8));
    image.write(bytes);
    image.close();

    ArmState& state = arm_state();
    auto port = std::make_shared<SerialPort>();
    port->open(QString::fromLocal8Bit(argv[1]));
    port->discard_input();
    state.set_sers(port);
    DataReceive receiver(state);
    receiver.start_receiving();

    FirmwareTransferOptions options;
    options.link_lost = &receiver.stop_request();
    FirmwareTransferResult result;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = send_firmware_image(image_path, "1001", "arm_server_V1.2.3_1001.zip", options);
    }));
    worker->start();
    worker->wait();
    const double seconds = clock.nsecsElapsed() / 1e9;
    receiver.flag_change();
    receiver.wait();
    port->close();
    if (!result.ok) {
        std::fprintf(stderr, "transfer failed: %s\n", qPrintable(result.failure.log_text));
        return 1;
    }
    const int chunks =
        (image_bytes + firmware_packets::chunk_bytes - 1) / firmware_packets::chunk_bytes;
    const double floor = chunks * (firmware_chunk_pause.count() / 1000.0);
    std::printf("%d bytes in %d chunks: %.3f s, pacing floor %.3f s\n", image_bytes, chunks,
                seconds, floor);
    std::printf("firmware: %.3f x the pacing floor\n", seconds / floor);
    return 0;
}

// The Win32 serial layer against real peers on pseudo-terminals, mapped to
// COM ports: the arm simulator, one that hangs up, a peer that stalls and
// then echoes, and one that never reads.
//   test_win32_serial ARM HANGUP ECHO DEAF
// Prints one line per case and exits non-zero when any fails.

#include "tests/win32/serial_test_helpers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace serial_test;

struct HangupWatch;

struct Ports {
    std::string arm, hangup, echo, deaf;
    HangupWatch* hangup_watch = nullptr; // reading since program start
};

void open_and_close(const Ports& p) {
    Port port;
    check(!port.is_open(), "a new port is open");
    port.open(p.arm);
    check(port.is_open(), "not open after open");
    port.close();
    check(!port.is_open(), "open after close");
    port.close(); // a second close is harmless
    char c;
    bool threw = false;
    try {
        port.read(&c, 1);
    } catch (const PortError& e) {
        threw = std::string(e.what()).find("not open") != std::string::npos;
    }
    check(threw, "a read after close did not fail as not open");
    threw = false;
    try {
        write_all(port, ping_frame);
    } catch (const PortError&) {
        threw = true;
    }
    check(threw, "a write after close did not fail");
    port.open(p.arm); // the name opens again, and bytes flow
    check(!collect(port, 1000, 1).empty(), "nothing arrived after opening again");
}

void names_that_do_not_open(const Ports&) {
    struct Row {
        std::string name, expected;
    };
    const std::vector<Row> rows = {
        {"COM99", "cannot open \\\\.\\COM99"},
        {"\\\\.\\COM98", "cannot open \\\\.\\COM98"},
        {"", "no port name given"},
    };
    for (const Row& row : rows) {
        Port port;
        std::string message;
        try {
            port.open(row.name);
        } catch (const PortError& e) {
            message = e.what();
        }
        check(message.find(row.expected) == 0, "'" + row.name + "' gave \"" + message + "\"");
        check(!port.is_open(), "'" + row.name + "' left the port open");
    }
}

// As in the controller: one thread waits and reads while another writes.
void frames_out_and_in_exactly(const Ports& p) {
    Port port;
    port.open(p.arm);
    port.discard_input();
    std::string stream;
    std::thread reader([&] { stream = collect(port, 1500); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    write_all(port, ping_frame);
    write_all(port, version_query);
    const long long took = ms_since(start);
    reader.join();
    check(took < 200, "the writes took " + std::to_string(took) + " ms beside a waiting reader");
    check(stream.find(version_reply_300) != std::string::npos,
          "no version reply to the version query");
    check(count_good_frames(stream) >= 20, "fewer than 20 whole frames in 1.5 s of status reports");
}

void reads_never_wait(const Ports& p) {
    Port quiet;
    quiet.open(p.echo); // the echo peer sends nothing until spoken to
    char buffer[4096];
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        const std::size_t got = quiet.read(buffer, sizeof buffer);
        check(got == 0 && ms_since(start) < 200,
              "a read with nothing waiting waited or gave bytes");
        check(quiet.bytes_waiting() == 0, "bytes waiting on a quiet line");
    }
    Port arm;
    arm.open(p.arm);
    check(arm.wait_readable(2000), "no bytes from the simulator");
    const std::size_t waiting = arm.bytes_waiting();
    const auto start = Clock::now();
    const std::size_t got = arm.read(buffer, sizeof buffer);
    check(ms_since(start) < 200,
          "a read of waiting bytes took " + std::to_string(ms_since(start)) + " ms");
    check(got > 0 && got >= std::min(waiting, sizeof buffer), "read fewer bytes than were waiting");
    check(arm.read(buffer, 0) == 0, "a read of nothing gave bytes");
}

void the_wait_and_its_time_out(const Ports& p) {
    Port quiet;
    quiet.open(p.echo);
    struct Row {
        int timeout_ms, at_least_ms, at_most_ms;
    };
    for (const Row& row : std::vector<Row>{{300, 280, 1000}, {0, 0, 300}, {700, 680, 1500}}) {
        const auto start = Clock::now();
        check(!quiet.wait_readable(row.timeout_ms), "a quiet line reported bytes");
        const long long took = ms_since(start);
        check(took >= row.at_least_ms && took <= row.at_most_ms,
              "wait_readable(" + std::to_string(row.timeout_ms) + ") took " + std::to_string(took) +
                  " ms");
    }
    Port arm;
    arm.open(p.arm);
    arm.discard_input();
    const auto start = Clock::now();
    check(arm.wait_readable(3000), "the wait missed the simulator's reports");
    check(ms_since(start) < 500,
          "the wait woke " + std::to_string(ms_since(start)) + " ms after reports at 50 Hz");
    check(arm.bytes_waiting() > 0, "no bytes waiting after the wait said so");
}

void a_close_wakes_the_waiting_reader(const Ports& p) {
    Port quiet;
    quiet.open(p.echo);
    std::atomic<long long> woke_after{-1};
    std::atomic<bool> reported{true};
    const auto start = Clock::now();
    std::thread reader([&] {
        try {
            reported = quiet.wait_readable(10000);
        } catch (const PortError&) {
            reported = false;
        }
        woke_after = ms_since(start);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    quiet.close();
    reader.join();
    check(!reported, "the woken wait reported bytes");
    check(woke_after < 1300,
          "the waiting reader woke " + std::to_string(woke_after) + " ms after start");
    check(!quiet.is_open(), "open after close");
}

void input_is_discarded(const Ports& p) {
    Port arm;
    arm.open(p.arm);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    check(arm.bytes_waiting() >= 300, "too few bytes queued after 300 ms of reports");
    arm.discard_input();
    check(arm.bytes_waiting() < 148, "input still waiting after discard");
}

// The echo peer reads nothing for a second after the first bytes, so the
// device's buffer fills; then it drains and sends everything back.
void a_full_output_buffer_delays_whole_frames(const Ports& p) {
    Port port;
    port.open(p.echo);
    constexpr int frame_count = 160;
    constexpr int frame_size = 242;
    std::string sent;
    for (int i = 0; i < frame_count; ++i)
        for (int k = 0; k < frame_size; ++k)
            sent.push_back(
                static_cast<char>((i * 7 + k) & 0xFF)); // every byte value, XON and XOFF too
    const unsigned total = static_cast<unsigned>(sent.size());
    write_all(port, bytes({int(total >> 24), int(total >> 16 & 0xFF), int(total >> 8 & 0xFF),
                           int(total & 0xFF)}));
    long long longest = 0;
    for (int i = 0; i < frame_count; ++i) {
        const auto start = Clock::now();
        write_all(port, sent.substr(static_cast<std::size_t>(i) * frame_size, frame_size));
        longest = std::max(longest, ms_since(start));
    }
    check(longest >= 400,
          "no write waited for the port (longest " + std::to_string(longest) + " ms)");
    const std::string echoed = collect(port, 15000, sent.size());
    check(echoed.size() == sent.size(), "echo brought " + std::to_string(echoed.size()) + " of " +
                                            std::to_string(sent.size()) + " bytes");
    const auto differs = std::mismatch(sent.begin(), sent.end(), echoed.begin());
    check(differs.first == sent.end(),
          "echo differs at byte " + std::to_string(differs.first - sent.begin()));
}

// Fills the buffer of a peer that never reads; returns the failure's text
// and how long the failing write took.
std::pair<std::string, long long> write_until_failure(Port& port, int bound_ms) {
    const std::string frame(242, '\x5A');
    for (int i = 0; i < 1000; ++i) {
        const auto start = Clock::now();
        try {
            write_all(port, frame, bound_ms);
        } catch (const PortError& e) {
            return {e.what(), ms_since(start)};
        }
    }
    return {"", 0};
}

void a_device_that_never_reads_fails_the_write_at_its_bound(const Ports& p) {
    Port port;
    port.open(p.deaf);
    const auto [message, took] = write_until_failure(port, write_bound_ms);
    check(message.find("in 3000 ms") != std::string::npos,
          "the write failed with \"" + message + "\"");
    check(took >= 2800 && took <= 4500, "the failing write took " + std::to_string(took) + " ms");
}

void a_close_wakes_the_blocked_writer(const Ports& p) {
    Port port;
    port.open(p.deaf);
    std::pair<std::string, long long> result;
    const auto start = Clock::now();
    std::thread writer([&] { result = write_until_failure(port, 20000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    port.close();
    writer.join();
    check(!result.first.empty(), "the writer never failed");
    check(ms_since(start) < 2500,
          "the blocked writer ended " + std::to_string(ms_since(start)) + " ms after start");
}

// Reads the simulator that hangs up from program start, as the receiver does,
// until the port fails.
struct HangupWatch {
    Port port;
    std::thread reader;
    std::size_t bytes_before = 0;
    std::string failure;
    long long failed_at_ms = -1;

    void start() {
        reader = std::thread([this] {
            const auto start = Clock::now();
            char buffer[4096];
            while (failure.empty() && ms_since(start) < 20000) {
                try {
                    if (port.bytes_waiting() == 0)
                        port.wait_readable(500);
                    else
                        bytes_before += port.read(buffer, sizeof buffer);
                } catch (const PortError& e) {
                    failure = e.what();
                    failed_at_ms = ms_since(start);
                }
            }
        });
    }
};

void the_simulator_hangs_up(const Ports& p) {
    HangupWatch& watch = *p.hangup_watch;
    check(watch.reader.joinable(), "the port to the simulator that hangs up did not open");
    watch.reader.join();
    check(watch.bytes_before > 0, "nothing arrived before the hang-up");
    check(!watch.failure.empty(),
          "no port failure within 20 s of watching the simulator that hangs up");
    std::printf("      the hang-up reads as: %s (after %zu bytes, %lld ms)\n",
                watch.failure.c_str(), watch.bytes_before, watch.failed_at_ms);
    const auto write_start = Clock::now();
    std::string write_failure;
    try {
        write_all(watch.port, ping_frame);
    } catch (const PortError& e) {
        write_failure = e.what();
    }
    check(!write_failure.empty(), "a write after the hang-up succeeded");
    check(ms_since(write_start) < 1000,
          "a write after the hang-up took " + std::to_string(ms_since(write_start)) + " ms");
    std::printf("      a write after it: %s\n", write_failure.c_str());
    watch.port.close();
    check(!watch.port.is_open(), "open after close");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: test_win32_serial ARM HANGUP ECHO DEAF\n");
        return 2;
    }
    HangupWatch watch;
    Ports ports{argv[1], argv[2], argv[3], argv[4], &watch};
    try {
        watch.port.open(ports.hangup);
        watch.start();
    } catch (const PortError& e) {
        std::fprintf(
            stderr,
            "cannot open the port of the simulator that hangs up (started too slowly?): %s\n",
            e.what());
    }
    const std::vector<std::pair<const char*, std::function<void(const Ports&)>>> cases = {
        {"open and close", open_and_close},
        {"names that do not open", names_that_do_not_open},
        {"frames out and in exactly", frames_out_and_in_exactly},
        {"reads never wait", reads_never_wait},
        {"the wait and its time-out", the_wait_and_its_time_out},
        {"a close wakes the waiting reader", a_close_wakes_the_waiting_reader},
        {"input is discarded", input_is_discarded},
        {"a full output buffer delays whole frames", a_full_output_buffer_delays_whole_frames},
        {"a device that never reads fails the write at its bound",
         a_device_that_never_reads_fails_the_write_at_its_bound},
        {"a close wakes the blocked writer", a_close_wakes_the_blocked_writer},
        {"the simulator hangs up", the_simulator_hangs_up},
    };
    int failed = 0;
    for (const auto& [name, run] : cases) {
        const auto start = Clock::now();
        std::string failure;
        try {
            run(ports);
        } catch (const Failure& f) {
            failure = f.what;
        } catch (const std::exception& e) {
            failure = std::string("unexpected error: ") + e.what();
        }
        std::printf("%s %s (%lld ms)%s%s\n", failure.empty() ? "PASS" : "FAIL", name,
                    ms_since(start), failure.empty() ? "" : ": ", failure.c_str());
        std::fflush(stdout);
        failed += failure.empty() ? 0 : 1;
    }
    std::printf(failed == 0 ? "all cases passed\n" : "some cases failed\n");
    return failed == 0 ? 0 : 1;
}

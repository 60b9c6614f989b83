#pragma once

// The writing job: one line of a couplet, written character by character on
// a thread of its own. It talks to the arm only through commands and the
// waits on what the receiver reports.

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

struct MotionStops;

class WriteWord : public QThread {
    Q_OBJECT
public:
    // A thread-safe source of a field's current text.
    using TextSource = std::function<QString()>;

    // Bound of each sliding-table wait: the wait refuses pause and end, so a
    // table that never answers must not hold the job for ever.
    static constexpr std::chrono::seconds sliding_table_bound{60};
    // Pause between reading the stroke file and writing.
    static constexpr std::chrono::milliseconds pause_before_writing{200};

    WriteWord(std::vector<int> couplet_list, TextSource down_height, TextSource spacing,
              QObject* parent = nullptr);
    ~WriteWord() override;

    // The receiver's stop request: the job ends when the link is lost.
    void set_link_lost(const std::atomic<bool>* flag) { link_lost = flag; }
    // Where a glyph's stroke text comes from; the built-in stroke files unless set.
    void set_glyph_texts(std::function<QString(int)> source) { glyph_text = std::move(source); }
    // Replaces the sliding-table bound (tests).
    void set_sliding_table_bound(std::chrono::milliseconds bound) { table_bound = bound; }

    // Asks the job to end at its next test; returns at once.
    void request_cancel();

    // Writes one character from its stroke file text: all paths, then the wait
    // until the arm has completed them.
    void write_word(const QString& text);

    const std::vector<int>& glyphs() const { return couplet_list; }

signals:
    // The stroke file text of the character about to be written.
    void write_info(const QString& text);
    // The line has been written.
    void task_over();

protected:
    void run() override;

private:
    bool stop_requested() const;
    MotionStops motion_stops() const;
    // Runs one sliding-table wait under the bound; false when the job must end.
    bool table_wait(const std::function<bool(const MotionStops&)>& wait);
    // One character cycle; false when the job must end.
    bool write_character_at(int index, int glyph_id);
    void finish_line();

    const std::vector<int> couplet_list;
    const TextSource down_height;
    const TextSource spacing;
    std::function<QString(int)> glyph_text;
    std::atomic<bool> cancelled{false};
    const std::atomic<bool>* link_lost = nullptr;
    std::chrono::milliseconds table_bound = sliding_table_bound;
};

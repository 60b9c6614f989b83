#pragma once

#include <QObject>

#include <atomic>

class Calibration;
class JobState;
class QPushButton;
struct WindowActivity;

// The calibrate button: the operator's two confirmations, phase 1 or the
// cancel's phase 3, and the calibration worker, which the part owns.
class CalibrationPart : public QObject {
    Q_OBJECT
public:
    // `calibrate_button` is "校准"; the run reads `link_lost` as its stop.
    CalibrationPart(QPushButton* calibrate_button, const JobState& job, WindowActivity& activity,
                    const std::atomic<bool>& link_lost, QObject* parent = nullptr);
    ~CalibrationPart() override;

    // The calibration worker started last, if any.
    Calibration* worker() const { return calibration_th; }
    // Cancels a calibration run still going and waits until it has ended.
    void stop_calibration();

public slots:
    void calibration();

private:
    const JobState& job;
    WindowActivity& activity;
    const std::atomic<bool>& link_lost;
    Calibration* calibration_th = nullptr;
};

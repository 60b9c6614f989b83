#pragma once

// The operator's texts for what the link and the job report as typed events.

#include <QString>

// For a LinkNotice.
QString link_notice_text(int notice);
// For a LinkLoss.
QString link_loss_text(int loss);
// For a JobEnd that stalls a line or refuses its start or resume; empty where
// the stall shows in the picture only (the link's loss has its own message).
QString job_end_text(int cause);

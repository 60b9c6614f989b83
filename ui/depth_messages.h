#pragma once

// The operator's words for the depth guards: a down height far below the one
// taught last, and a line or brush curve that would press past the depth bound.

#include "planning/depth_checks.h"

#include <QString>

// Asks whether to take `wanted` as the down height, `taught` being the last
// taught; `ending` is the question ("确定设置吗?", "确定开始吗?").
QString down_height_drop_question(double wanted, double taught, const QString& ending);

// Refuses the start: what goes too deep and how deep, `character` the
// offending character (empty when it writes none), `margin` the setting.
QString depth_refusal(const DepthExcess& excess, const QString& character, int margin);

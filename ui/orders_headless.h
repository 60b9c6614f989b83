#pragma once

#include <QString>

class MainWindow;

// Runs the controller without a screen for an arm that takes orders: connects
// to `port`, logs every operator message and answers its questions yes (so a
// line cut off by a crash goes on where it stopped), feeds paper without
// waiting, and takes orders, from the fleet when one is set.
void serve_orders_headless(MainWindow& window, const QString& port);

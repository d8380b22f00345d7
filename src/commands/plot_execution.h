// The plot executor on the engine's structures: what it reads of the engine's settings, and the
// run of EPU, STPU, RDRW and the others that draw the structures.
#pragma once

#include "drawing/plot_settings.h"

namespace latix {

class Engine;

// The page of the current drawing area: scale, origin and viewing distance.
Page current_page(const Engine& e);
// What the executor reads of the engine besides the structures and their rules.
PlotSettings plot_settings(const Engine& e);

// Runs the executor for the current structure (and the other one with plot option 2), then
// the labels and texts. False when it ended with an error.
bool run_plot_executor(Engine& e);

}  // namespace latix

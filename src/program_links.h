#pragma once
// Fills every layer's links (core, app, data, accounts) with the real windows and services of the
// layers above them. The one place where the program wires upward calls; called once at start-up.

void InstallProgramLinks();

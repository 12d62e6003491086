// Runs the built-in player: one battle or the whole campaign, headless as fast as the
// machine goes, or installed into a window run as an attract mode.
#pragma once

struct Options;

// Headless: plays, prints JSON summary lines on standard output and returns the exit code.
// The app must have launched and the first page must be up.
int runAutoplayHeadless(const Options& opt);

// Window: the player presses the controls from the frame-start hook for the whole run.
void installAutoplay();

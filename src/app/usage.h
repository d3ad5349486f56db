#pragma once
// --help and --version: answered before anything else of the program runs.

namespace app {

// When an argument is "--help", "-h", "--version" or "-v" (matched exactly,
// the first such argument wins; the argument right after "--user" or "-ip" is
// that option's value and asks for nothing), prints the help or the version
// on standard output and returns the exit status (0, or 1 when the output
// could not be written). Otherwise returns -1 and prints nothing. Makes no Qt
// object.
int AnswerInfoOption(int argc, char* argv[]);

// Whether the window has a display to go to: DISPLAY or WAYLAND_DISPLAY set,
// a Wayland session, or a platform chosen (QT_QPA_PLATFORM, "-platform").
// Where there is none, Qt would end the program with an abort and English
// messages: this says so in one Norwegian line on standard error, and how to
// start it without a screen, and returns false.
bool DisplayAvailable(int argc, char* argv[]);

} // namespace app
